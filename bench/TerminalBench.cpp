// A million short lines through the terminal's screen model (with its scrollback of 10,000 lines) beside the
// same bytes through a bare libvterm screen without callbacks. The two take turns in random order, one pass
// each time, and the ratio is that of their medians: a change of the machine's load reaches both sides.
#include "Tovra/Terminal/TerminalScreen.h"
#include "bench/BenchRatio.h"

#include <string>
#include <vector>
#include <vterm.h>

namespace {

constexpr int kLines = 1'000'000;

// "line 123456: some short text\r\n", a million times, with a colour now and then.
const std::string& output() {
    static const std::string bytes = [] {
        std::string s;
        s.reserve(std::size_t(kLines) * 36);
        for (int i = 0; i < kLines; ++i) {
            if (i % 10 == 0)
                s += "\x1b[32m";
            s += "line " + std::to_string(i) + ": some short text";
            if (i % 10 == 0)
                s += "\x1b[0m";
            s += "\r\n";
        }
        return s;
    }();
    return bytes;
}

// Fed in pieces of 64 KiB, as the terminal reads the pty.
template <class Write> void feed(Write write) {
    const std::string& bytes = output();
    for (std::size_t at = 0; at < bytes.size(); at += 65536)
        write(std::string_view(bytes).substr(at, 65536));
}

void TerminalScreenWithScrollback(benchmark::State& state) {
    output();
    for (auto _ : state) {
        tovra::TerminalScreen screen(24, 80);
        feed([&](std::string_view piece) { screen.write(piece); });
        benchmark::DoNotOptimize(screen.scrollbackSize());
        if (screen.scrollbackSize() != 10000)
            state.SkipWithError("the scrollback is not full");
    }
}

void BareLibvtermScreen(benchmark::State& state) {
    output();
    for (auto _ : state) {
        VTerm* vt = vterm_new(24, 80);
        vterm_set_utf8(vt, 1);
        VTermScreen* screen = vterm_obtain_screen(vt);
        vterm_screen_reset(screen, 1);
        feed([&](std::string_view piece) { vterm_input_write(vt, piece.data(), piece.size()); });
        VTermScreenCell cell;
        vterm_screen_get_cell(screen, {0, 0}, &cell);
        benchmark::DoNotOptimize(cell);
        vterm_free(vt);
    }
}

} // namespace

BENCHMARK(TerminalScreenWithScrollback)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(7)
    ->UseRealTime();
BENCHMARK(BareLibvtermScreen)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(7)->UseRealTime();

int main(int argc, char** argv) {
    std::vector<char*> arguments(argv, argv + argc);
    char interleave[] = "--benchmark_enable_random_interleaving=true";
    arguments.insert(arguments.begin() + 1, interleave);
    return bench::runWithRatios(static_cast<int>(arguments.size()), arguments.data(),
                                {{"TerminalScreenWithScrollback", "BareLibvtermScreen", 0.4}});
}
