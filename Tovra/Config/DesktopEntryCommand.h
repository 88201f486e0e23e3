#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tovra {

// The command line of a desktop entry's Exec value, quoted as desktop entries quote it (double quotes,
// backslash escapes inside them). The result is an argument vector: nothing here goes through a shell.
class DesktopEntryCommand {
public:
    // The arguments with the files put in for the field codes: %f the first path, %u its file URI, %F and
    // %U standing alone every path or URI as arguments of their own (within a longer argument, the first),
    // %% a percent sign. The other codes (%i, %c, %k and the deprecated ones) are dropped, and so is an
    // argument that held only field codes and got no file. Absent for a value that is not well formed (an
    // open quote, an unknown field code) or that leaves no program to run.
    static std::optional<std::vector<std::string>> expand(std::string_view exec,
                                                          const std::vector<std::string>& paths);

    // Whether the value takes a list of files (%F or %U); one with %f or %u takes one file per run.
    static bool takesFileList(std::string_view exec);
};

} // namespace tovra
