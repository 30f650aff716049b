/*
 * Turns SIGTERM and SIGHUP into a plain call on the Qt event loop. The signal handler only writes
 * a byte to a pipe; a socket notifier sees it and runs Drain, which calls onQuit_ outside signal
 * context. CloseFromTheTop closes a window together with the modal windows above it. On Windows
 * the class just stores its callback.
 */
#include "shell/quit_signals.h"

#include <QApplication>
#include <QSocketNotifier>
#include <QTimer>
#include <QWidget>

#include <utility>

#if !defined(_WIN32)
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#endif

namespace quarro {

// Closes one modal window per pass and looks again 50 ms later, until none but the window itself
// is left. The timer is tied to the window, so it lapses if the window is destroyed meanwhile.
void CloseFromTheTop(QWidget& window) {
  QWidget* over = QApplication::activeModalWidget();
  if (over == nullptr || over == &window) {
    window.close();
    return;
  }
  over->close();
  // Once its loop has ended (a window that first winds work down takes a while).
  QTimer::singleShot(50, &window, [&window] { CloseFromTheTop(window); });
}

#if !defined(_WIN32)
namespace {

// Global because a signal handler gets no object to work with; hence only one QuitSignals may
// exist at a time.
int g_pipe[2] = {-1, -1};  // read end, write end

extern "C" void OnQuitSignal(int) {
  // The interrupted code may be about to read errno, which write can change.
  const int saved = errno;
  const char byte = 1;
  [[maybe_unused]] const ssize_t n = ::write(g_pipe[1], &byte, 1);  // a full pipe has a quit pending already
  errno = saved;
}

constexpr int kQuitSignals[] = {SIGTERM, SIGHUP};

}  // namespace

QuitSignals::QuitSignals(std::function<void()> onQuit, QObject* parent) : QObject(parent), onQuit_(std::move(onQuit)) {
  // Non-blocking at both ends: the handler cannot hang on a full pipe, and the read loop in Drain
  // ends once the pipe is empty.
  if (::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0) return;  // then the signals keep their default
  notifier_ = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, this);
  connect(notifier_, &QSocketNotifier::activated, this, &QuitSignals::Drain);
  struct sigaction action {};
  action.sa_handler = OnQuitSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  // Installed last, so the handler finds the pipe and the notifier ready.
  for (const int signal : kQuitSignals) ::sigaction(signal, &action, nullptr);
}

QuitSignals::~QuitSignals() {
  if (notifier_ == nullptr) return;
  // The default handling comes back before the pipe is closed, so no later signal writes to a
  // closed descriptor.
  for (const int signal : kQuitSignals) ::signal(signal, SIG_DFL);
  ::close(g_pipe[0]);
  ::close(g_pipe[1]);
  g_pipe[0] = g_pipe[1] = -1;
}

void QuitSignals::Drain() {
  char bytes[64];
  // Signals that pile up before the loop wakes lead to a single call.
  bool quit = false;
  while (::read(g_pipe[0], bytes, sizeof bytes) > 0) quit = true;
  if (quit && onQuit_) onQuit_();
}

#else

QuitSignals::QuitSignals(std::function<void()> onQuit, QObject* parent) : QObject(parent), onQuit_(std::move(onQuit)) {}
QuitSignals::~QuitSignals() = default;
void QuitSignals::Drain() {}

#endif

}  // namespace quarro
