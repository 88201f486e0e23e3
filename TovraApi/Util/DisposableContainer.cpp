/*
 * Turns plain blocks into disposables and carries out disposal for the containers. The two helpers
 * differ in where a failure ends up: disposeAll() finishes the walk and then rethrows, while
 * disposeOnRelease() logs.
 */
#include "TovraApi/Util/DisposableContainer.h"

#include "Platform/Log/Log.h"
#include "TovraApi/Errors/TovraError.h"

#include <exception>

namespace tovra {

void DisposableContainer::add(std::function<void()> block) {
    add(std::make_shared<Internal::BlockDisposable>(std::move(block)));
}

namespace Internal {

void disposeAll(const std::vector<std::shared_ptr<Disposable>>& items) {
    std::exception_ptr first;
    for (const auto& item : items) {
        try {
            item->dispose();
        } catch (...) {
            // Only one exception can be thrown after the walk, so the later ones are logged here.
            if (!first)
                first = std::current_exception();
            else
                platform::logError("A disposable failed: " +
                                   TovraError::from(std::current_exception()).localizedDescription());
        }
    }
    if (first)
        std::rethrow_exception(first);
}

void disposeOnRelease(Disposable& container) noexcept {
    // An exception that left this noexcept function would terminate the process.
    try {
        container.dispose();
    } catch (...) {
        platform::logError("A disposable failed while its container was released: " +
                           TovraError::from(std::current_exception()).localizedDescription());
    }
}

} // namespace Internal

} // namespace tovra
