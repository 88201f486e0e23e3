// Parsing about 1 MB of configuration with Nodra, beside nlohmann-json parsing the same data written as JSON.
// Nodra parses the JSON text too (every JSON document is a Nodra document), so the first ratio compares the
// two parsers on identical bytes; the second compares Nodra on its own syntax (comments, colours,
// identifiers) with nlohmann-json on the JSON.
#include "Nodra/Nodra.h"
#include "bench/BenchRatio.h"

#include <cstdio>
#include <nlohmann/json.hpp>
#include <random>
#include <string>

namespace {

// 1,048,576 bytes. Only the Nodra text is held against it, after whole sections, so that text ends
// up to one section longer and the JSON has whatever size the same sections give.
constexpr std::size_t kTargetBytes = 1 << 20;

struct Texts {
    std::string nodra;
    std::string json;
};

// The same data twice: sections of settings of every kind, as Nodra (with comments) and as JSON.
const Texts& texts() {
    // Built on the first call and shared afterwards. main() prints the sizes before it runs the
    // benchmarks, so the building falls outside their times.
    static const Texts all = [] {
        Texts t;
        // The fixed seed gives the same texts in every run. The standard defines this generator's
        // output, and the values are taken with % and & rather than a distribution, whose results
        // may differ between libraries.
        std::mt19937 random(20240611);
        const char* words[] = {"alpha", "beta", "gamma", "delta", "Menlo", "Default", "adaptive", "fuzzy"};
        t.json = "{";
        for (int section = 0; t.nodra.size() < kTargetBytes; ++section) {
            const std::string name = "section" + std::to_string(section);
            const unsigned count = random() % 100000;
            // A multiple of 1/64, such as 999 / 64 = 15.609375. 1/64 is 0.015625, so the six
            // decimals that std::to_string writes hold the value exactly.
            const double ratio = static_cast<double>(random() % 1000) / 64.0;
            // The mask keeps 24 bits, so "%06x" writes exactly six digits, which fit in hex with
            // the closing zero.
            const unsigned colour = random() & 0xFFFFFF;
            char hex[8];
            std::snprintf(hex, sizeof hex, "%06x", colour);
            const char* word = words[random() % std::size(words)];
            const bool flag = random() % 2 == 0;

            t.nodra += "// Settings of " + name + "\n" + name + " {\n";
            t.nodra += "    title: \"Section " + std::to_string(section) + " \\u00e9 with \\\"quotes\\\"\"\n";
            t.nodra += std::string("    enabled: ") + (flag ? "true" : "false") + "\n";
            t.nodra += "    count: " + std::to_string(count) + "\n";
            t.nodra += "    ratio: " + std::to_string(ratio) + "\n";
            // Nodra gets a bare colour, the JSON the same digits as a string, as JSON has no
            // colours.
            t.nodra += std::string("    color: #") + hex + " // a colour\n";
            t.nodra += std::string("    mode: ") + word + "\n";
            // The two tags always differ, since the indices are 3 apart modulo the 8 words: a
            // count of 10 gives words 2 and 5, "gamma" and "Default".
            t.nodra += std::string("    tags: [\"") + words[count % 8] + "\", \"" + words[(count + 3) % 8] +
                       "\", null]\n";
            // The limit runs from -76 to -0; a count of 100 gives -23.
            t.nodra += "    nested { key.path: \"value\", limit: -" + std::to_string(count % 77) + " }\n";
            t.nodra += "}\n";

            // JSON allows no trailing comma, so the comma goes before each section but the first.
            if (section > 0) {
                t.json += ",";
            }
            t.json += "\n\"" + name + "\": {";
            t.json += "\"title\": \"Section " + std::to_string(section) + " \\u00e9 with \\\"quotes\\\"\", ";
            t.json += std::string("\"enabled\": ") + (flag ? "true" : "false") + ", ";
            t.json += "\"count\": " + std::to_string(count) + ", ";
            t.json += "\"ratio\": " + std::to_string(ratio) + ", ";
            t.json += std::string("\"color\": \"#") + hex + "\", ";
            t.json += std::string("\"mode\": \"") + word + "\", ";
            t.json += std::string("\"tags\": [\"") + words[count % 8] + "\", \"" + words[(count + 3) % 8] +
                      "\", null], ";
            t.json +=
                "\"nested\": {\"key.path\": \"value\", \"limit\": -" + std::to_string(count % 77) + "}}";
        }
        t.json += "\n}\n";
        return t;
    }();
    return all;
}

void NodraParseJson(benchmark::State& state) {
    const std::string& text = texts().json;
    for (auto _ : state) {
        // The document is destroyed at the end of each iteration, so releasing it is timed along
        // with the parsing, here and in the other two parse benchmarks.
        auto document = nodra::parse(text);
        benchmark::DoNotOptimize(document);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void NodraParseConfig(benchmark::State& state) {
    const std::string& text = texts().nodra;
    for (auto _ : state) {
        // This text has top-level sections without outer braces and settings divided by line ends,
        // and is parsed with the config options; the JSON benchmark above uses the defaults.
        auto document = nodra::parse(text, nodra::Options::config);
        benchmark::DoNotOptimize(document);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void NlohmannParseJson(benchmark::State& state) {
    const std::string& text = texts().json;
    for (auto _ : state) {
        auto document = nlohmann::json::parse(text);
        benchmark::DoNotOptimize(document);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

// Setting one value and writing the file back (the lossless path), for information.
void NodraSetAndRender(benchmark::State& state) {
    const std::string& text = texts().nodra;
    auto document = nodra::parse(text, nodra::Options::config);
    // Parsing and finding the section happen once, before the timed loop. A section takes a few
    // hundred bytes, so a text of 1 MB has far more than the eight needed for "section7" to exist.
    auto section = document->root()->asObject()->value("section7")->asObject();
    int i = 0;
    for (auto _ : state) {
        // The number grows with each iteration, so every turn really changes the value. The same
        // document is used throughout and rendered whole each time.
        section->set("count", nodra::toNodra(++i));
        std::string rendered = document->render();
        benchmark::DoNotOptimize(rendered);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

} // namespace

// Each parser repeats for at least half a second, judged by wall-clock time rather than CPU time.
BENCHMARK(NodraParseJson)->Unit(benchmark::kMillisecond)->MinTime(0.5)->UseRealTime();
BENCHMARK(NodraParseConfig)->Unit(benchmark::kMillisecond)->MinTime(0.5)->UseRealTime();
BENCHMARK(NlohmannParseJson)->Unit(benchmark::kMillisecond)->MinTime(0.5)->UseRealTime();
BENCHMARK(NodraSetAndRender)->Unit(benchmark::kMillisecond)->MinTime(0.3)->UseRealTime();

int main(int argc, char** argv) {
    // This first use of texts() also builds them, ahead of all timing.
    std::printf("Nodra text %zu bytes, JSON text %zu bytes\n", texts().nodra.size(), texts().json.size());
    return bench::runWithRatios(
        argc, argv, {{"NodraParseJson", "NlohmannParseJson"}, {"NodraParseConfig", "NlohmannParseJson"}});
}
