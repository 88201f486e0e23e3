#pragma once

#include "TovraApi/Errors/TovraError.h"
#include "TovraApi/FileModel/File.h"
#include "TovraApi/FileModel/FileInfo.h"
#include "TovraApi/FileModel/FileInputStream.h"
#include "TovraApi/FileModel/FileOutputStream.h"
#include "TovraApi/Util/Disposable.h"

#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <optional>
#include <sys/types.h>
#include <utility>
#include <variant>

namespace tovra {

enum class FileCopierProgressFeedback { resume, suspend, abort };
enum class FileCopierDecision { replace, skip, ask, addSuffix };

// What a copy does with a target that already exists.
class FileCopierStrategy {
public:
    virtual ~FileCopierStrategy() = default;
    // Replace without reading the target's dates and size.
    virtual bool alwaysReplaces() const = 0;
    virtual FileCopierDecision decide(const FileInfo& source, const FileInfo& target) const = 0;
};

class FileCopierState;

struct FileCopierResult {
    // Paused between two buffers; the state holds the open streams until it is resumed or disposed.
    struct Suspended {
        std::shared_ptr<FileCopierState> state;
    };
    struct Failed {
        TovraError error;
    };
    // The strategy asks the user; nothing was changed.
    struct TargetExists {
        FileInfo source;
        FileInfo target;
    };
    // Replacing the target would replace the source: the same file, or a folder holding it.
    struct SameFile {};
    // The target holds the whole content and the attributes under its final name; durably where the
    // file system can tell, for a durable copy. copied: the bytes copied (0 for a link); sourceInfo: the
    // source as the copy started (size, bits and time as its open descriptor told them, where it has one).
    struct Finished {
        File target;
        std::int64_t copied = 0;
        FileInfo sourceInfo;
    };
    // Skipped by the strategy, or stopped by the progress callback; the target was not touched.
    struct Cancelled {};
    // A device node, FIFO or socket the target cannot be made as (no right to make a device, or a
    // target that is not local); nothing was read or changed.
    struct DeviceFile {};

    std::variant<Suspended, Failed, TargetExists, SameFile, Finished, Cancelled, DeviceFile> value;

    template <class Case> const Case* as() const { return std::get_if<Case>(&value); }
};

// The system calls of the copy between two descriptors, replaceable by tests.
struct FileCopierSystemCalls {
    // ioctl(FICLONE): 0 or -1 with errno.
    std::function<int(int target, int source)> clone;
    // copy_file_range(2) at both descriptors' offsets.
    std::function<ssize_t(int source, int target, std::size_t size)> copyFileRange;
    std::function<int(int)> fsync;
    // linkat(2) of an unnamed file's descriptor itself (AT_EMPTY_PATH) to name in folder.
    std::function<int(int fd, int folder, const char* name)> linkDescriptor;

    static const std::shared_ptr<const FileCopierSystemCalls>& standard();
};

// A local folder held open, so that the files made in it are made and named relative to it instead of
// through their whole paths. Closed with the last reference.
struct OpenFolder {
    std::string path;
    int fd = -1;
    // Its file system cannot make a file without a name here.
    bool unnamedRefused = false;

    OpenFolder(std::string path, int fd) : path(std::move(path)), fd(fd) {}
    ~OpenFolder();
    OpenFolder(const OpenFolder&) = delete;
    OpenFolder& operator=(const OpenFolder&) = delete;

    // What a file made here gets: its owner and group, and the permission bits that creation keeps of
    // those asked for (the umask or a default ACL takes the others away).
    struct Made {
        std::uint32_t owner = 0;
        std::uint32_t group = 0;
        std::uint16_t keptBits = 0;
    };
    // Learnt from file, the first one made here and not yet changed, and kept for the ones after it: the
    // umask and the folder's group and default ACL hold for the task. None where file cannot be read.
    const Made* made(int file);

private:
    std::optional<Made> m_made;
};

// What the copies of one task learn on the way that spares the next ones a system call. Used by one
// copy at a time.
struct FileCopierMemo {
    // The source device and target folder of the last clone the kernel refused: copies between the same
    // two do not try again.
    std::optional<std::pair<std::uint64_t, Path>> cloneRefused;
    // The folder of the last local source, kept open (O_PATH) for the next files from it.
    std::shared_ptr<OpenFolder> sourceFolder;
    // The target folder of the last new local file, kept open for the next files into it.
    std::shared_ptr<OpenFolder> targetFolder;
    // The kernel refused to name a descriptor directly: name it through /proc.
    bool linkThroughProc = false;
    // The process umask, read once per task for copies out of a file system that cannot be written.
    std::optional<std::uint16_t> umask;
};

// Copies one file or symbolic link to target, on any two file systems, without ever leaving a partial
// file under the target's name: the content goes to a hidden sibling ".<name>.<8 hex>.tovra-part", which
// gets the source's permission bits (as copiedMode() gives them), dates, owner where permitted and "user."
// extended attributes, and is then renamed into place: over an existing target only after its content is
// synced (so the old file stays whole until the new one is), and otherwise without replacing anything that
// appeared meanwhile. Any failure, a cancel and dispose() remove the hidden file. A local file copied
// from a local one, or from a file system without extended attributes (an archive), is written as an
// unnamed file (O_TMPFILE) instead and linked under its name when whole
// (a replacement under a hidden name for the instant before it is renamed over the old file): nothing
// left by a crash. Where a hidden sibling is used, and before any replacement, the hidden siblings an
// interrupted copy to the same target left are removed first.
//
// A local device node, FIFO or socket is made again as what it is (mknod), never opened; where that is
// not permitted, or the target is not local, the result is DeviceFile. A link's and a node's own times
// are kept to the nanosecond.
//
// Between two local files the kernel copies (a clone where the file system shares extents, else
// copy_file_range in 1 MiB chunks, holes skipped as holes) and the modification time is kept to the
// nanosecond; other streams go through a 32768-byte buffer. The progress callback runs after every chunk
// and may suspend or abort.
struct FileCopier {
    File source;
    File target;
    std::shared_ptr<const FileCopierStrategy> strategy;
    std::function<FileCopierProgressFeedback(std::int64_t copied, std::int64_t size)> progress;
    std::shared_ptr<const FileCopierSystemCalls> calls = FileCopierSystemCalls::standard();
    // The copy is half of a move and its source is deleted next: the content is synced before the rename
    // and the target folder after it. Otherwise only a replacement syncs its content, so that a crash
    // leaves the old file rather than an empty new one; a new name needs nothing, as the hidden sibling
    // already keeps partial content from ever sitting under it.
    bool durable = false;
    // The target's folder was made by this same task, so nothing should hold the target's name: the
    // existence check and the clean-up of hidden siblings an interrupted copy left are left out, as the
    // final link or rename refuses a name taken meanwhile anyway.
    // Such a refusal (as one after the check) starts the copy over as one to an existing target.
    bool targetIsNew = false;
    std::shared_ptr<FileCopierMemo> memo = nullptr;

    static constexpr std::int64_t bufferSize = 32768;
    static constexpr std::size_t kernelChunkSize = 1 << 20;

    FileCopierResult start() const;
};

// A copy in progress. Disposing it (or dropping the last reference) closes both streams and removes the
// hidden file; doing so twice does nothing.
class FileCopierState final : public Disposable, public std::enable_shared_from_this<FileCopierState> {
public:
    // folder: where output, a file without a name (temporary is then target), is linked into place at
    // the end; none for a hidden sibling.
    FileCopierState(FileCopier copier, FileInfo sourceInfo, File target, File temporary, bool replacing,
                    std::shared_ptr<OpenFolder> folder, std::unique_ptr<FileInputStream> input,
                    std::unique_ptr<FileOutputStream> output, std::uint16_t mode,
                    std::optional<timespec> modified, bool sparse = false);
    ~FileCopierState() override;
    FileCopierState(const FileCopierState&) = delete;
    FileCopierState& operator=(const FileCopierState&) = delete;

    // Copies until the end, a suspend or an abort of the progress callback, or a failure.
    FileCopierResult resume();
    void dispose() override;

    std::int64_t copied() const { return m_copied; }
    const File& target() const { return m_target; }

private:
    FileCopierResult fail(const TovraError& error);
    FileCopierResult complete();
    std::optional<TovraError> finishNative();
    std::optional<TovraError> finishThroughFileSystem();
    std::optional<TovraError> place();

    FileCopier m_copier;
    FileInfo m_sourceInfo;
    File m_target;
    File m_temporary;
    bool m_replacing;
    // The open target folder of an unnamed output.
    std::shared_ptr<OpenFolder> m_folder;
    std::unique_ptr<FileInputStream> m_input;
    std::unique_ptr<FileOutputStream> m_output;
    std::uint16_t m_mode;
    // The source's modification time when it was opened, where its descriptor told it.
    std::optional<timespec> m_modified;
    std::int64_t m_size;
    std::int64_t m_copied = 0;
    bool m_triedClone = false;
    bool m_kernelCopy = true;
    bool m_contentDone = false;
    bool m_temporaryExists;
    bool m_ended = false;
    // The source has holes: they are skipped, not copied as zeros.
    bool m_sparse = false;
};

// The permission bits a copy of the item sourceInfo describes gets (fallback without a mode). From a
// file system that can be written: its own bits (mode & 0777). From one that cannot (an archive), whose
// bits were never enforced: the bits less the process umask, a folder's sticky bit kept, set-id bits
// dropped, as an ordinary user's extraction makes them. memo keeps the umask for the task's next copies.
std::uint16_t copiedMode(const File& source, const FileInfo& sourceInfo, std::uint16_t fallback,
                         FileCopierMemo* memo = nullptr);
// The umask of the process, read without changing it.
std::uint16_t processUmask();

// Onto a folder made for source: the permission bits mode, the dates, owner and group where permitted,
// and the "user." extended attributes. The attribute failure outranks the others.
std::optional<TovraError> copyFolderAttributes(const File& source, const FileInfo& sourceInfo,
                                               const File& target, std::uint16_t mode);
// Once a folder's contents are written: the bits mode where given, then the source folder's modification
// time again, modified where given (read from source otherwise); to the nanosecond between local folders.
void restoreFolderDate(const File& source, const File& target,
                       std::optional<timespec> modified = std::nullopt,
                       std::optional<std::uint16_t> mode = std::nullopt);

// Something, a dangling link too, holds target's name. Throws TovraError when that can't be known.
bool targetExists(const File& target);

// The hidden sibling a copy to target is written to first, with random hex digits; at most 255 bytes.
std::string temporaryCopyName(const std::string& targetName);
// A name made by temporaryCopyName.
bool isTemporaryCopyName(std::string_view name);

} // namespace tovra
