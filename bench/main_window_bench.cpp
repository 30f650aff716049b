// The main window under load. The preview list with a million change lines:
// lines are appended as a walk appends them and the walk's pauses (every 151
// files) run the window's events, as in a run; then scrolling, and the
// cancel that blanks every line. And whole scan runs through the window,
// beside the same runs with a host that shows nothing, so the cost of the
// window's display is the difference.
#include <benchmark/benchmark.h>
#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QListView>
#include <QScrollBar>

#include <chrono>
#include <functional>

#include "platform/fixed_us_settings.h"
#include "platform/posix_file_system.h"
#include "platform/recording_help_viewer.h"
#include "platform/recording_sound_player.h"
#include "platform/scripted_dialogs.h"
#include "runs/scan_run.h"
#include "shell/frm_drive_info.h"
#include "shell/preview_model.h"
#include "shell/services.h"
#include "tests/support/recording_host.h"
#include "tests/support/temp_tree.h"

namespace {

constexpr int kLines = 1'000'000;

// The window's events run at each pause, as the program's pump runs them; a
// step may be set to run once at the next pause, inside the run.
class BenchPump final : public quarro::EventPump {
 public:
  void LetEventsRun() override {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    if (atNextPause) {
      const std::function<void()> step = std::move(atNextPause);
      atNextPause = nullptr;
      step();
    }
  }
  std::function<void()> atNextPause;
};

struct Window {
  quarro::PosixFileSystem fs;
  quarro::FixedUsSettings regional;
  quarro::ScriptedDialogs dialogs;
  quarro::RecordingSoundPlayer sound;
  quarro::RecordingHelpViewer help;
  BenchPump pump;
  std::unique_ptr<quarro::ServiceSet> services;
  std::unique_ptr<quarro::frmDriveInfo> window;

  explicit Window(std::string home = "/nonexistent-quarro-bench/", std::vector<quarro::Drive> drives = {}) {
    quarro::ServiceOverrides doubles;
    doubles.fs = &fs;
    doubles.regional = &regional;
    doubles.dialogs = &dialogs;
    doubles.sound = &sound;
    doubles.help = &help;
    doubles.pump = &pump;
    doubles.drives = std::move(drives);
    doubles.endProgram = [] {};
    doubles.windowPlaceFile = "/nonexistent-quarro-bench/window-place.ini";
    services = quarro::MakeServices(std::move(home), std::move(doubles));
    window = std::make_unique<quarro::frmDriveInfo>(services->View());
    window->show();
    window->Host().ShowPreview();
  }

  template <typename T>
  T& Child(const char* name) const {
    return *window->findChild<T*>(QString::fromLatin1(name));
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
    host.ShowPreview();  // every line is shown now
    QCoreApplication::processEvents();
  }

  quarro::PreviewModel& Preview() const {
    return *qobject_cast<quarro::PreviewModel*>(Child<QListView>("lstPreview").model());
  }

  // Find Changes on drive d: as the drive panel's Continue starts it.
  void ScanDriveD() {
    QComboBox& drives = Child<QComboBox>("Drive1");
    drives.setCurrentIndex(drives.findData(QChar('d')));
    Child<QAbstractButton>("OkSelBut").click();
  }
};

void BM_AppendMillionLinesWithPauses(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    Window w;
    state.ResumeTiming();
    w.Fill();
    benchmark::DoNotOptimize(w.Preview().PublishedCount());
  }
  state.SetItemsProcessed(state.iterations() * kLines);
}
BENCHMARK(BM_AppendMillionLinesWithPauses)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ScrollMillionLines(benchmark::State& state) {
  Window w;
  w.Fill();
  QListView& list = w.Child<QListView>("lstPreview");
  QScrollBar* bar = list.verticalScrollBar();
  int step = 0;
  for (auto _ : state) {
    bar->setValue(bar->maximum() / 97 * (step++ % 97));
    list.viewport()->repaint();
  }
}
BENCHMARK(BM_ScrollMillionLines)->Unit(benchmark::kMillisecond);

// The Exit click during a run whose preview holds a million lines: the lines
// stay, blank. Only the click and the events it leaves are timed.
void BM_CancelBlanksMillionLines(benchmark::State& state) {
  for (auto _ : state) {
    quarro::test::TempTree home;
    quarro::test::TempTree drive;
    drive.File("a.txt", 1);
    Window w(home.Root() + "/", {quarro::Drive{'d', "d: [bench]", drive.Root()}});
    double seconds = 0;
    w.pump.atNextPause = [&] {
      w.Fill();
      const auto start = std::chrono::steady_clock::now();
      w.Child<QAbstractButton>("QuitBut").click();
      QCoreApplication::processEvents();
      seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    w.dialogs.yesNoAnswers.push_back(quarro::Answer::Yes);  // no snapshot yet: an initialize run
    w.ScanDriveD();
    state.SetIterationTime(seconds);
  }
}
BENCHMARK(BM_CancelBlanksMillionLines)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();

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
  w.dialogs.yesNoAnswers.push_back(quarro::Answer::Yes);  // the first run makes the snapshot
  w.ScanDriveD();
  for (auto _ : state) {
    w.dialogs.saveAnswers.push_back(quarro::FileChoice{home.Path("r.rpt"), "r.rpt"});
    w.ScanDriveD();
  }
  state.SetItemsProcessed(state.iterations() * 20'000);
}
BENCHMARK(BM_UpdateRunThroughWindow)->Unit(benchmark::kMillisecond);

void BM_UpdateRunWithoutDisplay(benchmark::State& state) {
  quarro::test::TempTree home;
  const quarro::Drive drive{'d', "d: [bench]", Drive().Root()};
  quarro::PosixFileSystem fs;
  quarro::FixedUsSettings regional;
  quarro::WorkState exitState;
  quarro::test::RecordingHost host(exitState);
  const quarro::RunServices services{fs, regional, host, exitState.Token(), home.Root() + "/"};
  quarro::ScanRequest request;
  request.drive = drive;
  request.names = quarro::DriveNamesOf(drive.text, home.Root() + "/");
  request.kind = quarro::RunKind::Initialize;
  quarro::ScanRun(services, request).Execute();
  request.kind = quarro::RunKind::Update;
  request.reportPath = home.Path("r.rpt");
  for (auto _ : state) {
    quarro::ScanRun(services, request).Execute();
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
