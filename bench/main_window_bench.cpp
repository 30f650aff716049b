// The main window under load. The preview list with a million change lines:
// lines are appended as a walk appends them and the walk's pauses (every 151
// files) run the window's events, as in a run; then scrolling, and the
// cancel that blanks every line. And whole scan runs through the window,
// beside the same runs with a host that shows nothing, so the cost of the
// window's display is the difference.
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
#include "runs/scan_runs.h"
#include "shell/frm_drive_info.h"
#include "shell/preview_model.h"
#include "tests/support/recording_host.h"
#include "tests/support/temp_tree.h"

namespace {

constexpr int kLines = 1'000'000;

struct Window {
  quarro::PosixFileSystem fs;
  quarro::FixedUsSettings regional;
  quarro::ScriptedDialogs dialogs;
  quarro::RecordingSoundPlayer sound;
  quarro::RecordingHelpViewer help;
  quarro::QtEventPump pump;
  std::unique_ptr<quarro::frmDriveInfo> window;

  explicit Window(std::string home = "/nonexistent-quarro-bench/", std::vector<quarro::Drive> drives = {}) {
    quarro::ShellServices s;
    s.HomePath = std::move(home);
    s.drives = std::move(drives);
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
    state.ResumeTiming();
    w.Fill();
    benchmark::DoNotOptimize(w.window->Preview().PublishedCount());
  }
  state.SetItemsProcessed(state.iterations() * kLines);
}
BENCHMARK(BM_AppendMillionLinesWithPauses)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ScrollMillionLines(benchmark::State& state) {
  Window w;
  w.Fill();
  QScrollBar* bar = w.window->lstPreview->verticalScrollBar();
  int step = 0;
  for (auto _ : state) {
    bar->setValue(bar->maximum() / 97 * (step++ % 97));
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
    QCoreApplication::processEvents();
  }
}
BENCHMARK(BM_CancelBlanksMillionLines)->Unit(benchmark::kMillisecond)->Iterations(3);

// A drive of 2,000 folders in two levels with 20,000 files.
const quarro::test::TempTree& Drive() {
  static const quarro::test::TempTree* tree = [] {
    auto* t = new quarro::test::TempTree;
    for (int a = 0; a < 40; ++a) {
      for (int b = 0; b < 50; ++b) {
        for (int f = 0; f < 10; ++f) {
          t->File("d" + std::to_string(a) + "/s" + std::to_string(b) + "/file" + std::to_string(f) + ".txt",
                  f * 100 + b);
        }
      }
    }
    return t;
  }();
  return *tree;
}

void BM_UpdateRunThroughWindow(benchmark::State& state) {
  quarro::test::TempTree home;
  const std::vector<quarro::Drive> drives{quarro::Drive{'d', "d: [bench]", Drive().Root()}};
  Window w(home.Root() + "/", drives);
  w.window->SelectDrive('d');
  w.window->InitializeNewDrive();
  for (auto _ : state) {
    w.dialogs.saveAnswers.push_back(quarro::FileChoice{home.Path("r.rpt"), "r.rpt"});
    w.window->OkSelBut_Click();
  }
  state.SetItemsProcessed(state.iterations() * 20'000);
}
BENCHMARK(BM_UpdateRunThroughWindow)->Unit(benchmark::kMillisecond);

void BM_UpdateRunWithoutDisplay(benchmark::State& state) {
  quarro::test::TempTree home;
  const quarro::Drive drive{'d', "d: [bench]", Drive().Root()};
  quarro::PosixFileSystem fs;
  quarro::FixedUsSettings regional;
  quarro::OpenFiles files;
  quarro::RunValues values;
  quarro::RunState runState;
  quarro::test::RecordingHost host(runState, files, values);
  quarro::ScanRuns runs(fs, regional, files, values, host, home.Root() + "/");
  const quarro::DriveNames names = quarro::GetDrvName(drive.text, home.Root() + "/");
  runs.InitializeNewDrive(drive, names, quarro::CompareOptions{});
  for (auto _ : state) {
    runs.UpdateInfo(drive, names, quarro::UpdateRequest{home.Path("r.rpt"), 0, false}, quarro::CompareOptions{});
  }
  state.SetItemsProcessed(state.iterations() * 20'000);
}
BENCHMARK(BM_UpdateRunWithoutDisplay)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
