// Writes the store in folder argv[1] over and over until it is killed: each round stores one value holding
// a counter one higher than the stored one and a payload made of it, synchronises, and reports one byte on
// stdout.
#include "Tovra/State/DefaultsConversion.h"
#include "Tovra/State/UserDefaults.h"

#include <csignal>
#include <unistd.h>

int main(int argc, char** argv) {
    if (argc != 2)
        return 2;
    std::signal(SIGPIPE, SIG_IGN);
    tovra::UserDefaults store(argv[1]);
    if (store.loadProblem())
        return 3;
    std::int64_t counter = 0;
    if (const auto version = store.object("version");
        version && version->get<tovra::DefaultsValue::Dictionary>())
        counter = *version->get<tovra::DefaultsValue::Dictionary>()->at("counter").get<std::int64_t>();
    while (true) {
        ++counter;
        store.set("version", tovra::DefaultsValue::Dictionary{
                                 {"counter", counter},
                                 {"payload", tovra::DefaultsValue::Array(500, std::to_string(counter))},
                             });
        store.synchronize();
        (void)!::write(STDOUT_FILENO, "w", 1);
    }
}
