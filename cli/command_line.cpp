// quarro-cli's options and commands, each declared once: the parser, the help
// (`--help`, `COMMAND --help`) and the test that holds the manual page, the
// bash completion and the README to them all read these declarations.
//
// Adding a command:
//   1. In cli/cli.h, a struct of its options and
//      `ExitStatus RunNAME(Context&, const NAMEOptions&)`; the function in a
//      file cli/cmd_NAME.cpp of its own, listed in cli/CMakeLists.txt.
//   2. Below, in DeclareCommands, a block: AddCommand<NAMEOptions> with its
//      name, its line of help and RunNAME, then its words and options on the
//      command it returns, each with its help text, filling the struct it
//      returns. Value checks that need no data folder go in the option's
//      callback (throw UsageProblem).
//   3. Its entry in the manual page (packaging/quarro-cli.1.in, COMMANDS),
//      its words in the bash completion (packaging/quarro-cli.bash-completion)
//      and the new `quarro-cli --help` in the README: the CLI tests fail until
//      all three offer what is declared here.
#include "cli/command_line.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <ctime>
#include <memory>
#include <utility>

#include "changes/growth.h"
#include "cli/terminal_text.h"
#include "cli/usage_text.h"
#include "engine/exclusions.h"
#include "platform/api/regional_settings.h"
#include "platform/version.h"
#include "report/margin_text.h"
#include "runs/scan_run.h"

namespace quarro::cli {
namespace {

// A value the command line cannot take; what() is the whole message.
class UsageProblem : public CLI::ParseError {
 public:
  explicit UsageProblem(std::string problem)
      : CLI::ParseError("UsageProblem", std::move(problem), CLI::ExitCodes::ValidationError) {}
};

// A whole number from `least` on, as `option` takes it.
int CountArgument(const std::string& option, const std::string& text, int least) {
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || value < least) {
    throw UsageProblem(option + " takes a whole number from " + std::to_string(least) + ", not " + text);
  }
  return value;
}

// "1600x1000": a picture's width and height, each within the sides a map takes.
void SizeArgument(const std::string& text, int& width, int& height) {
  const std::size_t x = text.find('x');
  int w = 0;
  int h = 0;
  const char* end = text.data() + text.size();
  const bool read = x != std::string::npos && std::from_chars(text.data(), text.data() + x, w).ptr == text.data() + x &&
                    x + 1 < text.size() && std::from_chars(text.data() + x + 1, end, h).ptr == end;
  constexpr int kLeast = MapOptions::kLeastSide;
  constexpr int kMost = MapOptions::kMostSide;
  if (!read || w < kLeast || w > kMost || h < kLeast || h > kMost) {
    throw UsageProblem("--size takes a width and a height from " + std::to_string(kLeast) + " to " +
                       std::to_string(kMost) + " pixels, such as 1600x1000, not " + text);
  }
  width = w;
  height = h;
}

// Margins on the command line are written with a full stop, whatever the
// locale says.
std::int64_t InchesArgument(const std::string& option, const std::string& text) {
  const std::optional<std::int64_t> inches = ParseMargin(text, NumberSigns{",", "."});
  if (!inches) throw UsageProblem(option + " takes inches, such as 0.5, not " + text);
  return *inches;
}

// The switches of how a command runs; before the command, and again after
// it in the group kAfterCommandGroup (a scheduled run's line reads
// "update c: --report auto --wait --quiet"). A wrong value is refused where it
// stands, with the usage of the program or of the command it follows.
void DeclareRunSwitches(CLI::App& app, Context& ctx, const std::string& group) {
  app.add_flag("--quiet", ctx.quiet, "no progress line on stderr while a walk or a print runs")->group(group);
  app.add_flag("--wait", ctx.wait, "init and update wait while another run uses DIR (without it they fail at once)")
      ->group(group);
  app.add_option_function<std::string>(
         "--threads",
         [&ctx](const std::string& text) {
           ctx.threads = ParseWalkThreads(text);
           if (ctx.threads == 0) {
             throw UsageProblem("--threads takes a number from 1 to " + std::to_string(kMostWalkThreads));
           }
         },
         "init and update list folders on N threads, 1 to 8 (default: $QUARRO_THREADS, else the machine's cores); "
         "1 walks on one thread alone. The results are the same")
      ->type_name("N")
      ->group(group)
      ->trigger_on_parse();
  app.add_option_function<std::string>(
         "--color",
         [&ctx](const std::string& mode) {
           if (mode == "auto") ctx.color = ColorMode::Auto;
           else if (mode == "always") ctx.color = ColorMode::Always;
           else if (mode == "never") ctx.color = ColorMode::Never;
           else throw UsageProblem("--color takes auto, always or never");
         },
         "colour the change lines and the bars of growth: on a terminal alone (auto), always or never")
      ->type_name("auto|always|never")
      ->group(group)
      ->trigger_on_parse();
}

CLI::Option* AddDrive(CLI::App& command, std::string& drive) {
  return command.add_option("drive", drive, "the drive: its letter and a colon")->type_name("L:")->required();
}

void AddAllowEmpty(CLI::App& command, bool& allow) {
  command.add_flag("--allow-empty", allow,
                   "a drive that shows no file while its snapshot lists files, or whose mount point has nothing "
                   "mounted, becomes the snapshot all the same (without it: exit status 5)");
}

// --exclude PATTERN, as often as wanted; a pattern that cannot be taken is
// refused where it stands.
void AddExclude(CLI::App& command, std::vector<std::string>& patterns) {
  command
      .add_option_function<std::string>(
          "--exclude",
          [&patterns](const std::string& text) {
            if (const std::string why = PatternProblem(text); !why.empty()) {
              throw UsageProblem("--exclude " + text + ": " + why);
            }
            patterns.emplace_back(TrimPattern(text));
          },
          "leaves out what PATTERN matches, in this run alone, besides the drive's own exclusions (see exclude)")
      ->type_name("PATTERN")
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll)
      ->trigger_on_parse();
}

bool IsOptionWord(const std::string& word) { return word.size() > 1 && word[0] == '-'; }

// An option that takes a text and keeps it as given.
void AddText(CLI::App& command, const std::string& name, std::optional<std::string>& target, const std::string& help,
             const std::string& type) {
  command
      .add_option_function<std::string>(
          name, [&target](const std::string& text) { target = text; }, help)
      ->type_name(type);
}

}  // namespace

CommandLine::CommandLine(Context& ctx, PrintRunner print, MapRunner map) : app_("", "quarro-cli"), ctx_(ctx) {
  DeclareProgram(ctx);
  DeclareCommands(print, map);
}

void CommandLine::DeclareProgram(Context& ctx) {
  // Every word is looked at after the parse, so that each gets the message
  // of the command it was given to.
  app_.allow_extras();
  app_.require_subcommand(0, 1);
  app_.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
  app_.set_help_flag("-h,--help", "print the usage (after a command: the command's) and exit");
  app_.add_option("--home", home_,
                  "keep snapshots, ddf.tmp and settings in DIR (default: $QUARRO_HOME, else the program's folder when "
                  "it runs from a folder of its own, else ~/.local/share/quarro95)")
      ->type_name("DIR");
  app_.add_option_function<std::string>(
          "--drive",
          [this](const std::string& text) {
            std::optional<DriveMapping> mapping = ParseDriveMapping(text);
            if (!mapping) throw UsageProblem("--drive takes L=DIR, not " + text);
            // Typed here, a relative folder means this working folder, now.
            mapping->folder = FullPathFromHere(mapping->folder);
            mappings_.push_back(std::move(*mapping));
          },
          "drive L is the folder DIR for this command, ahead of DIR/drives.txt; a relative one is taken from the "
          "working folder")
      ->type_name("L=DIR")
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll)
      ->trigger_on_parse();
  DeclareRunSwitches(app_, ctx, "");
  app_.add_flag("--version", version_, "print the version and exit");
  app_.footer(
      "exit status: 0 done, 1 failed (nothing committed), 2 usage, 3 no snapshot yet, 4 the old\n"
      "snapshot was damaged (the changes are not trustworthy; a new one was made), 5 the drive\n"
      "shows no file or is not mounted (nothing committed), 6 committed, but a later step\n"
      "failed, 7 the server cannot be reached or refused the login, 8 the server has no tables\n"
      "of ours or of another version, 130/143/129 cancelled by Ctrl-C/SIGTERM/SIGHUP\n");
}

CLI::App* CommandLine::AddCommand(const std::string& name, const std::string& description, Runner run) {
  CLI::App* command = app_.add_subcommand(name, description);
  DeclareRunSwitches(*command, ctx_, kAfterCommandGroup);
  runners_.emplace_back(command, std::move(run));
  return command;
}

void CommandLine::DeclareCommands(PrintRunner printRun, MapRunner mapRun) {
  AddCommand("drives", "one line per drive: drive text, a tab, root folder", RunDrives);

  AddCommand("where", "the data folder in use and the folder of the program's own files", RunWhere);

  {
    const auto init = AddCommand<InitOptions>("init", "initialize run of drive L; writes DIR/DdfLXDir.ddf", RunInit);
    AddDrive(*init.command, init.options->drive);
    AddAllowEmpty(*init.command, init.options->allowEmpty);
    AddExclude(*init.command, init.options->exclusions);
  }

  {
    const auto update = AddCommand<UpdateOptions>(
        "update", "update run; prints the preview lines to stdout and writes them, with the totals, to the report",
        RunUpdate);
    CLI::App& c = *update.command;
    UpdateOptions* o = update.options;
    AddDrive(c, o->drive);
    c.add_option("--report", o->report, "the report: FILE, or auto for DIR/reports/L-<local time>.rpt")
        ->type_name("FILE|auto")
        ->required();
    c.add_option("--changes", o->changes,
                 "writes every change as JSON Lines to FILE (-: to stdout, and the preview to stderr)")
        ->type_name("FILE|-");
    c.add_flag("--info-only", o->infoOnly, "View Info Only: the report alone; the old snapshot stays");
    c.add_flag_callback(
        "--no-size-date", [o] { o->sizeDate = false; }, "leaves out files that only grew, shrank or were re-dated");
    c.add_flag_callback(
        "--no-adds-deletes", [o] { o->addsDeletes = false; }, "leaves out added and deleted files");
    c.add_flag_callback(
        "--no-history", [o] { o->keepHistory = false; }, "keeps no copy of the changes in DIR/history");
    AddAllowEmpty(c, o->allowEmpty);
    AddExclude(c, o->exclusions);
  }

  {
    const auto exclude = AddCommand<ExcludeOptions>(
        "exclude",
        "the patterns of what walks of drive L leave out (DIR/exclude-L.txt): adds one, removes one, or lists them, "
        "one a line",
        RunExclude);
    CLI::App& c = *exclude.command;
    ExcludeOptions* o = exclude.options;
    AddDrive(c, o->drive);
    c.add_option_function<std::string>(
         "action",
         [o](const std::string& action) {
           if (action != "add" && action != "remove" && action != "list") {
             throw UsageProblem("exclude takes add, remove or list, not " + action);
           }
           o->action = action;
         },
         "what to do")
        ->type_name("add|remove|list")
        ->required()
        ->trigger_on_parse();
    AddText(c, "pattern", o->pattern, "the pattern to add or remove", "PATTERN");
  }

  {
    const auto print = AddCommand<PrintOptions>(
        "print", "prints the report file to the PDF file OUT through the same printing as the window's", printRun);
    CLI::App& c = *print.command;
    PrintOptions* o = print.options;
    c.add_option("report", o->report, "the report file")->type_name("REPORT")->required();
    c.add_option("--pdf", o->pdf, "the PDF file to write")->type_name("OUT")->required();
    AddText(c, "--title", o->title, "the title atop each page (default: the report file's name)", "T");
    c.add_option_function<std::string>(
         "--top", [o](const std::string& text) { o->top = InchesArgument("--top", text); },
         "the top margin in inches (default: the settings file's)")
        ->type_name("IN");
    c.add_option_function<std::string>(
         "--left", [o](const std::string& text) { o->left = InchesArgument("--left", text); },
         "the left margin in inches (default: the settings file's)")
        ->type_name("IN");
  }

  {
    const auto tree = AddCommand<TreeOptions>("tree",
                                              "the directory space tree of drive L's snapshot, one node a line: "
                                              "index, parent, image, expanded image, tag, expanded, selected, text "
                                              "(tab-separated)",
                                              RunTree);
    AddDrive(*tree.command, tree.options->drive);
  }

  {
    const auto map = AddCommand<MapOptions>("map",
                                            "draws the map of drive L's snapshot, each file a rectangle as large as "
                                            "the file, in its folders; with --since, red what grew and green what "
                                            "shrank since then",
                                            mapRun);
    CLI::App& c = *map.command;
    MapOptions* o = map.options;
    AddDrive(c, o->drive);
    // One picture: a PNG or an SVG.
    c.add_option_function<std::string>(
         "--png",
         [o](const std::string& file) {
           if (o->svg) throw UsageProblem("map writes --png or --svg, not both");
           o->png = file;
         },
         "the PNG file to write")
        ->type_name("FILE")
        ->trigger_on_parse();
    c.add_option_function<std::string>(
         "--svg",
         [o](const std::string& file) {
           if (o->png) throw UsageProblem("map writes --png or --svg, not both");
           o->svg = file;
         },
         "the SVG file to write")
        ->type_name("FILE")
        ->trigger_on_parse();
    c.add_option_function<std::string>(
         "--size", [o](const std::string& text) { SizeArgument(text, o->width, o->height); },
         "the picture's width and height in pixels, each from 64 to 8192 (1600x1000)")
        ->type_name("WxH");
    c.add_option_function<std::string>(
         "--since",
         [o](const std::string& text) {
           if (!ParseSince(text, std::time(nullptr))) throw UsageProblem(SinceProblem(text));
           o->since = text;
         },
         "colours what grew and shrank in every run since then, as growth --since reads it")
        ->type_name("7d|2026-12-01|ISO");
    c.add_flag("--disk", o->disk,
               "each folder as large as the space its files take on the disk, as the last run found it, in place "
               "of their sizes");
    // Said here, before quarro-cli hands the command on.
    c.final_callback([o] {
      if (!o->png && !o->svg) throw UsageProblem("map needs --png FILE or --svg FILE");
    });
  }

  {
    const auto history = AddCommand<HistoryOptions>(
        "history",
        "the update runs drive L keeps the changes of: time, files added, deleted, moved and changed, net change",
        RunHistory);
    AddDrive(*history.command, history.options->drive);
  }

  {
    const auto growth = AddCommand<GrowthOptions>("growth",
                                                  "the folders whose size changed most, as a tree with a bar each, "
                                                  "from the last run, every run since a time, or one changes file",
                                                  RunGrowth);
    CLI::App& c = *growth.command;
    GrowthOptions* o = growth.options;
    // With --from the drive may be left out: every drive of the server's.
    c.add_option("drive", o->drive, "the drive: its letter and a colon")->type_name("L:");
    AddText(c, "--since", o->since,
            "every run since then: a span before now (12h, 7d, 2w), a date (local midnight) or an ISO time (local "
            "without a zone)",
            "7d|2026-12-01|ISO");
    c.add_option_function<std::string>(
         "--depth", [o](const std::string& text) { o->depth = CountArgument("--depth", text, 0); },
         "N levels below the root (3; 0: the root alone)")
        ->type_name("N");
    c.add_option_function<std::string>(
         "--top", [o](const std::string& text) { o->top = CountArgument("--top", text, 1); },
         "the N largest subfolders of each folder (10)")
        ->type_name("N");
    AddText(c, "--file", o->file, "one changes file in place of the history", "CHANGES");
    c.add_flag("--disk", o->disk,
               "the space the folders take on the disk in place of the files' sizes (a sparse file counts what it "
               "holds, a file with more names once); runs without such figures are left out");
    AddText(c, "--from", o->from,
            "the sums of the PostgreSQL server at URI, which machines push their histories to: the newest run of each "
            "drive, or every run since a time",
            "URI");
    AddText(c, "--machine", o->machine, "with --from: this machine's runs (default: the system's machine id)", "NAME");
    c.add_flag("--all-machines", o->allMachines, "with --from: every machine's runs, the machines at the top level");
  }

  {
    const auto push = AddCommand<PushOptions>("push",
                                              "sends the history's runs the PostgreSQL server at URI does not hold "
                                              "yet (every drive's, or those named)",
                                              RunPush);
    CLI::App& c = *push.command;
    PushOptions* o = push.options;
    c.add_option("drives", o->drives, "the drives: their letters and a colon")->type_name("L:...");
    AddText(c, "--to", o->to, "the server (default: $QUARRO_PUSH_TO)", "URI");
    AddText(c, "--machine", o->machine, "the machine's name on the server (default: the system's machine id)", "NAME");
  }

  {
    const auto metrics = AddCommand<MetricsOptions>("metrics",
                                                    "the newest run's figures of each drive in Prometheus's text "
                                                    "format, with the largest-changing folders' net change",
                                                    RunMetrics);
    CLI::App& c = *metrics.command;
    MetricsOptions* o = metrics.options;
    c.add_option("drives", o->drives, "the drives: their letters and a colon")->type_name("L:...");
    c.add_option_function<std::string>(
         "--depth", [o](const std::string& text) { o->depth = CountArgument("--depth", text, 1); },
         "folders down to N levels below the root (3)")
        ->type_name("N");
    c.add_option_function<std::string>(
         "--top", [o](const std::string& text) { o->top = CountArgument("--top", text, 0); },
         "at most N folders a drive, the largest net change first (10)")
        ->type_name("N");
    AddText(c, "--textfile", o->textfileFolder,
            "writes DIR/quarro.prom whole, for node_exporter's textfile collector, in place of stdout", "DIR");
  }
}

std::optional<ExitStatus> CommandLine::Parse(const std::vector<std::string>& words) {
  std::vector<std::string> reversed(words.rbegin(), words.rend());  // as the parser takes them
  try {
    app_.parse(reversed);
  } catch (const CLI::CallForHelp&) {
    const std::vector<CLI::App*> given = app_.get_subcommands();
    const std::string help = given.empty() ? ProgramHelp(app_) : CommandHelp(*given.front());
    std::fwrite(help.data(), 1, help.size(), stdout);
    return ExitStatus::Ok;
  } catch (const UsageProblem& e) {
    return Refuse(e.what());
  } catch (const CLI::RequiredError&) {
    return Refuse(Problem());
  } catch (const CLI::ArgumentMismatch& e) {
    // An option with nothing after it: the parser ran out of words.
    return Refuse(!words.empty() && IsOptionWord(words.back()) ? words.back() + " needs a value" : e.what());
  } catch (const CLI::ParseError& e) {
    return Refuse(e.what());
  }
  if (version_) {
    std::printf("quarro-cli %s\n", kVersion);
    return ExitStatus::Ok;
  }
  if (const std::string problem = Problem(); !problem.empty()) return Refuse(problem);
  command_ = app_.get_subcommands().front();
  return std::nullopt;
}

std::string CommandLine::Problem() const {
  // A word before the command that nobody took.
  if (const std::vector<std::string> before = app_.remaining(); !before.empty()) {
    return (IsOptionWord(before.front()) ? "unknown option " : "unknown command ") + before.front();
  }
  const std::vector<CLI::App*> given = app_.get_subcommands();
  if (given.empty()) return "no command given";
  const CLI::App& command = *given.front();
  const std::string& name = command.get_name();
  // An option meant for another command (growth's --since given to history)
  // is named as such, not miscounted as a second drive.
  const std::vector<std::string> extra = command.remaining();
  const auto stray = std::find_if(extra.begin(), extra.end(), IsOptionWord);
  if (stray != extra.end()) return name + " has no option " + *stray;
  std::vector<const CLI::Option*> words;  // the command's words: a drive, a report file
  for (const CLI::Option* option : OwnOptions(command)) {
    if (option->get_positional()) words.push_back(option);
  }
  const CLI::Option* last = words.empty() ? nullptr : words.back();
  if (last == nullptr && !extra.empty()) return name + " takes no arguments";
  if (last != nullptr && !extra.empty()) return name + " takes one " + last->get_name();
  // A word left out that the command needs; growth's drive may be left out
  // only with --from.
  const CLI::Option* from = command.get_option_no_throw("--from");
  for (const CLI::Option* word : words) {
    if (word->count() > 0 || word->get_expected_max() != 1) continue;
    if (word->get_required() || (from != nullptr && from->count() == 0)) return name + " takes one " + word->get_name();
  }
  for (const CLI::Option* option : OwnOptions(command)) {
    if (option->get_required() && option->count() == 0) {
      return name + " needs " + option->get_name() + " " + option->get_type_name();
    }
  }
  return {};
}

ExitStatus CommandLine::Refuse(const std::string& problem) const {
  PutLine(stderr, "quarro-cli: " + problem);
  const std::string usage = Usage();
  std::fwrite(usage.data(), 1, usage.size(), stderr);
  return ExitStatus::Usage;
}

std::string CommandLine::Usage() const {
  // The program's when a word before the command is wrong.
  const std::vector<CLI::App*> given = app_.get_subcommands();
  return given.empty() || !app_.remaining().empty() ? ProgramUsage(app_) : CommandUsage(*given.front());
}

const Runner& CommandLine::Run() const {
  for (const auto& [command, run] : runners_) {
    if (command == command_) return run;
  }
  static const Runner none;
  return none;
}

}  // namespace quarro::cli
