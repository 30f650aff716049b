// The tree window frmTree: the space tree of one drive's snapshot in the tree
// view TreeView1 over a FolderTreeModel, with the pictures of the image list
// iml1, and beside it the map of the same snapshot, read once the window is
// up. A click on a folder node remembers the folder; releasing the right
// mouse button anywhere over the tree opens the remembered folder in the
// desktop's file manager. A folder chosen in the tree is outlined in the
// map; a click in the map chooses the node the tree shows for its folder.
#pragma once

#include <QDialog>
#include <QIcon>
#include <QModelIndex>
#include <QString>

#include <memory>
#include <string>

#include "platform/api/dialogs.h"
#include "platform/api/program_launcher.h"
#include "tree/folder_tree_model.h"
#include "tree/map_link.h"
#include "tree/map_view.h"
#include "tree/tree_window.h"

class QCheckBox;
class QKeyEvent;
class QLabel;
class QPushButton;
class QSplitter;
class QTreeView;

namespace quarro {

// The image list's pictures, as files of the program folder.
struct TreePicture {
  NodePicture picture;
  const char* file;
};
inline constexpr TreePicture kTreePictures[kNodePictureCount] = {
    {NodePicture::Instruction, "results3.ico"},  {NodePicture::Heading, "results.ico"},
    {NodePicture::ClosedFolder, "Closedir.bmp"}, {NodePicture::OpenFolder, "Opendir.bmp"},
    {NodePicture::OpenHeading, "results2.ico"},
};
inline constexpr int kTreePictureSize = 24;

class FrmTree final : public QDialog, public TreeWindow {
 public:
  FrmTree(QWidget* owner, TreeWindowRequest request, ProgramLauncher& launcher, Dialogs& dialogs);
  ~FrmTree() override;

  TreeLoadResult Load() override;
  void ShowModal() override;

  QTreeView* TreeView1() const { return tree_; }
  // The tree and the map side by side, where the tree control stands.
  QSplitter* TreeSplit() const { return split_; }
  TreeMapView* Map() const { return map_; }
  // Reads the map anew (after it was stopped); the window does it once it is shown.
  void BuildMap();
  const FolderTreeModel& Model() const { return *model_; }
  // The model index of a node, by the node's number (from 1); invalid when there is none.
  QModelIndex NodeIndex(int number) const { return model_->IndexOf(number); }
  // The picture shown for `picture`; one whose file could not be read is a null icon.
  QIcon Picture(NodePicture picture) const;
  // The folder of the last clicked folder node, or empty.
  const std::string& SelPath() const { return selPath_; }
  // The tooltip of a node: its folder's full path when the node's text is
  // cut short to fit the tree; empty otherwise.
  QString NodeToolTip(const QModelIndex& index) const;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void BuildPanes();
  void LoadPictures();
  void SizeFromOwner();
  void FillTree(FolderTree tree);
  void NodeClick(const QModelIndex& index);
  void MouseUp(Qt::MouseButton button);
  // Opens a folder ("c:\a\") in the file manager; a drive's root is not opened.
  void OpenFolder(const std::string& folder);
  void ShowExpandedNodes();
  void SetLargestFirst(bool largest);
  void MapFolderClicked(const std::string& folder);
  void ShowMapState();
  void ShareSplit();
  // Enter, the Menu key and Shift+F10 open the current node's folder, as
  // clicking it and releasing the right button does.
  bool KeyOpensFolder(const QKeyEvent* key);

  TreeWindowRequest request_;
  ProgramLauncher& launcher_;
  Dialogs& dialogs_;
  QSplitter* split_;
  QCheckBox* largestFirst_;  // chkLargestFirst
  QTreeView* tree_;
  FolderTreeModel* model_;
  QLabel* mapStatus_;     // lblMapStatus
  QCheckBox* mapOnDisk_;  // chkMapOnDisk: the map by the space on the disk
  QPushButton* mapRun_;   // cmdMap: Stop while the map is read, Draw Map after a stop
  TreeMapView* map_;      // picMap
  std::unique_ptr<TreeNodeFinder> finder_;
  bool mapStarted_ = false;
  bool splitMoved_ = false;  // the user moved the bar between the tree and the map
  bool fromMap_ = false;     // the tree's choice follows the map's
  FolderTreeModel::Pictures iml1_;
  std::string selPath_;
};

// Makes the tree windows of the window program, owned by the main window.
class FrmTreeFactory final : public TreeWindowFactory {
 public:
  FrmTreeFactory(QWidget* owner, ProgramLauncher& launcher, Dialogs& dialogs)
      : owner_(owner), launcher_(launcher), dialogs_(dialogs) {}
  std::unique_ptr<TreeWindow> Make(const TreeWindowRequest& request) override {
    return std::make_unique<FrmTree>(owner_, request, launcher_, dialogs_);
  }

 private:
  QWidget* owner_;
  ProgramLauncher& launcher_;
  Dialogs& dialogs_;
};

}  // namespace quarro
