#include "TovraApi/Util/DisposableContainer.h"

namespace tovra {

void DisposableContainer::add(std::function<void()> block) {
    add(std::make_shared<Internal::BlockDisposable>(std::move(block)));
}

} // namespace tovra
