/*
 * A walk without state that ends at once, which is why a single instance can serve every caller
 * and stays usable after dispose().
 */
#include "TovraApi/FileModel/EmptyRecursiveFileIterator.h"

namespace tovra {

namespace Internal {

namespace {

class EmptyRecursiveFileIteratorImpl final : public RecursiveFileIterator {
public:
    std::optional<RecursiveFileIteratorEntry> next() override { return std::nullopt; }
    void dispose() override {}
};

} // namespace

} // namespace Internal

const std::shared_ptr<RecursiveFileIterator>& EmptyRecursiveFileIterator() {
    // Initialised once, even when several threads make the first call together.
    static const std::shared_ptr<RecursiveFileIterator> instance =
        std::make_shared<Internal::EmptyRecursiveFileIteratorImpl>();
    return instance;
}

} // namespace tovra
