// Starts as the program does: hands its request to a running instance, or becomes the instance and
// prints every request it receives ("serving" once it listens).
#include "Tovra/Shell/SingleInstance.h"

#include <QCoreApplication>
#include <cstdio>

namespace {

class PrintingHandler final : public tovra::InstanceRequestHandler {
public:
    // Two paths and an option value of 0 print as "openFiles [/a] [/b c] 0". The brackets keep
    // paths with spaces apart.
    void openFiles(const std::vector<std::string>& paths, tovra::OpenWindowOptions options) override {
        std::string line = "openFiles";
        for (const auto& path : paths)
            line += " [" + path + "]";
        print(line + " " + std::to_string(options.rawValue()));
    }
    void reopen() override { print("reopen"); }
    void openNewWindow() override { print("newWindow"); }

private:
    static void print(const std::string& line) {
        std::fprintf(stdout, "%s\n", line.c_str());
        // Output to a pipe is buffered in blocks, so without the flush a waiting reader would not
        // see the line while this process keeps running.
        std::fflush(stdout);
    }
};

} // namespace

int main(int argc, char** argv) {
    // Copied before the application object exists, because QCoreApplication may remove arguments
    // it recognises from argv.
    std::vector<std::string> arguments(argv + 1, argv + argc);
    QCoreApplication app(argc, argv);
    QString error;
    const auto request = tovra::InstanceRequest::fromArguments(arguments, &error);
    if (!request) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 3;
    }
    // Declared before the start result, so it outlives it and can take requests until exec()
    // returns.
    PrintingHandler handler;
    auto start = tovra::InstanceStart::start(*request, handler);
    // The exit code tells the caller the outcome: 0 forwarded, 1 failed, 2 standalone, 3 for
    // arguments that make no request.
    switch (start.role) {
    case tovra::InstanceStart::Role::forwarded:
        return 0;
    case tovra::InstanceStart::Role::failed:
        std::fprintf(stderr, "%s\n", qPrintable(start.message));
        return 1;
    case tovra::InstanceStart::Role::standalone:
        std::fprintf(stderr, "standalone: %s\n", qPrintable(start.message));
        return 2;
    case tovra::InstanceStart::Role::instance:
        break;
    }
    std::fprintf(stdout, "serving\n");
    std::fflush(stdout);
    return app.exec();
}
