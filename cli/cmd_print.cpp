// print: a report file printed to a PDF file through the same PrintRep as
// the window's Print menu.
#include <cstdio>
#include <filesystem>

#include "cli/cli.h"
#include "cli/terminal_text.h"
#include "engine/own_files.h"
#include "engine/text_file.h"
#include "platform/api/error.h"
#include "platform/system_file_system.h"
#include "report/print_rep.h"
#include "report/qt_printers.h"
#include "settings/settings.h"

namespace quarro::cli {
namespace {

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

ExitStatus RunPrint(Context& ctx, const PrintOptions& p) {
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
    return ExitStatus::Failed;
  }
  return ExitStatus::Ok;
}

}  // namespace quarro::cli
