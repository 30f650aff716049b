#include "cli/usage_text.h"

#include <algorithm>
#include <cstddef>
#include <string_view>

#include "cli/command_line.h"

namespace quarro::cli {
namespace {

constexpr std::size_t kWidth = 92;         // the longest line
constexpr std::size_t kColumn = 31;        // where the descriptions start
constexpr std::size_t kUsageIndent = 18;   // the second line of the program's usage, under its options
constexpr std::size_t kCommandIndent = 9;  // the second line of a command's usage

bool IsHelpFlag(const CLI::App& app, const CLI::Option* option) { return option == app.get_help_ptr(); }

// "--report FILE|auto", "-h, --help", "L:".
std::string OptionWords(const CLI::Option* option) {
  if (option->get_positional()) return option->get_type_name();
  std::string words;
  for (const std::string& name : option->get_snames()) words += "-" + name + ", ";
  for (const std::string& name : option->get_lnames()) words += "--" + name + ", ";
  words.resize(words.size() - 2);
  if (option->get_items_expected_max() > 0) words += " " + option->get_type_name();
  return words;
}

// As the usage line shows it: required as it is, optional in brackets, one
// that may be given again followed by "...".
std::string OptionUsage(const CLI::Option* option) {
  std::string words = OptionWords(option);
  if (!option->get_required()) words = "[" + words + "]";
  if (option->get_multi_option_policy() == CLI::MultiOptionPolicy::TakeAll) words += "...";
  return words;
}

// The items joined by blanks, a new line started (with `indent` blanks)
// where the next item would pass the width. An item is never broken.
std::string Wrap(const std::vector<std::string>& items, std::size_t firstColumn, std::size_t indent) {
  std::string text;
  std::size_t column = firstColumn;
  for (const std::string& item : items) {
    if (!text.empty()) {
      if (column + 1 + item.size() > kWidth) {
        text += "\n" + std::string(indent, ' ');
        column = indent;
      } else {
        text += ' ';
        ++column;
      }
    }
    text += item;
    column += item.size();
  }
  return text;
}

std::vector<std::string> Words(std::string_view text) {
  std::vector<std::string> words;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = std::min(text.find(' ', start), text.size());
    if (end > start) words.emplace_back(text.substr(start, end - start));
    start = end + 1;
  }
  return words;
}

// One entry of a list: the words on the left, indented, the description
// from kColumn on; words too wide for their column take a line of their own.
std::string Entry(std::size_t indent, const std::string& left, const std::string& description) {
  std::string text = std::string(indent, ' ') + left;
  if (description.empty()) return text + '\n';
  const std::size_t lastLine = text.rfind('\n') + 1;  // 0 when there is one line
  if (text.size() - lastLine + 1 > kColumn) {
    text += '\n' + std::string(kColumn, ' ');
  } else {
    text += std::string(kColumn - (text.size() - lastLine), ' ');
  }
  return text + Wrap(Words(description), kColumn, kColumn) + '\n';
}

std::vector<const CLI::Option*> AfterCommandOptions(const CLI::App& command) {
  std::vector<const CLI::Option*> options;
  for (const CLI::Option* option : command.get_options()) {
    if (option->get_group() == kAfterCommandGroup) options.push_back(option);
  }
  return options;
}

// "--quiet, --wait, --threads and --color may also follow the command."
std::string AfterCommandNote(const CLI::App& command) {
  const std::vector<const CLI::Option*> options = AfterCommandOptions(command);
  if (options.empty()) return {};
  std::string note;
  for (std::size_t i = 0; i < options.size(); ++i) {
    if (i > 0) note += i + 1 == options.size() ? " and " : ", ";
    note += "--" + options[i]->get_lnames().front();
  }
  return "  " + note + " may also follow the command.\n";
}

std::vector<const CLI::App*> Commands(const CLI::App& program) {
  return program.get_subcommands([](const CLI::App*) { return true; });
}

// "update L: --report FILE|auto [--changes FILE|-] ...", wrapped from `column`.
std::string CommandSynopsis(const CLI::App& command, std::size_t column) {
  std::vector<std::string> items = {command.get_name()};
  for (const CLI::Option* option : OwnOptions(command)) {
    if (option->get_positional()) items.push_back(OptionUsage(option));
  }
  for (const CLI::Option* option : OwnOptions(command)) {
    if (!option->get_positional()) items.push_back(OptionUsage(option));
  }
  return Wrap(items, column, kCommandIndent);
}

}  // namespace

std::vector<const CLI::Option*> OwnOptions(const CLI::App& command) {
  std::vector<const CLI::Option*> options;
  for (const CLI::Option* option : command.get_options()) {
    if (!IsHelpFlag(command, option) && option->get_group() != kAfterCommandGroup) options.push_back(option);
  }
  return options;
}

std::string ProgramUsage(const CLI::App& program) {
  const std::string& name = program.get_name();
  std::vector<std::string> items = {"usage:", name};
  const CLI::Option* version = program.get_option_no_throw("--version");
  for (const CLI::Option* option : OwnOptions(program)) {
    if (option != version) items.push_back(OptionUsage(option));
  }
  items.emplace_back("COMMAND");
  std::string text = Wrap(items, 0, kUsageIndent) + '\n';
  const std::string indent(std::string_view("usage: ").size(), ' ');
  text += indent + name + " COMMAND --help\n";
  if (version != nullptr) text += indent + name + " --version | --help\n";
  return text;
}

std::string CommandUsage(const CLI::App& command) {
  const std::string lead = "usage: " + command.get_parent()->get_name() + " [OPTION]... ";
  return lead + CommandSynopsis(command, lead.size()) + '\n';
}

std::string ProgramHelp(const CLI::App& program) {
  std::string text = ProgramUsage(program);
  for (const CLI::Option* option : program.get_options()) {
    if (!IsHelpFlag(program, option)) text += Entry(2, OptionWords(option), option->get_description());
  }
  if (const CLI::Option* help = program.get_help_ptr(); help != nullptr) {
    text += Entry(2, OptionWords(help), help->get_description());
  }
  text += "commands:\n";
  const std::vector<const CLI::App*> commands = Commands(program);
  for (const CLI::App* command : commands) {
    text += Entry(2, CommandSynopsis(*command, 2), command->get_description());
    for (const CLI::Option* option : OwnOptions(*command)) {
      if (!option->get_positional()) text += Entry(4, OptionWords(option), option->get_description());
    }
  }
  if (!commands.empty()) text += AfterCommandNote(*commands.front());
  return text + program.get_footer();
}

std::string CommandHelp(const CLI::App& command) {
  std::string text = CommandUsage(command);
  text += Wrap(Words(command.get_description()), 0, 0) + '\n';
  for (const CLI::Option* option : OwnOptions(command)) {
    text += Entry(2, OptionWords(option), option->get_description());
  }
  return text + AfterCommandNote(command);
}

}  // namespace quarro::cli
