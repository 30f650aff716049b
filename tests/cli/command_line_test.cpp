// quarro-cli's command line: the manual page, the bash completion and the
// README offer exactly what the parser declares, the help is made from those
// declarations, and a wrong command line is named with the command it was
// given to.
#include "cli/command_line.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <set>
#include <sstream>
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

std::string SourceFile(const std::string& path) {
  std::ifstream in(std::string(QUARRO_SOURCE_DIR) + "/" + path, std::ios::binary);
  EXPECT_TRUE(in.good()) << path;
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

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

// The options a piece of the manual page names: "\-\-home" is "--home".
Names OptionsIn(const std::string& roff) {
  std::string text = roff;
  for (std::size_t at = text.find("\\-"); at != std::string::npos; at = text.find("\\-", at)) text.erase(at, 1);
  static const std::regex option(R"((^|[^A-Za-z0-9-])(--?[a-z][a-z-]*))");
  Names names;
  for (auto m = std::sregex_iterator(text.begin(), text.end(), option); m != std::sregex_iterator(); ++m) {
    names.insert((*m)[2]);
  }
  return names;
}

// The manual page by its sections (.SH NAME to the next .SH).
std::map<std::string, std::vector<std::string>> ManualSections() {
  std::map<std::string, std::vector<std::string>> sections;
  std::string section;
  for (const std::string& line : Lines(SourceFile("packaging/quarro-cli.1.in"))) {
    if (line.rfind(".SH ", 0) == 0) {
      section = line.substr(4);
    } else if (!section.empty()) {
      sections[section].push_back(line);
    }
  }
  return sections;
}

bool IsFontMacro(const std::string& line) {
  static const std::regex macro(R"(^\.(B|I|R|BI|BR|IB|IR|RB|RI)( |$))");
  return std::regex_search(line, macro);
}

// The heading of each entry (.TP) of a section, nested ones (.RS to .RE)
// left out: the lines in fonts after .TP, up to .br or the first line of
// prose.
std::vector<std::string> EntryHeadings(const std::vector<std::string>& lines) {
  std::vector<std::string> headings;
  int nesting = 0;
  bool inHeading = false;
  for (const std::string& line : lines) {
    if (line.rfind(".RS", 0) == 0) ++nesting;
    if (line.rfind(".RE", 0) == 0) --nesting;
    if (nesting > 0) continue;
    if (line == ".TP") {
      headings.emplace_back();
      inHeading = true;
    } else if (inHeading && IsFontMacro(line)) {
      headings.back() += line + "\n";
    } else {
      inHeading = false;
    }
  }
  return headings;
}

// "update" from ".BI update \" L\" ...".
std::string FirstWord(const std::string& heading) {
  std::istringstream in(heading);
  std::string macro, word;
  in >> macro >> word;
  return word;
}

TEST(CommandLine, TheManualPageOffersExactlyTheDeclaredOptionsAndCommands) {
  const Declared declared;
  auto sections = ManualSections();
  std::string synopsis;
  for (const std::string& line : sections["SYNOPSIS"]) synopsis += line + "\n";
  EXPECT_EQ(OptionsIn(synopsis), Declared::LongNames(declared.Program().get_options()));

  Names options;
  for (const std::string& heading : EntryHeadings(sections["OPTIONS"])) {
    for (const std::string& name : OptionsIn(heading)) options.insert(name);
  }
  EXPECT_EQ(options, Declared::AllNames(declared.Program().get_options()));

  Names commands;
  for (const std::string& heading : EntryHeadings(sections["COMMANDS"])) {
    const std::string name = FirstWord(heading);
    commands.insert(name);
    if (declared.Find(name) == nullptr) continue;  // named below
    EXPECT_EQ(OptionsIn(heading), Declared::LongNames(Declared::OwnOptions(declared.Command(name))))
        << "the manual page's heading of " << name << ":\n"
        << heading;
  }
  EXPECT_EQ(commands, declared.CommandNames());
}

// The words of `name="..."` in the completion.
Names CompletionWords(const std::string& script, const std::string& name) {
  const std::regex assignment(name + R"(=\"([^\"]*)\")");
  std::smatch m;
  EXPECT_TRUE(std::regex_search(script, m, assignment)) << name;
  Names words;
  std::istringstream in(m[1].str());
  for (std::string word; in >> word;) words.insert(word);
  return words;
}

TEST(CommandLine, TheBashCompletionOffersExactlyTheDeclaredOptionsAndCommands) {
  const Declared declared;
  const std::string script = SourceFile("packaging/quarro-cli.bash-completion");
  EXPECT_EQ(CompletionWords(script, "global_opts"), Declared::LongNames(declared.Program().get_options()));
  EXPECT_EQ(CompletionWords(script, "commands"), declared.CommandNames());

  // The table of each command's own options, and those that may follow any.
  const Names after = CompletionWords(script, "after_opts");
  Names listed;
  static const std::regex entry(R"(^\s*\[([a-z]+)\]=\"([^\"]*)\"\s*$)");
  for (const std::string& line : Lines(script)) {
    std::smatch m;
    if (!std::regex_match(line, m, entry)) continue;
    const std::string name = m[1];
    listed.insert(name);
    ASSERT_NE(declared.Find(name), nullptr) << name;
    Names own;
    std::istringstream in(m[2].str());
    for (std::string word; in >> word;) own.insert(word);
    const CLI::App& command = declared.Command(name);
    EXPECT_EQ(own, Declared::LongNames(Declared::OwnOptions(command))) << name;
    EXPECT_EQ(after, Declared::AfterCommand(command)) << name;
  }
  EXPECT_EQ(listed, declared.CommandNames());

  // What follows an option that takes a value is completed as that value:
  // every such option has its case, and only those.
  const std::size_t from = script.find("case $prev in");
  ASSERT_NE(from, std::string::npos);
  const std::string cases = script.substr(from, script.find("esac", from) - from);
  static const std::regex pattern(R"(^\s*(--[a-z-]+(\s*\|\s*--[a-z-]+)*)\)\s*$)");
  Names taking;
  for (const std::string& line : Lines(cases)) {
    std::smatch m;
    if (!std::regex_match(line, m, pattern)) continue;
    for (const std::string& name : OptionsIn(m[1])) taking.insert(name);
  }
  EXPECT_EQ(taking, declared.TakingValues());
}

TEST(CommandLine, TheReadmeShowsTheProgramsHelp) {
  const Declared declared;
  const std::string readme = SourceFile("README.md");
  const std::size_t start = readme.find("```\nusage: quarro-cli ");
  ASSERT_NE(start, std::string::npos) << "the README shows no usage of quarro-cli";
  const std::size_t from = start + 4;
  EXPECT_EQ(readme.substr(from, readme.find("```", from) - from), cli::ProgramHelp(declared.Program()));
}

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
      {{"init"}, true, "init takes one drive", "[OPTION]... init L: [--allow-empty] [--exclude PATTERN]...\n"},
      {{"init", "c:", "--exclude", "a//b"},
       true,
       "--exclude a//b: it has two / with no name between them",
       "[OPTION]... init L:"},
      {{"exclude", "c:"}, true, "exclude takes one action", "[OPTION]... exclude L: add|remove|list [PATTERN]\n"},
      {{"exclude", "c:", "frob"}, true, "exclude takes add, remove or list, not frob", "[OPTION]... exclude L:"},
      {{"exclude", "c:", "add", "a", "b"}, true, "exclude takes one pattern", "[OPTION]... exclude L:"},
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
      {{"map", "c:"}, true, "map needs --png FILE or --svg FILE", "[OPTION]... map L:"},
      {{"map", "c:", "--png", "m.png", "--svg", "m.svg"},
       true,
       "map writes --png or --svg, not both",
       "[OPTION]... map"},
      {{"map", "c:", "--png", "m.png", "--size", "10x10"},
       true,
       "--size takes a width and a height from 64 to 8192 pixels, such as 1600x1000, not 10x10",
       "[OPTION]... map"},
      {{"map", "c:", "--svg", "m.svg", "--size", "800"},
       true,
       "--size takes a width and a height from 64 to 8192 pixels, such as 1600x1000, not 800",
       "[OPTION]... map"},
      {{"map", "c:", "--svg", "m.svg", "--since", "soon"},
       true,
       "--since takes a span such as 7d, 12h or 2w, a date such as 2026-12-01 or an ISO time, not soon",
       "[OPTION]... map"},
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
