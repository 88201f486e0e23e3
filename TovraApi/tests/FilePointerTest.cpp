/*
 * Checks how a file pointer is stored and restored through its file system's provider, how
 * decorations from several providers are merged, and how an in-memory stream hands out its bytes.
 * The pointer tests use a provider that can refuse a file, which keeps "cannot be stored" apart
 * from "stored as nothing". The decoration tests use providers with fixed answers, so the outcome
 * depends just on their order. The stream tests follow the read position across full, short and
 * empty reads.
 */
#include "TovraApi/FileModel/DataFileInputStream.h"
#include "TovraApi/FileModel/FileSystemProvider.h"
#include "TovraApi/FileModel/LazyData.h"
#include "TovraApi/FileModel/LazyDataProvider.h"
#include "TovraApi/FileModel/ResolvedFilePointer.h"
#include "TovraApi/tests/support/TestFileSystem.h"

#include <gtest/gtest.h>
#include <numeric>

namespace tovra {
namespace {

using test::TestFileSystem;

// Stores a file as the bytes of its path text, refusing paths below /private.
class PathProvider final : public FileSystemProvider {
public:
    // Held weakly because the file system is itself given this provider; a strong pointer back
    // could keep both alive for good.
    explicit PathProvider(std::weak_ptr<FileSystem> fileSystem) : m_fileSystem(std::move(fileSystem)) {}

    std::string id() const override { return "core.local"; }
    // An empty optional means refusal, which callers must tell apart from an empty byte vector.
    std::optional<std::vector<std::uint8_t>> serialize(const File& file) override {
        const auto& text = file.path().rawValue();
        if (text.starts_with("/private"))
            return std::nullopt;
        return std::vector<std::uint8_t>(text.begin(), text.end());
    }
    // Gives nothing when the bytes are not a valid path or the file system is already gone. The
    // locked pointer keeps the file system alive until the file has been made.
    std::optional<File> deserialize(std::span<const std::uint8_t> data) override {
        const auto path = Path::parse(std::string(data.begin(), data.end()));
        const auto fileSystem = m_fileSystem.lock();
        if (!path || !fileSystem)
            return std::nullopt;
        return fileSystem->get(*path);
    }

private:
    std::weak_ptr<FileSystem> m_fileSystem;
};

TEST(FilePointerTest, SerializesThroughTheProviderOfTheFileSystem) {
    TestFileSystem::Options options;
    options.isLocal = true;
    auto local = TestFileSystem::make(options);
    local->setProvider(std::make_shared<PathProvider>(local));
    auto archive = TestFileSystem::make();

    const ResolvedFilePointer stored(local->file("/home/docs"));
    EXPECT_TRUE(stored.isLocal());
    EXPECT_EQ(stored.path().rawValue(), "/home/docs");
    const auto form = stored.serialize();
    ASSERT_TRUE(form);
    EXPECT_EQ(form->providerId, "core.local");
    EXPECT_EQ(std::string(form->data.begin(), form->data.end()), "/home/docs");
    // The stored bytes alone lead back to an equal file, so the round trip needs nothing from the
    // pointer.
    EXPECT_EQ(local->provider()->deserialize(form->data), local->file("/home/docs"));

    EXPECT_FALSE(ResolvedFilePointer(local->file("/private/x")).serialize()) << "a refusal is no empty pair";
    // The archive has no provider set, so there is no stored form, yet the pointer still resolves
    // to the file it was made from.
    const ResolvedFilePointer unstorable(archive->file("/inner"));
    EXPECT_FALSE(unstorable.serialize());
    EXPECT_EQ(unstorable.deserialize(), archive->file("/inner"));
    EXPECT_FALSE(unstorable.isLocal());
}

// Answers the same for whatever file it is asked about, so the merged result shows just the effect
// of provider order.
class Decorator final : public LazyDataProvider {
public:
    Decorator(std::vector<Icon> images, std::optional<std::int64_t> color)
        : m_images(std::move(images)), m_color(color) {}
    std::vector<Icon> images(const FileInfo&) override { return m_images; }
    std::optional<std::int64_t> highlightingColorIndex(const FileInfo&) override { return m_color; }

private:
    std::vector<Icon> m_images;
    std::optional<std::int64_t> m_color;
};

TEST(LazyDataTest, ImagesOfAllProvidersAndTheLastColour) {
    auto fileSystem = TestFileSystem::make();
    const FileInfo info(fileSystem->file("/a"));
    const auto tag = Icon::themeName("emblem-important");
    const auto lock = Icon::imagePath("/usr/share/icons/lock.png");

    auto first = std::make_shared<Decorator>(std::vector{tag}, 3);
    auto silent = std::make_shared<Decorator>(std::vector<Icon>{}, std::nullopt);
    auto second = std::make_shared<Decorator>(std::vector{lock}, 5);

    // The silent provider comes last and has no colour; it must not wipe out the 3 given before
    // it.
    const auto onlyFirst = LazyData::collect({first, silent}, info);
    EXPECT_EQ(onlyFirst->images(), std::vector{tag});
    EXPECT_EQ(onlyFirst->highlightingColorIndex(), 3);
    // Images add up in provider order, while a later colour replaces an earlier one: 3, then none,
    // then 5 gives 5.
    const auto both = LazyData::collect({first, silent, second}, info);
    EXPECT_EQ(both->images(), (std::vector{tag, lock}));
    EXPECT_EQ(both->highlightingColorIndex(), 5);
    EXPECT_FALSE(LazyData::collect({}, info)->highlightingColorIndex());
}

TEST(DataFileInputStreamTest, GivesItsBytesBufferByBufferThenZero) {
    std::vector<std::uint8_t> data(10);
    // Bytes 0 to 9 are all different, so a skipped or repeated byte would show in the comparison.
    std::iota(data.begin(), data.end(), 0);
    DataFileInputStream stream(data);
    std::uint8_t buffer[4];
    std::vector<std::int64_t> counts;
    std::vector<std::uint8_t> read;
    // Ten bytes through a buffer of four come as 4, 4 and 2; the two further reads show that the
    // end stays the end.
    for (int i = 0; i < 5; ++i) {
        const auto count = stream.read(buffer);
        counts.push_back(count);
        // Takes just the count just read. After the third read only 8 and 9 are new, and the rest
        // of the buffer is not part of the data.
        read.insert(read.end(), buffer, buffer + count);
    }
    EXPECT_EQ(counts, (std::vector<std::int64_t>{4, 4, 2, 0, 0}));
    EXPECT_EQ(read, data);

    DataFileInputStream empty({});
    EXPECT_EQ(empty.read(buffer), 0);

    DataFileInputStream positioned(data);
    // This 0 does not mean the end: the target had no room. The next read still starts at byte 0.
    EXPECT_EQ(positioned.read(std::span<std::uint8_t>()), 0);
    EXPECT_EQ(positioned.read(buffer), 4);
    EXPECT_EQ(buffer[0], 0) << "an empty target leaves the position alone";

    // Larger than one block: 5000 = 4096 + 904, then 0.
    DataFileInputStream large(std::vector<std::uint8_t>(5000, 9));
    std::vector<std::uint8_t> block(4096);
    EXPECT_EQ(large.read(block), 4096);
    EXPECT_EQ(large.read(block), 904);
    EXPECT_EQ(large.read(block), 0);
}

} // namespace
} // namespace tovra
