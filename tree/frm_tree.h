// The tree window frmTree: the space tree of one drive's snapshot in the tree
// control TreeView1, with the pictures of the image list iml1. A click on a
// folder node remembers the folder; releasing the right mouse button anywhere
// over the tree opens the remembered folder in the desktop's file manager.
#pragma once

#include <QDialog>
#include <QIcon>
#include <QMap>
#include <QString>

#include <memory>
#include <string>
#include <vector>

#include "platform/api/dialogs.h"
#include "platform/api/program_launcher.h"
#include "tree/tree_window.h"

class QKeyEvent;
class QTreeWidget;
class QTreeWidgetItem;

namespace quarro {

// The image list's pictures, by key, as files of the program folder.
struct TreePicture {
  const char* key;
  const char* file;
};
inline constexpr TreePicture kTreePictures[] = {
    {"master", "results3.ico"}, {"results", "results.ico"},   {"folder", "Closedir.bmp"},
    {"folder2", "Opendir.bmp"}, {"results2", "results2.ico"},
};
inline constexpr int kTreePictureSize = 24;

class FrmTree final : public QDialog, public TreeWindow {
 public:
  FrmTree(QWidget* owner, TreeWindowRequest request, ProgramLauncher& launcher, Dialogs& dialogs);
  ~FrmTree() override;

  TreeLoadResult Load() override;
  void ShowModal() override;

  QTreeWidget* TreeView1() const { return tree_; }
  // The item of a node, by the node's index (from 1); nullptr when there is none.
  QTreeWidgetItem* NodeItem(int index) const;
  // The picture of a key; a picture whose file could not be read is a null icon.
  QIcon Picture(const QString& key) const { return iml1_.value(key); }
  // The folder of the last clicked folder node, or empty.
  const std::string& SelPath() const { return selPath_; }
  // The tooltip of a node: its folder's full path when the node's text is
  // cut short to fit the tree; empty otherwise.
  QString NodeToolTip(const QTreeWidgetItem* item) const;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void LoadPictures();
  void SizeFromOwner();
  void FillTree(std::vector<TreeNode> nodes);
  void ShowNodePicture(QTreeWidgetItem* item);
  const TreeNode* NodeOf(const QTreeWidgetItem* item) const;
  void NodeClick(QTreeWidgetItem* item);
  void MouseUp(Qt::MouseButton button);
  // Enter, the Menu key and Shift+F10 open the current node's folder, as
  // clicking it and releasing the right button does.
  bool KeyOpensFolder(const QKeyEvent* key);

  TreeWindowRequest request_;
  ProgramLauncher& launcher_;
  Dialogs& dialogs_;
  QTreeWidget* tree_;
  QMap<QString, QIcon> iml1_;
  FolderEntries entries_;
  std::vector<TreeNode> nodes_;
  std::vector<QTreeWidgetItem*> items_;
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
