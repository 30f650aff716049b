// quarro-cli's command line, declared once: the parser, the help of the
// program and of each command, and the check of the manual page and the bash
// completion all read the same declarations (cli/command_line.cpp).
#pragma once

#include <CLI/CLI.hpp>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "cli/cli.h"
#include "platform/drives.h"

namespace quarro::cli {

// How a command runs, from the options the command line filled.
using Runner = std::function<ExitStatus(Context&)>;
using PrintRunner = ExitStatus (*)(Context&, const PrintOptions&);
using MapRunner = ExitStatus (*)(Context&, const MapOptions&);

// The option group of the switches of how a command runs (--quiet, --wait,
// --threads, --color) where they follow the command: the same options as
// before it, filling the same Context.
inline constexpr const char* kAfterCommandGroup = "after the command";

class CommandLine {
 public:
  // Declares the program's options and every command; the options fill
  // `ctx` and the commands' own structs. `print` and `map` run the commands
  // that draw; null where they are handed on to quarro-cli-print.
  CommandLine(Context& ctx, PrintRunner print, MapRunner map = nullptr);
  CommandLine(const CommandLine&) = delete;
  CommandLine& operator=(const CommandLine&) = delete;

  // Reads the words after the program's name. Returns the exit status when
  // the program ends here: after --help or --version (Ok, printed on
  // stdout) or a usage error (Usage, said on stderr); nullopt when a command
  // is to run.
  std::optional<ExitStatus> Parse(const std::vector<std::string>& words);

  const CLI::App& Program() const { return app_; }
  // After Parse: the command given and how it runs (an empty Runner: print
  // or map, handed on), --home and the --drive mappings (folders made full).
  const std::string& CommandName() const { return command_->get_name(); }
  const Runner& Run() const;
  const std::optional<std::string>& Home() const { return home_; }
  const std::vector<DriveMapping>& Mappings() const { return mappings_; }
  // The usage lines of the command given (of the program before one is, or
  // when a word before the command is wrong).
  std::string Usage() const;

 private:
  // A command and the struct its words and options fill.
  template <typename Options>
  struct Declared {
    CLI::App* command;
    Options* options;
  };

  void DeclareProgram(Context& ctx);
  void DeclareCommands(PrintRunner print, MapRunner map);
  CLI::App* AddCommand(const std::string& name, const std::string& description, Runner run);
  // A command that runs from a struct of its options; a null `run` leaves it
  // to quarro-cli-print.
  template <typename Options>
  Declared<Options> AddCommand(const std::string& name, const std::string& description,
                               ExitStatus (*run)(Context&, const Options&)) {
    auto options = std::make_shared<Options>();
    optionStructs_.push_back(options);
    Runner runner;
    if (run != nullptr) runner = [o = options.get(), run](Context& ctx) { return run(ctx, *o); };
    return {AddCommand(name, description, std::move(runner)), options.get()};
  }
  // What is wrong with a command line the parser took: a word nobody took,
  // a command or a value missing; empty when nothing is.
  std::string Problem() const;
  ExitStatus Refuse(const std::string& problem) const;

  CLI::App app_;
  Context& ctx_;
  std::vector<std::pair<const CLI::App*, Runner>> runners_;
  std::vector<std::shared_ptr<void>> optionStructs_;  // what the commands' options fill
  const CLI::App* command_ = nullptr;
  std::optional<std::string> home_;
  std::vector<DriveMapping> mappings_;
  bool version_ = false;
};

}  // namespace quarro::cli
