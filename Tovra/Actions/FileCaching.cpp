/*
 * Serves requests for local copies by naming each local file as its own copy; done() is called
 * before cache() returns, on the caller's thread.
 */
#include "Tovra/Actions/FileCaching.h"

#include "TovraApi/Errors/GenericErrors.h"
#include "TovraApi/FileModel/FileSystem.h"

namespace tovra {

namespace {

class LocalOnlyCaching final : public FileCaching {
public:
    void cache(const std::vector<File>& files, std::function<void(Result)> done) override {
        Result result;
        for (const File& file : files) {
            if (!file.fileSystem()->isLocal()) {
                // One non-local file fails the whole request: with a local file ahead of it, the
                // entry already made is discarded.
                result.files.clear();
                result.error = std::make_exception_ptr(GenericErrors::unsupported());
                break;
            }
            result.files.push_back({file, file});
        }
        done(std::move(result));
    }
};

} // namespace

std::shared_ptr<FileCaching> FileCaching::localOnly() {
    static const auto caching = std::make_shared<LocalOnlyCaching>();
    return caching;
}

} // namespace tovra
