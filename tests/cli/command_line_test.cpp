// quarro-cli's command line: the help is made from the parser's
// declarations, and a wrong command line is named with the command it was
// given to.
#include "cli/command_line.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "cli/usage_text.h"
#include "tests/cli/cli_runner.h"

namespace quarro {
namespace {

using cli::CommandLine;
using cli::Context;
using test::CliResult;
using test::RunCli;
using Names = std::set<std::string>;

// What the parser declares.
class Declared {
 public:
  Declared() : line_(ctx_, nullptr) {}

  const CLI::App& Program() const { return line_.Program(); }
  std::vector<const CLI::App*> Commands() const {
    return Program().get_subcommands([](const CLI::App*) { return true; });
  }
  // The command of that name; nullptr when none is declared.
  const CLI::App* Find(const std::string& name) const {
    for (const CLI::App* command : Commands()) {
      if (command->get_name() == name) return command;
    }
    return nullptr;
  }
  const CLI::App& Command(const std::string& name) const { return *Program().get_subcommand(name); }

  static Names LongNames(const std::vector<const CLI::Option*>& options) {
    Names names;
    for (const CLI::Option* option : options) {
      for (const std::string& name : option->get_lnames()) names.insert("--" + name);
    }
    return names;
  }
  static Names AllNames(const std::vector<const CLI::Option*>& options) {
    Names names = LongNames(options);
    for (const CLI::Option* option : options) {
      for (const std::string& name : option->get_snames()) names.insert("-" + name);
    }
    return names;
  }
  // The options a command declares for itself, without its words.
  static std::vector<const CLI::Option*> OwnOptions(const CLI::App& command) {
    std::vector<const CLI::Option*> options;
    for (const CLI::Option* option : cli::OwnOptions(command)) {
      if (!option->get_positional()) options.push_back(option);
    }
    return options;
  }
  // The options that may follow a command besides its own.
  static Names AfterCommand(const CLI::App& command) {
    Names names = LongNames(
        command.get_options([](const CLI::Option* option) { return option->get_group() == cli::kAfterCommandGroup; }));
    for (const std::string& name : command.get_help_ptr()->get_lnames()) names.insert("--" + name);
    return names;
  }
  Names CommandNames() const {
    Names names;
    for (const CLI::App* command : Commands()) names.insert(command->get_name());
    return names;
  }
  // Every option, anywhere, that takes a value.
  Names TakingValues() const {
    std::vector<const CLI::Option*> options = Program().get_options();
    for (const CLI::App* command : Commands()) {
      const std::vector<const CLI::Option*> more = command->get_options();
      options.insert(options.end(), more.begin(), more.end());
    }
    std::vector<const CLI::Option*> taking;
    for (const CLI::Option* option : options) {
      if (!option->get_positional() && option->get_items_expected_max() > 0) taking.push_back(option);
    }
    return LongNames(taking);
  }

 private:
  Context ctx_;
  CommandLine line_;
};

class CommandLineUse : public test::CliFixture {};

// --help, for the program or after a command (print's too, which quarro-cli
// answers itself), prints what the declarations make, and ends with 0.
TEST_F(CommandLineUse, HelpIsWhatTheDeclarationsMake) {
  const Declared declared;
  const CliResult program = RunCli({"--help"});
  EXPECT_EQ(program.status, 0) << program.err;
  EXPECT_EQ(program.out, cli::ProgramHelp(declared.Program()));
  EXPECT_NE(program.out.find("  update L: --report FILE|auto [--changes FILE|-]"), std::string::npos) << program.out;
  EXPECT_TRUE(program.err.empty()) << program.err;

  for (const char* name : {"update", "print", "growth"}) {
    const CliResult command = RunCli({name, "-h"});
    EXPECT_EQ(command.status, 0) << command.err;
    EXPECT_EQ(command.out, cli::CommandHelp(declared.Command(name)));
  }
  const CliResult update = RunCli({"update", "--help"});
  EXPECT_EQ(update.out.rfind("usage: quarro-cli [OPTION]... update L: --report FILE|auto", 0), 0u) << update.out;
  EXPECT_NE(update.out.find("  --no-history "), std::string::npos) << update.out;
}

// A wrong command line is named on the first line of stderr, with the usage
// of the command it was given to after it, and ends with 2; stdout stays
// empty. Every other word is the command's own: only the switches of how it
// runs may follow it.
TEST_F(CommandLineUse, AWrongCommandLineIsNamedWithTheCommandsUsage) {
  const std::string program = "[--home DIR] [--drive L=DIR]... [--quiet]";
  const struct {
    std::vector<std::string> words;
    bool withFolders;   // --home, --drive and --quiet before the words
    std::string said;   // after "quarro-cli: "
    std::string usage;  // the start of the second line, after "usage: quarro-cli "
  } cases[] = {
      {{}, false, "no command given", program},
      {{"frobnicate"}, true, "unknown command frobnicate", program},
      {{"--frobnicate", "drives"}, false, "unknown option --frobnicate", program},
      {{"--threads", "9", "drives"}, false, "--threads takes a number from 1 to 8", program},
      {{"--color", "purple", "drives"}, false, "--color takes auto, always or never", program},
      {{"--drive", "c", "drives"}, false, "--drive takes L=DIR, not c", program},
      {{"--home"}, false, "--home needs a value", program},
      {{"drives", "c:"}, true, "drives takes no arguments", "[OPTION]... drives\n"},
      {{"drives", "--home", "/tmp"}, true, "drives has no option --home", "[OPTION]... drives\n"},
      {{"init", "c:", "--threads", "0"}, true, "--threads takes a number from 1 to 8", "[OPTION]... init L:"},
      {{"init"}, true, "init takes one drive", "[OPTION]... init L: [--allow-empty]\n"},
      {{"update", "c:"}, true, "update needs --report FILE|auto", "[OPTION]... update L: --report"},
      {{"update", "c:", "--report"}, true, "--report needs a value", "[OPTION]... update L:"},
      {{"update", "c:", "--reprot", "r.rpt"}, true, "update has no option --reprot", "[OPTION]... update L:"},
      {{"update", "c:", "d:", "--report", "r.rpt"}, true, "update takes one drive", "[OPTION]... update L:"},
      {{"print", "r.rpt"}, true, "print needs --pdf OUT", "[OPTION]... print REPORT --pdf OUT"},
      {{"print", "r.rpt", "--pdf", "r.pdf", "--top", "abc"},
       true,
       "--top takes inches, such as 0.5, not abc",
       "[OPTION]... print"},
      {{"growth", "c:", "--depth", "x"}, true, "--depth takes a whole number from 0, not x", "[OPTION]... growth"},
  };
  for (const auto& c : cases) {
    const CliResult r = RunCli(c.withFolders ? Args(c.words) : c.words);
    SCOPED_TRACE(r.err);
    EXPECT_EQ(r.status, 2);
    EXPECT_TRUE(r.out.empty()) << r.out;
    const std::size_t firstEnd = r.err.find('\n');
    EXPECT_EQ(r.err.substr(0, firstEnd), "quarro-cli: " + c.said);
    const std::string usage = "usage: quarro-cli " + c.usage;
    EXPECT_EQ(r.err.compare(firstEnd + 1, usage.size(), usage), 0);
  }
}

// The switches of how a command runs count after it as before it, as the
// scheduled run's line has them; --drive may be given once for each drive.
TEST_F(CommandLineUse, SwitchesFollowTheCommandAndDrivesAddUp) {
  test::TempTree other;
  const CliResult r = RunCli({"--home", home.Root(), "--drive", "c=" + drive.Root(), "--drive", "d=" + other.Root(),
                              "drives", "--quiet", "--color", "never", "--wait", "--threads", "2"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("\t" + drive.Root() + "\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\t" + other.Root() + "\n"), std::string::npos) << r.out;
}

}  // namespace
}  // namespace quarro
