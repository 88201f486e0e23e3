// Path completion in a folder of 10,000 entries: the empty text and "f" (both stop after 999 entries
// examined, each with one status read), beside a plain readdir of the whole folder.
#include "BenchRatio.h"
#include "Tovra/FileSystems/LocalFileSystemImpl.h"
#include "Tovra/Popups/FilePathCompleter.h"
#include "TovraApi/FileModel/FileSystem.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

// Times completion in one large folder against a bare read of the same folder. The folder is
// created on disk when fixture() is first called, shared by the benchmarks, which only read it,
// and removed when the static instance is destroyed at exit. Each benchmark calls fixture() before
// its timed loop, so creating the entries is not measured.
struct Fixture {
    Fixture() {
        std::string pattern = (std::filesystem::temp_directory_path() / "tovra-bench-XXXXXX").string();
        // mkdtemp writes the final name over the X's, so it needs a writable buffer, and root is
        // copied from it only afterwards.
        if (!::mkdtemp(pattern.data()))
            std::abort();
        root = pattern;
        std::filesystem::create_directories(root + "/caches");
        std::filesystem::create_directories(root + "/big");
        for (int i = 0; i < 10000; ++i) {
            // Every tenth entry is a folder, making 1,000 folders and 9,000 files. All their names
            // start with "f", so typing "f" rules none of them out.
            if (i % 10 == 0)
                std::filesystem::create_directory(root + "/big/folder" + std::to_string(i));
            else
                std::ofstream(root + "/big/file" + std::to_string(i)) << "x";
        }
        fileSystem = std::make_shared<tovra::LocalFileSystemImpl>(tovra::Path::get(root + "/caches"),
                                                                  tovra::LocalFileSystemImpl::Options{});
    }
    ~Fixture() { std::filesystem::remove_all(root); }

    std::string root;
    std::shared_ptr<tovra::LocalFileSystemImpl> fileSystem;
};

Fixture& fixture() {
    static Fixture instance;
    return instance;
}

void complete(benchmark::State& state, const char* text) {
    const tovra::FilePathCompleter completer{
        fixture().fileSystem->get(tovra::Path::get(fixture().root + "/big")), true};
    for (auto _ : state)
        benchmark::DoNotOptimize(completer.candidates(text));
}

void BM_CompleteEmpty(benchmark::State& state) {
    complete(state, "");
}
void BM_CompleteF(benchmark::State& state) {
    complete(state, "f");
}

void BM_Readdir(benchmark::State& state) {
    const std::string folder = fixture().root + "/big";
    for (auto _ : state) {
        // Opened anew in each pass, because a stream that has been read through stays at its end.
        DIR* stream = ::opendir(folder.c_str());
        std::size_t count = 0;
        // Names with a leading dot are not counted, which leaves out "." and ".." and gives
        // 10,000.
        while (const dirent* entry = ::readdir(stream))
            count += entry->d_name[0] != '.';
        ::closedir(stream);
        benchmark::DoNotOptimize(count);
    }
}

BENCHMARK(BM_CompleteEmpty)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CompleteF)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Readdir)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    return bench::runWithRatios(
        argc, argv, {{"BM_CompleteEmpty", "BM_Readdir", 1.5}, {"BM_CompleteF", "BM_Readdir", 1.5}});
}
