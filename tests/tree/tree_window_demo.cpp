// Opens the tree window on a snapshot, over a stand-in for the main window,
// to look at it (or take its picture):
//   tree_window_demo SNAPSHOT DRIVE_ROOT [--expand]
// The pictures come from the source tree's assets/; --expand opens the heading node
// as a click on its plus sign would. Prints how long the load step took.
#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QTreeView>

#include <cstdio>
#include <string>

#include "platform/posix_file_system.h"
#include "platform/qt_program_launcher.h"
#include "platform/qt_regional_settings.h"
#include "tree/frm_tree.h"

namespace {

using namespace quarro;

class StatusOnStderr final : public TreeReadHost {
 public:
  void SetStatus(std::string_view text) override {
    std::fprintf(stderr, "%.*s\n", static_cast<int>(text.size()), text.data());
  }
  void LetEventsRun() override { QCoreApplication::processEvents(); }
  bool CancelRequested() const override { return false; }
};

class MessagesOnStderr final : public Dialogs {
 public:
  void Message(std::string_view text) override {
    std::fprintf(stderr, "%.*s\n", static_cast<int>(text.size()), text.data());
  }
  Answer AskYesNo(std::string_view text, Answer /*preferred*/) override {
    Message(text);
    return Answer::No;
  }
  std::optional<FileChoice> SaveFile(const FileDialogRequest&) override { return std::nullopt; }
  std::optional<FileChoice> OpenFile(const FileDialogRequest&) override { return std::nullopt; }
};

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc < 3) {
    std::fputs("usage: tree_window_demo SNAPSHOT DRIVE_ROOT [--expand]\n", stderr);
    return 2;
  }
  const bool expand = argc > 3 && std::string(argv[3]) == "--expand";

  QLabel mainWindow("Quarro 95 (stand-in for the main window)");
  mainWindow.setWindowTitle("Quarro 95");
  mainWindow.setGeometry(40, 40, 1000, 720);
  mainWindow.show();

  PosixFileSystem fs;
  QtRegionalSettings regional;
  StatusOnStderr host;
  QtProgramLauncher launcher;
  MessagesOnStderr dialogs;
  FrmTree frm(&mainWindow,
              TreeWindowRequest{std::string(QUARRO_ASSETS_DIR) + "/", argv[1], Drive{'c', "c:", argv[2]},
                                TreeLoadServices{fs, regional, host}},
              launcher, dialogs);
  QElapsedTimer clock;
  clock.start();
  const TreeLoadResult loaded = frm.Load();
  std::fprintf(stderr, "load step: %lld ms\n", static_cast<long long>(clock.elapsed()));
  if (!loaded.failure.empty()) dialogs.Message(loaded.failure);
  if (loaded.end != TreeLoadEnd::Built) return 1;
  if (expand) frm.TreeView1()->setExpanded(frm.NodeIndex(2), true);
  frm.ShowModal();
  return 0;
}
