#include "cli/cli_host.h"

#include <cerrno>
#include <csignal>

#include "cli/terminal_text.h"
#include "platform/api/error.h"

#if !defined(_WIN32)
#include <pthread.h>
#include <signal.h>
#endif

namespace quarro::cli {
namespace {

volatile std::sig_atomic_t g_interrupted = 0;  // the signal's number

extern "C" void OnInterrupt(int signal) { g_interrupted = signal; }

#if defined(_WIN32)
constexpr int kStopSignals[] = {SIGINT, SIGTERM};
#else
constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};
#endif

constexpr auto kProgressInterval = std::chrono::milliseconds(100);

}  // namespace

void WatchInterrupts() {
  for (const int signal : kStopSignals) std::signal(signal, OnInterrupt);
#if !defined(_WIN32)
  // A signal that arrived while it was blocked (e.g. by a parent) is seen now.
  sigset_t set;
  sigemptyset(&set);
  for (const int signal : kStopSignals) sigaddset(&set, signal);
  pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
#endif
}
bool Interrupted() { return g_interrupted != 0; }
ExitStatus CancelledExitStatus() {
  switch (g_interrupted) {
    case SIGTERM: return ExitStatus::CancelledByTerminate;
#if !defined(_WIN32)
    case SIGHUP: return ExitStatus::CancelledByHangup;
#endif
    default: return ExitStatus::CancelledByInterrupt;
  }
}

CliHost::~CliHost() { EndProgress(); }

void CliHost::SetStatus(std::string_view text) {
  if (!progress_) return;
  const auto now = std::chrono::steady_clock::now();
  if (progressShown_ && now - lastProgress_ < kProgressInterval) return;
  lastProgress_ = now;
  std::string line = "\r\x1b[K";
  line.append(ForStream(stderr, text.substr(0, 160)));
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
  progressShown_ = true;
}

void CliHost::EndProgress() {
  if (!progressShown_) return;
  std::fputs("\r\x1b[K", stderr);
  progressShown_ = false;
}

void CliHost::AddPreviewLine(std::string_view text, std::optional<Rgb> colour) {
  ++previewLines_;
  if (previewClosed_) return;
  if (preview_ == stderr) EndProgress();
  std::string line;
  if (colour_ && colour) {
    line = "\x1b[38;2;" + std::to_string(colour->r) + ";" + std::to_string(colour->g) + ";" +
           std::to_string(colour->b) + "m";
    line += ForStream(preview_, text);
    line += "\x1b[0m\n";
  } else {
    line = ForStream(preview_, text);
    line += '\n';
  }
  if (std::fwrite(line.data(), 1, line.size(), preview_) != line.size() || std::ferror(preview_) != 0) {
    PreviewFailed(errno);
  }
}

void CliHost::PreviewFailed(int error) {
  // Whoever read the preview has gone; the report and the commit still
  // need the run to finish. Any other failure (a full disk) fails the run
  // before it commits: the lines the user asked for are lost.
  if (error == EPIPE) {
    previewClosed_ = true;
    std::clearerr(preview_);  // nothing more goes there: the end of the command finds nothing amiss
    return;
  }
  throw ErrnoError(error != 0 ? error : EIO, preview_ == stderr ? "the standard error" : "the standard output");
}

void CliHost::FinishPreview() {
  if (previewClosed_) return;
  errno = 0;
  if (std::fflush(preview_) != 0 || std::ferror(preview_) != 0) PreviewFailed(errno);
}

bool CliHost::AllowEmptySnapshot(std::string_view situation) {
  emptySituation_ = situation;
  return allowEmpty_;
}

void CliHost::LetEventsRun() { HandleInterrupt(); }

void CliHost::HandleInterrupt() {
  const RunState state = state_.State();
  if (!Interrupted() || (state != RunState::Going && state != RunState::Tree)) return;
  state_.StopOrEnd();
  EndProgress();
  std::fflush(stdout);
  std::fprintf(stderr, "%.*s\n", static_cast<int>(kCancelledStatus.size()), kCancelledStatus.data());
}

void CliHost::ShowMessage(std::string_view text) {
  if (quiet_ && text == kDamagedSnapshotMessage) return;
  EndProgress();
  std::fflush(stdout);
  PutLine(stderr, text);
}

// On stderr, under --quiet too: a file left out of the snapshot matters.
void CliHost::Warn(std::string_view text) {
  EndProgress();
  std::fflush(stdout);
  PutLine(stderr, text);
}

}  // namespace quarro::cli
