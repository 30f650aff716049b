// "Where Did the Space Go?": a window of its own over a drive's history. A
// drive chooser of the drives with history, a period chooser, a small chart of the drive's net change per run, the
// folders sorted by how much they changed, and, for the folder chosen with a
// double-click or Enter, its change lines as the preview shows them. Beside
// the folders, a map of the drive's snapshot coloured by the period's growth.
// The folder opens in the desktop's file manager through the program's opener.
#pragma once

#include <QDialog>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/api/dialogs.h"
#include "platform/api/drive.h"
#include "platform/api/file_system.h"
#include "platform/api/help_viewer.h"
#include "platform/api/program_launcher.h"
#include "platform/api/regional_settings.h"
#include "shell/space_history.h"

class QBarCategoryAxis;
class QBarSet;
class QChart;
class QChartView;
class QCheckBox;
class QComboBox;
class QLabel;
class QListView;
class QPushButton;
class QTabWidget;
class QTreeView;
class QValueAxis;

namespace quarro {

class MapChanges;
class PreviewModel;
class SpaceTreeModel;
class TreeMapView;

inline constexpr const char* kSpaceCaption = "Where Did the Space Go?";
inline constexpr int kSpaceHelpContext = 2;  // F1 in the window

struct SpaceWindowServices {
  std::string homePath;  // the data folder, with its closing separator
  FileSystem* fs = nullptr;
  const RegionalSettings* regional = nullptr;
  Dialogs* dialogs = nullptr;
  ProgramLauncher* launcher = nullptr;
  HelpViewer* help = nullptr;
  std::string helpFile;
  // The drives the program knows, read afresh each time the window shows a
  // drive: those with history are offered in its drive chooser. None: the
  // chooser offers the shown drive alone.
  const std::vector<Drive>* drives = nullptr;
};

class SpaceWindow final : public QDialog {
  Q_OBJECT

 public:
  SpaceWindow(SpaceWindowServices services, Drive drive, QWidget* parent = nullptr);
  ~SpaceWindow() override;

  // Shows this drive's history for the chosen period, read afresh.
  void ShowDrive(Drive drive);
  void SetPeriod(SpacePeriod period);
  SpacePeriod Period() const;
  // "Size on disk": the folders and the chart show the space on the disk.
  void SetOnDisk(bool onDisk);
  bool OnDisk() const;
  const Drive& ShownDrive() const { return drive_; }

  const SpaceTreeModel& Folders() const { return *folders_; }
  const PreviewModel& ChangeLines() const { return *lines_; }
  QChart& Chart() const { return *chart_; }
  // The folder chosen in the tree, as recorded ("c:\usr\"), or empty.
  std::string CurrentFolder() const;

  // The chosen folder's change lines, below the tree.
  void ShowChangesOfCurrent();
  void OpenCurrentFolder();
  // The growth map: the drive's snapshot, coloured by the period's changes.
  TreeMapView& GrowthMap() const { return *map_; }
  void ShowGrowthMap();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildControls();
  // The drives with history in the chooser, the shown one chosen.
  void FillDriveList();
  void ShowChosenDrive();
  void BuildChart();
  void Reload();
  void ShowFigures(SpaceFigures figures);
  void FillChart(const std::vector<RunNet>& runs);
  void ShowFolderMenu(const QPoint& at);
  void UpdateButtons();
  void UpdateGrowthMap();
  void OpenFolder(const std::string& folder);

  SpaceWindowServices services_;
  Drive drive_;
  std::vector<std::string> files_;  // the period's changes files, oldest first

  SpaceTreeModel* folders_;
  PreviewModel* lines_;
  QChart* chart_;
  QBarSet* grewBars_;  // the runs after which the drive held more
  QBarSet* shrankBars_;
  QBarCategoryAxis* runAxis_;
  QValueAxis* netAxis_;
  QComboBox* driveList_;               // SpaceDrive
  QComboBox* periodList_;              // SpacePeriod
  QCheckBox* diskBox_;                 // SpaceOnDisk
  QChartView* chartView_;              // SpaceChart
  QLabel* summary_;                    // SpaceSummary
  QTabWidget* tabs_;                   // SpaceTabs: the folders, the map
  QTreeView* tree_;                    // SpaceTree
  TreeMapView* map_;                   // SpaceMap
  char mapDrive_ = 0;                  // the drive whose snapshot the map shows
  bool mapOnDisk_ = false;             // and whether by the space on the disk
  std::vector<std::string> mapFiles_;  // the changes files its colours come from
  QLabel* linesCaption_;               // SpaceLinesCaption
  QListView* lineList_;                // SpaceLines
  QPushButton* showButton_;            // SpaceShowChanges
  QPushButton* openButton_;            // SpaceOpenFolder
  QPushButton* closeButton_;           // SpaceClose
};

}  // namespace quarro
