/*
 * Implements the application's error type and the translation of other exceptions into it. from()
 * tries the error's own type, then system errors, then the registered translators, and falls back
 * to GenericErrors::unknown(). The translators live in one process-wide registry behind a shared
 * mutex. Errno values get their texts from the catalogue in POSIXErrors.
 */
#include "TovraApi/Errors/TovraError.h"

#include "Platform/Log/Log.h"
#include "TovraApi/Errors/GenericErrors.h"
#include "TovraApi/Errors/POSIXErrors.h"

#include <cerrno>
#include <mutex>
#include <shared_mutex>
#include <system_error>
#include <vector>

namespace tovra {

namespace {

struct TranslatorRegistry {
    std::shared_mutex mutex;
    std::vector<TovraError::Translator> translators;
};

TranslatorRegistry& translatorRegistry() {
    static TranslatorRegistry registry;
    return registry;
}

std::optional<TovraError> translateSystemError(const std::exception& error) {
    const auto* systemError = dynamic_cast<const std::system_error*>(&error);
    if (!systemError)
        return std::nullopt;
    const auto& category = systemError->code().category();
    // Only these two categories are read as errno values. Other categories number their errors
    // differently: value 1 of std::iostream_category() is not EPERM.
    if (category != std::generic_category() && category != std::system_category())
        return std::nullopt;
    return TovraError::posixRaw(systemError->code().value());
}

} // namespace

TovraError::TovraError(std::string kind, std::int64_t code, std::string description)
    : m_kind(std::move(kind)), m_code(code), m_description(std::move(description)) {
    updateWhat();
}

void TovraError::setKind(std::string kind) {
    m_kind = std::move(kind);
    updateWhat();
}

void TovraError::setCode(std::int64_t code) {
    m_code = code;
    updateWhat();
}

void TovraError::setDescription(std::string description) {
    m_description = std::move(description);
    updateWhat();
}

std::string TovraError::localizedDescription() const {
    return m_what;
}

// Every change of a field must end here, or what() and the fields disagree. Kind "posix" with code
// 2 gives "TovraError(posix:2): No such file or directory".
void TovraError::updateWhat() {
    m_what = "TovraError(" + m_kind + ":" + std::to_string(m_code) + "): " + m_description;
}

bool TovraError::equals(const std::exception& error) const {
    const auto* other = dynamic_cast<const TovraError*>(&error);
    return other && *this == *other;
}

bool TovraError::equals(const std::exception_ptr& error) const {
    if (!error)
        return false;
    // An exception_ptr gives no direct access to its object, so it is rethrown here to find its
    // type.
    try {
        std::rethrow_exception(error);
    } catch (const TovraError& other) {
        return *this == other;
    } catch (...) {
        return false;
    }
}

TovraError TovraError::from(const std::exception& error) noexcept {
    if (const auto* tovraError = dynamic_cast<const TovraError*>(&error))
        return *tovraError;
    if (auto translated = translateSystemError(error))
        return *translated;
    {
        auto& registry = translatorRegistry();
        // Translators run in order of registration under this shared lock, and the first result
        // wins. A translator must not call addTranslator(), which needs the mutex exclusively. One
        // that throws a std::exception is logged and the next is tried.
        std::shared_lock lock(registry.mutex);
        for (const auto& translator : registry.translators) {
            try {
                if (auto translated = translator(error))
                    return *translated;
            } catch (const std::exception& failure) {
                platform::logError(std::string("An error translator failed: ") + failure.what());
            }
        }
    }
    // The original text would be lost in "Unknown error occurred"; keep it in the log.
    platform::logWarning(std::string("Unclassified error: ") + error.what());
    return GenericErrors::unknown();
}

TovraError TovraError::from(const std::exception_ptr& error) noexcept {
    if (!error)
        return GenericErrors::unknown();
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return from(e);
    } catch (...) {
        platform::logWarning("Unclassified error that is not a std::exception");
        return GenericErrors::unknown();
    }
}

void TovraError::addTranslator(Translator translator) {
    auto& registry = translatorRegistry();
    std::unique_lock lock(registry.mutex);
    registry.translators.push_back(std::move(translator));
}

TovraError TovraError::posix(std::int32_t code) {
    return posixRaw(code);
}

TovraError TovraError::posixRaw(std::int32_t number) {
    if (auto message = POSIXErrors::message(number))
        return TovraError("posix", number, std::string(*message));
    // Numbers without an entry keep their code and get a text made from it, such as "POSIX Error
    // 9999".
    return TovraError("posix", number, "POSIX Error " + std::to_string(number));
}

TovraError TovraError::fromErrno() {
    // Call this right after the failed call, since later library calls may overwrite errno.
    return posixRaw(errno);
}

} // namespace tovra
