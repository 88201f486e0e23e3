/*
 * Turns a chosen resolution into a verdict for one pair of files. The free decide function holds
 * the whole rule and depends on nothing but its arguments, while ResolutionStrategy remembers one
 * resolution and forwards to it. Callers get that class only through fileCopierStrategy, as a
 * shared pointer to the const base.
 */
#include "Tovra/Operations/FileExistsStrategy.h"

namespace tovra {

namespace {

class ResolutionStrategy final : public FileCopierStrategy {
public:
    explicit ResolutionStrategy(FileExistsResolution resolution) : m_resolution(resolution) {}
    // True for plain replace alone: the conditional resolutions may end in replace too, but they
    // need both files' information first.
    bool alwaysReplaces() const override { return m_resolution == FileExistsResolution::replace; }
    FileCopierDecision decide(const FileInfo& source, const FileInfo& target) const override {
        // The qualifier is needed: a bare decide would find this two-argument member, which hides
        // the free function.
        return tovra::decide(m_resolution, source, target);
    }

private:
    FileExistsResolution m_resolution;
};

} // namespace

FileCopierDecision decide(FileExistsResolution resolution, const FileInfo& source, const FileInfo& target) {
    switch (resolution) {
    case FileExistsResolution::ask:
        return FileCopierDecision::ask;
    case FileExistsResolution::skip:
        return FileCopierDecision::skip;
    case FileExistsResolution::replace:
        return FileCopierDecision::replace;
    case FileExistsResolution::addSuffix:
        return FileCopierDecision::addSuffix;
    case FileExistsResolution::replaceIfSizeDifferent: {
        const bool sourceKnown = source.contains(FileInfoFields::size);
        const bool targetKnown = target.contains(FileInfoFields::size);
        // Sizes are compared only when both are present: 10 against 10 skips, 10 against 12
        // replaces, whichever file is larger.
        if (sourceKnown && targetKnown)
            return source.size == target.size ? FileCopierDecision::skip : FileCopierDecision::replace;
        return sourceKnown || targetKnown ? FileCopierDecision::replace : FileCopierDecision::skip;
    }
    case FileExistsResolution::replaceIfNewer: {
        const bool sourceKnown = source.contains(FileInfoFields::dateModified);
        const bool targetKnown = target.contains(FileInfoFields::dateModified);
        // A source dated 200 replaces a target dated 100; equal dates skip.
        if (sourceKnown && targetKnown)
            return source.dateModified > target.dateModified ? FileCopierDecision::replace
                                                             : FileCopierDecision::skip;
        return sourceKnown || targetKnown ? FileCopierDecision::replace : FileCopierDecision::skip;
    }
    }
    // Reached only by a value that matches no case, which asks rather than overwrites.
    return FileCopierDecision::ask;
}

std::shared_ptr<const FileCopierStrategy> fileCopierStrategy(FileExistsResolution resolution) {
    return std::make_shared<ResolutionStrategy>(resolution);
}

} // namespace tovra
