// Normalising 1,000,000 mixed path texts with Path::parse, beside std::filesystem's lexically_normal on the
// same texts.
#include "TovraApi/FileModel/Path.h"
#include "bench/BenchRatio.h"

#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace {

// Turns the same million generated path texts into normalised paths in two ways, so the two times
// compare directly. texts() builds the list once, and both benchmarks call it before their timed
// loops, which keeps the generating out of the measurement.
constexpr int kTexts = 1'000'000;

const std::vector<std::string>& texts() {
    static const std::vector<std::string> all = [] {
        const char* names[] = {"Users",
                               "home",
                               "john",
                               "Documents",
                               "src",
                               "tovra",
                               "build",
                               "a",
                               "b",
                               "photo.jpeg",
                               "archive.tar.gz",
                               ".config",
                               "r\u00e9sum\u00e9.pdf",
                               "node_modules",
                               "Library",
                               "Application Support",
                               "x",
                               "lib",
                               "v1.2.3",
                               "README.md"};
        // An empty part leaves two slashes in a row, or a trailing one when it comes last.
        const char* odd[] = {".", "..", "", "./", "../"};
        // The fixed seed repeats the same mix of texts on every run.
        std::mt19937 random(20240611);
        std::vector<std::string> result;
        result.reserve(kTexts);
        for (int i = 0; i < kTexts; ++i) {
            // About one text in fifty starts with "~", always followed by a slash.
            std::string text = random() % 50 == 0 ? "~" : "";
            const int depth = 1 + static_cast<int>(random() % 9);
            const int shape = static_cast<int>(random() % 4); // 0: clean; 1: doubled slashes; 2, 3: dots
            // With shape 2 and a depth of 3, the parts "src", ".." and "lib" give "/src/../lib",
            // which lexically_normal reduces to "/lib".
            for (int d = 0; d < depth; ++d) {
                text += shape == 1 && random() % 3 == 0 ? "//" : "/";
                text += shape >= 2 && random() % 4 == 0 ? odd[random() % std::size(odd)]
                                                        : names[random() % std::size(names)];
            }
            if (random() % 10 == 0)
                text += "/";
            result.push_back(std::move(text));
        }
        return result;
    }();
    return all;
}

void PathParse(benchmark::State& state) {
    const auto& all = texts();
    for (auto _ : state) {
        for (const auto& text : all) {
            // Building and destroying the path both fall inside the timed loop, as they do in the
            // baseline.
            auto path = tovra::Path::parse(text);
            benchmark::DoNotOptimize(path);
        }
    }
    state.SetItemsProcessed(state.iterations() * kTexts);
}

void LexicallyNormal(benchmark::State& state) {
    const auto& all = texts();
    for (auto _ : state) {
        for (const auto& text : all) {
            // Works on the text alone and never looks at the disk, so no file access blurs the
            // comparison. To it "~" is an ordinary name.
            auto path = std::filesystem::path(text).lexically_normal();
            benchmark::DoNotOptimize(path);
        }
    }
    state.SetItemsProcessed(state.iterations() * kTexts);
}

} // namespace

BENCHMARK(PathParse)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(LexicallyNormal)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

int main(int argc, char** argv) {
    return bench::runWithRatios(argc, argv, {{"PathParse", "LexicallyNormal"}});
}
