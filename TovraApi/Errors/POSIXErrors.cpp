#include "TovraApi/Errors/POSIXErrors.h"

#include <unordered_map>

namespace tovra::POSIXErrors {

std::optional<std::string_view> message(std::int32_t number) {
    // Never destroyed: stores written by their destructors at exit still name their errors.
    static const auto* const table = [] {
        auto* messages = new std::unordered_map<std::int32_t, std::string_view>;
        for (const auto& entry : Internal::catalogue)
            messages->emplace(entry.number, entry.message);
        return messages;
    }();
    const auto found = table->find(number);
    if (found == table->end())
        return std::nullopt;
    return found->second;
}

const TovraError& attributeNotFound() {
    static const TovraError error("posix", ENODATA, "Attribute not found");
    return error;
}

} // namespace tovra::POSIXErrors
