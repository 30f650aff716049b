// The launch of the tree from the main window, with real tree windows
// (offscreen) and a main window that records what it is asked to show.
#include <gtest/gtest.h>

#include <QTimer>
#include <QTreeView>
#include <QWidget>

#include <functional>

#include "platform/api/error.h"
#include "platform/fixed_us_settings.h"
#include "platform/posix_file_system.h"
#include "runs/scan_run.h"
#include "tests/support/forwarding_file_system.h"
#include "tests/support/recording_host.h"
#include "tests/tree/tree_test_support.h"
#include "tests/tree/window_test_support.h"
#include "tree/frm_tree.h"
#include "tree/tree_launch.h"

namespace quarro::test {
namespace {

constexpr const char* kCancelledStatus = "Operation Canceled at User Request";

// The main window's side: every visible step as one line of a log. At the
// chosen pause the Exit button is clicked, and its handler does what the
// main window does in the tree state.
class RecordingMainWindow final : public TreeLaunchHost {
 public:
  explicit RecordingMainWindow(WorkState& state) : state_(state) {}

  void SetStatus(std::string_view text) override { Log("status:" + std::string(text)); }
  // The pause is counted before it is compared, so cancelAtPause = 1 acts on the first pause, and
  // the default 0 matches none because pauses is already 1 by then.
  void LetEventsRun() override {
    if (++pauses != cancelAtPause) return;
    // StopOrEnd decides from the shared state what the click means. With any other answer no
    // CancelTree line is logged, so a launch that pauses in the wrong state fails the log
    // comparison.
    if (state_.StopOrEnd() != QuitAction::CancelTree) return;
    Log("CancelTree");
    SetStatus(kCancelledStatus);
    SetPreviewVisible(true);
  }
  void PlayCue(std::string_view wav) override { Log("cue:" + std::string(wav)); }
  void SetTreePanelVisible(bool v) override { Log("panel:" + On(v)); }
  void SetPreviewVisible(bool v) override { Log("preview:" + On(v)); }
  void SetPanelBlockedEnabled(bool v) override { Log("updateOptionsPrint:" + On(v)); }
  void EnableControls() override { Log("EnableControls"); }
  void DisableControls() override { Log("DisableControls"); }
  void SetClockVisible(bool v) override { Log("clock:" + On(v)); }
  void SetActionLabelVisible(bool v) override { Log("label:" + On(v)); }
  void SetClockTimer(bool on) override { Log("timer:" + On(on)); }
  void SetBusyLook(bool busy) override { Log("quitBusy:" + On(busy)); }
  void SetWaitPointer(bool wait) override { Log("wait:" + On(wait)); }
  void SetTreeDriveToScanDrive() override { Log("drvTree=Drive1"); }
  void SetScanDrive(const Drive& drive) override { Log("Drive1=" + drive.text); }
  // Logged before initialize runs, so the line is there even when initialize throws; the exception
  // goes on to the launch.
  void InitializeNewDrive(const Drive& drive) override {
    Log("InitializeNewDrive " + drive.text);
    initialize(drive);
  }

  std::function<void(const Drive&)> initialize = [](const Drive&) {};
  int cancelAtPause = 0;
  int pauses = 0;
  std::vector<std::string> log;

 private:
  static std::string On(bool v) { return v ? "1" : "0"; }
  void Log(std::string line) { log.push_back(std::move(line)); }
  WorkState& state_;
};

// Real tree windows that the user closes as soon as they are shown.
class ClosingWindows final : public TreeWindowFactory {
 public:
  explicit ClosingWindows(TreeWindowFactory& inner) : inner_(inner) {}
  std::unique_ptr<TreeWindow> Make(const TreeWindowRequest& request) override {
    // Thrown before the count and before the inner factory is asked, so made stays 0 and no window
    // exists.
    if (failure) throw *failure;
    ++made;
    // The wrapper keeps a reference to this factory for its counts and whileShown, so the factory
    // must outlive the windows it makes.
    return std::make_unique<Closing>(inner_.Make(request), *this);
  }

  std::optional<SystemError> failure;
  // Runs inside the modal loop, the one moment when a test can look at the open window and at the
  // state that goes with it.
  std::function<void(FrmTree&)> whileShown = [](FrmTree&) {};
  int made = 0, loaded = 0, shown = 0;

 private:
  class Closing final : public TreeWindow {
   public:
    Closing(std::unique_ptr<TreeWindow> inner, ClosingWindows& owner) : inner_(std::move(inner)), owner_(owner) {}
    TreeLoadResult Load() override {
      ++owner_.loaded;
      return inner_->Load();
    }
    void ShowModal() override {
      ++owner_.shown;
      auto* frm = dynamic_cast<FrmTree*>(inner_.get());
      // Armed before ShowModal, because it is that call's event loop that fires the timer. With
      // frm as the context object, the callback is dropped if the window is destroyed first.
      QTimer::singleShot(0, frm, [this, frm] {
        owner_.whileShown(*frm);
        frm->close();
      });
      inner_->ShowModal();
    }

   private:
    std::unique_ptr<TreeWindow> inner_;
    ClosingWindows& owner_;
  };
  TreeWindowFactory& inner_;
};

// A file system whose first modified-time read fails for another reason than absence.
class FirstStatFails final : public ForwardingFileSystem {
 public:
  FirstStatFails() : ForwardingFileSystem(real) {}
  std::optional<std::int64_t> ModifiedTime(const std::string& native) override {
    // Calls are counted over all paths, so whichever file is asked about first takes the failure.
    if (calls++ == 0) throw SystemError(std::errc::permission_denied, "Permission denied");
    return real.ModifiedTime(native);
  }
  PosixFileSystem real;
  int calls = 0;
};

// The steps that prepare the main window for a load, in their exact order. They appear in full
// even when no window can be made.
const std::vector<std::string> kBusy = {
    "status:Building Directory Tree", "clock:1", "panel:0", "label:0", "timer:1", "DisableControls", "quitBusy:1"};
// The way back, the same after a shown tree, a cancel and a failure. The status text is one blank,
// not an empty string.
const std::vector<std::string> kIdle = {"quitBusy:0", "status: ", "EnableControls", "preview:1", "clock:0", "timer:0"};

std::vector<std::string> Joined(std::initializer_list<std::vector<std::string>> parts) {
  std::vector<std::string> all;
  for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

class TreeLaunchTest : public ::testing::Test {
 protected:
  TreeLaunchTest() {
    t.Folder("home");
    // The pictures are in a folder of their own, as in an installed copy.
    t.Folder("files");
    CopyTreePictures(t.Path("files"));
    t.File("drive/a/one.txt", 3000);
    t.File("drive/b/two.txt", 5000);
  }
  TreeLaunch Launch(FileSystem& fileSystem) {
    return TreeLaunch(TreeLaunchServices{state, fileSystem, regional, dialogs, home, pictures}, mainWindow, windows,
                      names);
  }
  TreeLaunch Launch() { return Launch(fs); }
  // home already ends in a slash. The name must be the one the launch derives from the drive text:
  // for "c: [drive]" the tag is "cX", which gives Ddf + cX + Dir.ddf.
  std::string Snapshot() const { return home + "DdfcXDir.ddf"; }

  // The order of these members matters: the paths come from t, mainWindow takes state, frmTrees
  // takes launcher and dialogs, and windows wraps frmTrees. Destruction runs backwards, so the
  // temporary folder goes last.
  TempTree t;
  const std::string home = t.Path("home/");
  const std::string pictures = t.Path("files/");
  const Drive drive{'c', "c: [drive]", t.Path("drive")};
  QWidget owner;
  WorkState state;
  PosixFileSystem fs;
  FixedUsSettings regional;
  ScriptedDialogs dialogs;
  RecordingLauncher launcher;
  RecordingMainWindow mainWindow{state};
  FrmTreeFactory frmTrees{&owner, launcher, dialogs};
  ClosingWindows windows{frmTrees};
  DriveNames names;
};

TEST_F(TreeLaunchTest, MenuCommandShowsTheDrivePanel) {
  Launch().ShowDrivePanel();
  EXPECT_EQ(mainWindow.log, (std::vector<std::string>{"panel:1", "updateOptionsPrint:0", "preview:0"}));
  EXPECT_EQ(state.State(), RunState::Start);  // still idle: a click on Exit ends the program
}

TEST_F(TreeLaunchTest, NevermindLeavesThePanel) {
  Launch().Nevermind();
  EXPECT_EQ(mainWindow.log,
            (std::vector<std::string>{"drvTree=Drive1", "preview:1", "panel:0", "cue:cxl.wav", "EnableControls"}));
}

TEST_F(TreeLaunchTest, ClosedNormallyTheMainWindowIsIdleAgain) {
  WriteSnapshot(Snapshot(), ExampleSnapshot(), kTime1998);
  RunState stateWhileShown = RunState::Start;
  int nodesWhileShown = 0;
  windows.whileShown = [&](FrmTree& frm) {
    stateWhileShown = state.State();
    // Node numbers start at 1 and node 2 is the date heading, so this counts the folder nodes
    // directly below the heading.
    nodesWhileShown = frm.Model().rowCount(frm.NodeIndex(2));
  };
  TreeLaunch launch = Launch();
  EXPECT_EQ(launch.Continue(drive), TreeLaunchEnd::Shown);

  // The example is too short to reach a pause, so the load adds no progress line, just the
  // formatting status.
  EXPECT_EQ(mainWindow.log, Joined({kBusy, {"status:Formatting"}, kIdle}));
  EXPECT_EQ(windows.shown, 1);
  EXPECT_EQ(stateWhileShown, RunState::Tree);
  EXPECT_EQ(nodesWhileShown, 1);  // the root's node under the heading
  // After a launch the state rests at TreeIdle, not at the Start it began with.
  EXPECT_EQ(state.State(), RunState::TreeIdle);
  EXPECT_EQ(launch.TreePath(), Snapshot());
  // The launch fills in the DriveNames object it was given, so the caller sees the names of the
  // chosen drive afterwards.
  EXPECT_EQ(names.driveTag, "cX");
  EXPECT_TRUE(dialogs.messages.empty());
  EXPECT_FALSE(OpenInThisProcess(Snapshot()));
}

TEST_F(TreeLaunchTest, NoSnapshotAnsweredNoStaysOnThePanel) {
  dialogs.yesNoAnswers = {Answer::No};
  EXPECT_EQ(Launch().Continue(drive), TreeLaunchEnd::Declined);
  EXPECT_EQ(dialogs.questions,
            std::vector<std::string>{"Quarro Has No Data File for c: [drive] yet. Create New Data File Now?"});
  EXPECT_TRUE(mainWindow.log.empty());
  EXPECT_EQ(windows.made, 0);
  EXPECT_EQ(state.State(), RunState::Start);
  // An empty result means that the file does not exist: declining must not leave a new snapshot
  // behind.
  EXPECT_FALSE(fs.ModifiedTime(Snapshot()).has_value());
}

TEST_F(TreeLaunchTest, NoSnapshotAnsweredYesRunsTheInitializeRunThenShowsItsTree) {
  dialogs.yesNoAnswers = {Answer::Yes};
  // The scan gets a state and host of its own, so it neither moves the launch's state nor adds
  // lines to the main window's log.
  WorkState runState;
  RecordingHost runHost(runState);
  mainWindow.initialize = [&](const Drive& d) {
    ScanRequest request;
    request.drive = d;
    // Derived from the same drive text and home as in the launch, so the scan writes the very file
    // that the launch then loads.
    request.names = DriveNamesOf(d.text, home);
    ScanRun(RunServices{fs, regional, runHost, runState.Token(), home}, request).Execute();
  };
  std::vector<std::string> folderTexts;
  windows.whileShown = [&](FrmTree& frm) {
    // Starts after the two fixed nodes, the instruction and the heading, and ends at the first
    // number that has no node.
    for (int n = 3; frm.NodeIndex(n).isValid(); ++n)
      folderTexts.push_back(frm.NodeIndex(n).data().toString().toStdString());
  };

  EXPECT_EQ(Launch().Continue(drive), TreeLaunchEnd::Shown);
  EXPECT_EQ(mainWindow.log, Joined({{"wait:1", "Drive1=c: [drive]", "InitializeNewDrive c: [drive]", "wait:0"},
                                    kBusy,
                                    {"status:Formatting"},
                                    kIdle}));
  EXPECT_EQ(folderTexts, (std::vector<std::string>{"    3K, c:\\a\\ (1 File)", "    5K, c:\\b\\ (1 File)"}));
  EXPECT_EQ(state.State(), RunState::TreeIdle);
}

TEST_F(TreeLaunchTest, FailedInitializeRunIsReportedAndTheLaunchEnds) {
  dialogs.yesNoAnswers = {Answer::Yes};
  mainWindow.initialize = [](const Drive&) { throw SystemError(std::errc::io_error, "Disk not ready"); };
  EXPECT_EQ(Launch().Continue(drive), TreeLaunchEnd::NotCreated);
  // The number in front is the error code: io_error is EIO, which is 5.
  EXPECT_EQ(dialogs.messages, std::vector<std::string>{"5 : Disk not ready"});
  // The wait pointer must be taken back although the run threw, and none of the busy steps may
  // have begun.
  EXPECT_EQ(mainWindow.log,
            (std::vector<std::string>{"wait:1", "Drive1=c: [drive]", "InitializeNewDrive c: [drive]", "wait:0"}));
  EXPECT_EQ(windows.made, 0);
  EXPECT_EQ(state.State(), RunState::Start);
}

TEST_F(TreeLaunchTest, ExitClickDuringTheTotalsReadCancelsWithoutAWindow) {
  // 1200 records are enough to reach the first pause, which comes at 500 files.
  WriteSnapshot(Snapshot(), ManyRecords(1200, true), kTime1998);
  mainWindow.cancelAtPause = 1;
  EXPECT_EQ(Launch().Continue(drive), TreeLaunchEnd::Cancelled);

  EXPECT_EQ(windows.loaded, 1);
  EXPECT_EQ(windows.shown, 0);
  // The cancel lines precede the 500 files status because events run before that status is set.
  // preview:1 comes twice, from the Exit handler and from the return to idle, and no formatting
  // status appears since nothing is built.
  EXPECT_EQ(mainWindow.log, Joined({kBusy,
                                    {"CancelTree", std::string("status:") + kCancelledStatus, "preview:1",
                                     "status:Building Tree: 500 Files So Far"},
                                    kIdle}));
  EXPECT_EQ(state.State(), RunState::TreeIdle);
  EXPECT_TRUE(dialogs.messages.empty());
  EXPECT_FALSE(OpenInThisProcess(Snapshot()));
}

TEST_F(TreeLaunchTest, DamagedSnapshotIsReportedOnceAndItsTreeShown) {
  WriteSnapshotBytes(Snapshot(), SnapshotText({{"c:\\b\\", 1}, {"c:\\a\\", 1}}) + "oops\r\n", kTime1998);
  // Starts at -1 so that a window that was never shown differs from a tree without folders.
  int folderNodes = -1;
  windows.whileShown = [&](FrmTree& frm) { folderNodes = frm.Model().rowCount(frm.NodeIndex(2)); };
  EXPECT_EQ(Launch().Continue(drive), TreeLaunchEnd::Shown);
  EXPECT_EQ(dialogs.messages, std::vector<std::string>{"Record 3 of " + Snapshot() +
                                                       " is damaged; the tree shows the folders before it."});
  EXPECT_EQ(folderNodes, 2);  // c:\b\ and c:\a\, whose group was being counted
  EXPECT_EQ(state.State(), RunState::TreeIdle);
}

TEST_F(TreeLaunchTest, UnreadableSnapshotTimeIsReportedAndTheSnapshotTakenAsThere) {
  WriteSnapshot(Snapshot(), ExampleSnapshot(), kTime1998);
  FirstStatFails failing;
  // The first time read is the look-up of the snapshot. Its failure does not prove the file
  // absent, so the launch reports it and goes on to load instead of offering to create a file.
  EXPECT_EQ(Launch(failing).Continue(drive), TreeLaunchEnd::Shown);
  EXPECT_EQ(dialogs.messages, std::vector<std::string>{"error Permission deniedCalled From DriveNamesOf"});
  EXPECT_TRUE(dialogs.questions.empty());
}

TEST_F(TreeLaunchTest, WindowFailureIsShownOnceAndTheMainWindowComesBack) {
  WriteSnapshot(Snapshot(), ExampleSnapshot(), kTime1998);
  windows.failure = SystemError(std::errc::not_enough_memory, "Out of memory");
  EXPECT_EQ(Launch().Continue(drive), TreeLaunchEnd::NotShown);
  EXPECT_EQ(dialogs.messages, std::vector<std::string>{"Out of memory"});
  // No formatting status lies between the two blocks, because the window failed before it could
  // load.
  EXPECT_EQ(mainWindow.log, Joined({kBusy, kIdle}));
  EXPECT_EQ(state.State(), RunState::TreeIdle);
}

TEST_F(TreeLaunchTest, SnapshotGoneBeforeTheLoadIsReportedOnce) {
  WriteSnapshot(Snapshot(), ExampleSnapshot(), kTime1998);
  // The snapshot vanishes between the look-up and the load.
  class Vanishing final : public TreeWindowFactory {
   public:
    Vanishing(TreeWindowFactory& inner, std::string path) : inner_(inner), path_(std::move(path)) {}
    std::unique_ptr<TreeWindow> Make(const TreeWindowRequest& r) override {
      // Removed after the look-up has found the file but before the real window is made, so the
      // failure can come from the load alone.
      std::remove(path_.c_str());
      return inner_.Make(r);
    }
    TreeWindowFactory& inner_;
    std::string path_;
  } vanishing(windows, Snapshot());
  // Built by hand because Launch() is tied to windows. Vanishing wraps windows, so its counts
  // still hold.
  TreeLaunch gone(TreeLaunchServices{state, fs, regional, dialogs, home, pictures}, mainWindow, vanishing, names);
  EXPECT_EQ(gone.Continue(drive), TreeLaunchEnd::NotShown);
  EXPECT_EQ(dialogs.messages, std::vector<std::string>{"No such file or directory: " + Snapshot()});
  EXPECT_EQ(windows.shown, 0);
  EXPECT_EQ(state.State(), RunState::TreeIdle);
}

}  // namespace
}  // namespace quarro::test
