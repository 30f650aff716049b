// The help texts of quarro-cli, made from the command line's declarations:
// the program's names every option and command with the command's own
// options; a command's names its words and options alone.
#pragma once

#include <CLI/CLI.hpp>
#include <string>
#include <vector>

namespace quarro::cli {

// The usage lines of the program, or of one command.
std::string ProgramUsage(const CLI::App& program);
std::string CommandUsage(const CLI::App& command);

// The whole help: the usage lines, then each option with its description.
std::string ProgramHelp(const CLI::App& program);
std::string CommandHelp(const CLI::App& command);

// The options a command declares for itself: neither the help flag nor the
// switches that may also follow the command. Positionals included.
std::vector<const CLI::Option*> OwnOptions(const CLI::App& command);

}  // namespace quarro::cli
