// The preview list of the main window with a million change lines: lines are
// appended as a walk appends them and the walk's pauses (every 151 files)
// run the window's events, as in a run. Reports the time per line and the
// time the view needs to show, blank and clear a million lines.
#include <QApplication>
#include <QListView>
#include <QScrollBar>
#include <benchmark/benchmark.h>

#include "platform/fixed_us_settings.h"
#include "platform/posix_file_system.h"
#include "platform/qt_event_pump.h"
#include "platform/recording_help_viewer.h"
#include "platform/recording_sound_player.h"
#include "platform/scripted_dialogs.h"
#include "shell/frm_drive_info.h"
#include "shell/preview_model.h"

namespace {

constexpr int kLines = 1'000'000;

// The window is declared last and so destroyed first, while the services it was given pointers to
// still exist.
struct Window {
  quarro::PosixFileSystem fs;
  quarro::FixedUsSettings regional;
  quarro::ScriptedDialogs dialogs;
  quarro::RecordingSoundPlayer sound;
  quarro::RecordingHelpViewer help;
  quarro::QtEventPump pump;
  std::unique_ptr<quarro::frmDriveInfo> window;

  Window() {
    quarro::ShellServices s;
    s.HomePath = "/nonexistent-quarro-bench/";
    s.fs = &fs;
    s.regional = &regional;
    s.dialogs = &dialogs;
    s.sound = &sound;
    s.help = &help;
    s.pump = &pump;
    window = std::make_unique<quarro::frmDriveInfo>(std::move(s));
    window->show();
    window->lstPreview->show();
  }

  void Fill() {
    quarro::RunHost& host = window->Host();
    // The first pause follows line index 150 and the last follows 999,921. The 78 lines after that
    // get no pause, so the publish and the events below must come before the fill counts as done.
    for (int i = 0; i < kLines; ++i) {
      host.AddPreviewLine("     Added file" + std::to_string(i) + ".txt (1.5K)", quarro::kColourAdded);
      if (i % 151 == 150) {
        host.ScrollPreviewToLast();
        host.LetEventsRun();
      }
    }
    window->PublishPreview(true);
    QCoreApplication::processEvents();
  }
};

void BM_AppendMillionLinesWithPauses(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    Window w;
    // Building the window is left out of the time; its destruction at the end of the body is in
    // it.
    state.ResumeTiming();
    w.Fill();
    benchmark::DoNotOptimize(w.window->Preview().PublishedCount());
  }
  state.SetItemsProcessed(state.iterations() * kLines);
}
// A fixed count, since each iteration fills a new window with a million lines.
BENCHMARK(BM_AppendMillionLinesWithPauses)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ScrollMillionLines(benchmark::State& state) {
  Window w;
  w.Fill();
  QScrollBar* bar = w.window->lstPreview->verticalScrollBar();
  int step = 0;
  for (auto _ : state) {
    // Steps through 97 evenly spaced places and starts over. Dividing first keeps the value within
    // the bar's range: a maximum of 999,970 gives steps of 10,308 and a last place of 989,568.
    bar->setValue(bar->maximum() / 97 * (step++ % 97));
    // repaint() paints at once; update() would only queue an event, and this loop runs none.
    w.window->lstPreview->viewport()->repaint();
  }
}
BENCHMARK(BM_ScrollMillionLines)->Unit(benchmark::kMillisecond);

void BM_CancelBlanksMillionLines(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    Window w;
    w.Fill();
    state.ResumeTiming();
    w.window->CancelInProgress();
    // Runs the events the cancel leaves queued, so their work is timed with it.
    QCoreApplication::processEvents();
  }
}
BENCHMARK(BM_CancelBlanksMillionLines)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  // Must come before the QApplication, which picks its platform plugin as it is constructed. A
  // value already set in the environment is kept.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
