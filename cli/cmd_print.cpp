// print: a report file printed to a PDF file through the same PrintRep as
// the window's Print menu.
#include <cstdio>
#include <filesystem>
#include <optional>

#include "cli/cli.h"
#include "cli/terminal_text.h"
#include "engine/own_files.h"
#include "engine/text_file.h"
#include "platform/api/error.h"
#include "platform/system_file_system.h"
#include "report/margin_text.h"
#include "report/print_rep.h"
#include "report/qt_printers.h"
#include "settings/settings.h"

namespace quarro::cli {
namespace {

struct PrintArgs {
  std::string report;
  std::string pdf;
  std::optional<std::string> title;
  std::optional<std::int64_t> top;
  std::optional<std::int64_t> left;
};

// Margins on the command line are written with a full stop, whatever the
// locale says.
std::optional<std::int64_t> InchesArgument(const std::string& text) { return ParseMargin(text, NumberSigns{",", "."}); }

// The margins of the settings file; a missing file gives 0 and is not created.
// Margins off the page are said, and the defaults printed with.
SettingsRec StoredSettings(const Context& ctx) {
  const std::string path = ctx.homePath + kSettingsFileName;
  std::error_code ec;
  if (!std::filesystem::exists(path, ec)) return SettingsRec{};
  std::string problem;
  const SettingsRec settings = LoadSettings(*MakeSystemFileSystem(), path, &problem);
  if (!problem.empty()) PutLine(stderr, "quarro-cli: " + problem);
  return settings;
}

}  // namespace

int RunPrint(Context& ctx, const std::vector<std::string>& args) {
  PrintArgs p;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    auto value = [&]() -> const std::string* { return i + 1 < args.size() ? &args[++i] : nullptr; };
    if (a == "--pdf" || a == "--title" || a == "--top" || a == "--left") {
      const std::string* v = value();
      if (v == nullptr) return UsageError(a + " needs a value");
      if (a == "--pdf") {
        p.pdf = *v;
      } else if (a == "--title") {
        p.title = *v;
      } else {
        const auto inches = InchesArgument(*v);
        if (!inches) return UsageError(a + " takes inches, such as 0.5, not " + *v);
        (a == "--top" ? p.top : p.left) = inches;
      }
    } else if (!a.empty() && a[0] == '-') {
      return UsageError("unknown option " + a);
    } else if (p.report.empty()) {
      p.report = a;
    } else {
      return UsageError("print takes one report file");
    }
  }
  if (p.report.empty()) return UsageError("print needs a report file");
  if (p.pdf.empty()) return UsageError("print needs --pdf FILE");

  try {
    SettingsRec settings = StoredSettings(ctx);
    if (p.top) settings.topMargin = *p.top;
    if (p.left) settings.leftMargin = *p.left;
    const std::string title = p.title.value_or(std::filesystem::path(p.report).filename().string());
    RefuseOwnFileAsOutput(p.pdf, ctx.homePath, "a PDF");
    TextReader report(p.report);
    const auto job = OpenPdfJob(p.pdf);
    PrintRep(report, title, settings, *job, [&ctx](std::string_view status) {
      if (!ctx.quiet) PutLine(stderr, status);
    });
  } catch (const SystemError& e) {
    PutLine(stderr, e.Message());
    return kExitFailed;
  }
  return kExitOk;
}

}  // namespace quarro::cli
