// The tree window: its load step, its resize rule, its pictures, and the
// node click and right-button release with a recording launcher.
#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QHelpEvent>
#include <QSplitter>
#include <QTest>
#include <QTimer>
#include <QToolTip>
#include <QTreeView>

#include "platform/fixed_us_settings.h"
#include "platform/posix_file_system.h"
#include "tests/tree/tree_test_support.h"
#include "tests/tree/window_test_support.h"
#include "tree/frm_tree.h"
#include "tree/tree_geometry.h"

namespace quarro::test {
namespace {

class TreeWindow : public ::testing::Test {
 protected:
  TreeWindow() {
    t.Folder("home");
    t.Folder("drive/a");
    CopyTreePictures(home);
    WriteSnapshot(home + "/DdfcXDir.ddf", ExampleSnapshot(), kTime1998);
    owner.resize(900, 700);
  }

  std::unique_ptr<FrmTree> Make() {
    TreeWindowRequest request{home + "/", home + "/DdfcXDir.ddf", Drive{'c', "c: [drive]", t.Path("drive")},
                              TreeLoadServices{fs, regional, host}};
    return std::make_unique<FrmTree>(&owner, std::move(request), launcher, dialogs);
  }
  std::unique_ptr<FrmTree> Shown() { return LoadedAndShown(Make()); }
  static QPoint At(FrmTree& frm, int node) { return frm.TreeView1()->visualRect(frm.NodeIndex(node)).center(); }
  static void Click(FrmTree& frm, Qt::MouseButton button, int node) {
    QTest::mouseClick(frm.TreeView1()->viewport(), button, {}, At(frm, node));
  }
  static void Release(FrmTree& frm, Qt::MouseButton button, int node) {
    QTest::mouseRelease(frm.TreeView1()->viewport(), button, {}, At(frm, node));
  }
  static QIcon Icon(FrmTree& frm, int node) { return frm.NodeIndex(node).data(Qt::DecorationRole).value<QIcon>(); }
  static bool Shows(FrmTree& frm, int node, NodePicture picture) {
    const QIcon expected = frm.Picture(picture);
    return !expected.isNull() && Icon(frm, node).cacheKey() == expected.cacheKey();
  }
  static void SetExpanded(FrmTree& frm, int node, bool expanded) {
    frm.TreeView1()->setExpanded(frm.NodeIndex(node), expanded);
  }

  TempTree t;
  const std::string home = t.Path("home");
  QWidget owner;
  PosixFileSystem fs;
  FixedUsSettings regional;
  WorkState state;
  ScriptedReadHost host{state};
  RecordingLauncher launcher;
  ScriptedDialogs dialogs;
};

TEST_F(TreeWindow, LoadPutsTheNodeListIntoTheTreeControl) {
  auto frm = Make();
  EXPECT_EQ(frm->objectName(), "frmTree");
  EXPECT_EQ(frm->windowTitle(), "Quarro's Directory Space Tree");
  EXPECT_EQ(frm->TreeView1()->objectName(), "TreeView1");
  EXPECT_EQ(frm->TreeView1()->toolTip(), "Right-Click on Any Folder To Explore It's Files");
  EXPECT_FALSE(frm->windowFlags() & Qt::WindowMinimizeButtonHint);

  const TreeLoadResult result = frm->Load();
  ASSERT_EQ(result.end, TreeLoadEnd::Built);
  EXPECT_FALSE(OpenInThisProcess(home + "/DdfcXDir.ddf"));

  struct Row {
    int node, parent;
    const char* text;
    bool expanded;
    NodePicture picture;
  };
  const Row rows[] = {
      {1, 0, " Click the Plus (+) Sign to View Contents, Click (X) to Exit", true, NodePicture::Instruction},
      {2, 1, "Directory Contents as of 1/5/98 3:04:05 PM", false, NodePicture::Heading},
      {3, 2, "    5K, c:\\ (2 Files)", true, NodePicture::OpenFolder},
      {4, 3, "  586K, c:\\a\\ (1 File)", true, NodePicture::OpenFolder},
      {5, 4, "    2K, c:\\a\\x\\ (1 File)", true, NodePicture::ClosedFolder},
      {6, 3, "    4K, c:\\b\\ (2 Files)", true, NodePicture::ClosedFolder},
  };
  QTreeView* tree = frm->TreeView1();
  const FolderTreeModel& model = frm->Model();
  ASSERT_EQ(tree->model(), &model);
  EXPECT_EQ(model.rowCount(), 1);
  for (const Row& r : rows) {
    SCOPED_TRACE(r.node);
    const QModelIndex index = frm->NodeIndex(r.node);
    ASSERT_TRUE(index.isValid());
    EXPECT_EQ(index.data().toString().toStdString(), r.text);
    EXPECT_EQ(index.parent(), frm->NodeIndex(r.parent));
    EXPECT_EQ(model.IsShownExpanded(r.node), r.expanded);
    // The view's own state, where it has one: for the nodes with children.
    if (model.hasChildren(index)) {
      EXPECT_EQ(tree->isExpanded(index), r.expanded);
    }
    EXPECT_TRUE(Shows(*frm, r.node, r.picture));
  }
  // The children in the order of addition.
  EXPECT_EQ(model.index(0, 0, frm->NodeIndex(3)), frm->NodeIndex(4));
  EXPECT_EQ(model.index(1, 0, frm->NodeIndex(3)), frm->NodeIndex(6));
  EXPECT_FALSE(model.index(2, 0, frm->NodeIndex(3)).isValid());
  EXPECT_FALSE(frm->NodeIndex(7).isValid());
  EXPECT_FALSE(frm->NodeIndex(0).isValid());
  EXPECT_EQ(tree->currentIndex(), frm->NodeIndex(1));
  EXPECT_EQ(frm->SelPath(), "");

  // A node's picture follows its expanded state.
  SetExpanded(*frm, 2, true);
  EXPECT_TRUE(Shows(*frm, 2, NodePicture::OpenHeading));
  SetExpanded(*frm, 4, false);
  EXPECT_TRUE(Shows(*frm, 4, NodePicture::ClosedFolder));
  SetExpanded(*frm, 3, false);
  EXPECT_TRUE(Shows(*frm, 3, NodePicture::ClosedFolder));
  SetExpanded(*frm, 2, false);
  EXPECT_TRUE(Shows(*frm, 2, NodePicture::Heading));
}

// A snapshot of another form: the root's records between two folders'. The
// root's node opens a group of its own but gets no children (the group
// after it hangs under c:\a\), and as no group closes it off it keeps the
// open folder, shown while it stands expanded.
TEST_F(TreeWindow, AChildlessNodeShowsThePictureOfItsExpandedState) {
  WriteSnapshot(home + "/DdfcXDir.ddf", {{"c:\\b\\", 1}, {"c:\\", 1}, {"c:\\a\\", 1}}, kTime1998);
  auto frm = Make();
  ASSERT_EQ(frm->Load().end, TreeLoadEnd::Built);
  const FolderTreeModel& model = frm->Model();
  ASSERT_EQ(model.Tree().Count(), 5u);
  EXPECT_EQ(frm->NodeIndex(4).data().toString().toStdString(), "    0K, c:\\ (1 File)");
  EXPECT_EQ(frm->NodeIndex(4).parent(), frm->NodeIndex(2));
  EXPECT_EQ(frm->NodeIndex(5).parent(), frm->NodeIndex(3));  // c:\b\ under c:\a\, not under the root
  EXPECT_EQ(model.rowCount(frm->NodeIndex(4)), 0);
  EXPECT_TRUE(model.IsShownExpanded(4));
  EXPECT_TRUE(Shows(*frm, 4, NodePicture::OpenFolder));
  EXPECT_TRUE(Shows(*frm, 5, NodePicture::ClosedFolder));
}

// The model keeps the rules every Qt view relies on (parents and rows agree,
// no index out of range), through loads one over the other: a group whose
// parent is not its parent's first child, and many groups side by side.
TEST_F(TreeWindow, TheModelKeepsTheRulesOfAnItemModel) {
  auto frm = Make();
  QAbstractItemModelTester tester(frm->TreeView1()->model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
  WriteSnapshot(home + "/DdfcXDir.ddf", {{"c:\\b\\x\\", 1}, {"c:\\b\\", 1}, {"c:\\a\\", 1}, {"c:\\", 1}}, kTime1998);
  ASSERT_EQ(frm->Load().end, TreeLoadEnd::Built);
  EXPECT_EQ(frm->NodeIndex(5).row(), 1);  // c:\b\, the root's second group
  EXPECT_EQ(frm->NodeIndex(6).parent(), frm->NodeIndex(5));
  EXPECT_EQ(frm->NodeIndex(6).parent().row(), 1);

  WriteSnapshot(home + "/DdfcXDir.ddf", ManyRecords(1200, true), kTime1998);
  ASSERT_EQ(frm->Load().end, TreeLoadEnd::Built);
  EXPECT_EQ(frm->Model().rowCount(frm->NodeIndex(2)), 1200);  // a group for each top-level folder
  EXPECT_EQ(frm->NodeIndex(1202).row(), 1199);
}

TEST_F(TreeWindow, MissingOrUnreadablePicturesShowNoIcon) {
  t.Remove("home/results.ico");
  WriteFileBytes(home + "/Closedir.bmp", "not a picture");
  auto frm = Make();
  ASSERT_EQ(frm->Load().end, TreeLoadEnd::Built);
  EXPECT_TRUE(Icon(*frm, 2).isNull());  // results
  EXPECT_TRUE(Icon(*frm, 6).isNull());  // folder
  EXPECT_TRUE(Shows(*frm, 3, NodePicture::OpenFolder));
  EXPECT_TRUE(Shows(*frm, 1, NodePicture::Instruction));
  EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(TreeWindow, LoadSizesTheTreeControlFromTheMainWindow) {
  auto frm = Make();
  frm->Load();
  // 96 dpi: 15 twips to the pixel. The tree with the map beside it stands
  // at 120,180 twips, its size the main window's (900 x 700 pixels) less 540
  // twips across and 720 down.
  EXPECT_EQ(frm->size(), QSize(900, 700));
  EXPECT_EQ(frm->TreeSplit()->geometry(), QRect(8, 12, 864, 652));
  EXPECT_TRUE(frm->TreeSplit()->isAncestorOf(frm->TreeView1()));
  EXPECT_TRUE(frm->TreeSplit()->isAncestorOf(frm->Map()));
}

TEST(TreeResizeRule, InTwips) {
  struct Case {
    TwipSize window, tree, expected;
  };
  const Case cases[] = {
      {{1500, 3000}, {100, 100}, {1000, 2280}},
      {{1080, 1080}, {100, 100}, {100, 100}},  // neither dimension above 1,080 twips: left alone
      {{1081, 1081}, {100, 100}, {581, 361}},
      {{9000, 900}, {100, 100}, {8500, 100}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TreeSizeAfterResize(c.window, c.tree), c.expected) << c.window.width << "x" << c.window.height;
  }
  EXPECT_EQ(TreeSizeAtLoad({1500, 3000}), (TwipSize{960, 2280}));
}

TEST_F(TreeWindow, ResizingFollowsTheRule) {
  auto frm = Shown();
  QWidget* tree = frm->TreeSplit();
  // The rule reads the window's outer size, frame included.
  const QSize frame = frm->frameGeometry().size() - frm->geometry().size();
  auto resizeOuter = [&](int width, int height) { frm->resize(QSize(width, height) - frame); };

  resizeOuter(600, 400);  // 9000 x 6000 twips
  EXPECT_TRUE(QTest::qWaitFor([&] { return tree->size() == QSize(567, 352); }))
      << tree->width() << "x" << tree->height();
  resizeOuter(100, 72);  // 1500 x 1080 twips: the width becomes 1000 twips, the height stays
  EXPECT_TRUE(QTest::qWaitFor([&] { return tree->size() == QSize(67, 352); }))
      << tree->width() << "x" << tree->height();
}

TEST_F(TreeWindow, ShownModallyMaximizedAndSizedByTheRule) {
  auto frm = Make();
  ASSERT_EQ(frm->Load().end, TreeLoadEnd::Built);
  bool modal = false, maximized = false;
  QSize outer, tree;
  QTimer::singleShot(0, frm.get(), [&] {
    modal = QApplication::activeModalWidget() == frm.get();
    maximized = frm->isMaximized();
    outer = frm->frameGeometry().size();
    tree = frm->TreeSplit()->size();
    frm->close();
  });
  frm->ShowModal();
  EXPECT_TRUE(modal);
  EXPECT_TRUE(maximized);
  // Less 500 twips (33 1/3 pixels) across and 720 twips (48 pixels) down.
  EXPECT_EQ(tree, QSize(outer.width() - 33, outer.height() - 48));
}

TEST_F(TreeWindow, RightReleaseOpensTheLastClickedFolder) {
  auto frm = Shown();
  const std::string folderA = t.Path("drive") + "/a";

  Click(*frm, Qt::LeftButton, 2);  // the heading: nothing remembered
  EXPECT_EQ(frm->SelPath(), "");
  Release(*frm, Qt::RightButton, 4);
  EXPECT_TRUE(launcher.opened.empty());

  Click(*frm, Qt::LeftButton, 4);  // c:\a\ .
  EXPECT_EQ(frm->SelPath(), "c:\\a\\");
  Release(*frm, Qt::LeftButton, 6);
  Release(*frm, Qt::MiddleButton, 6);
  EXPECT_TRUE(launcher.opened.empty());
  // The right button acts on the folder last clicked, wherever it is released,
  // and a right click does not change which folder that is.
  Click(*frm, Qt::RightButton, 6);
  EXPECT_EQ(launcher.opened, std::vector<std::string>{folderA});
  EXPECT_EQ(frm->SelPath(), "c:\\a\\");

  Click(*frm, Qt::LeftButton, 3);  // the root's node clears it
  EXPECT_EQ(frm->SelPath(), "");
  Release(*frm, Qt::RightButton, 5);
  EXPECT_EQ(launcher.opened.size(), 1u);

  Click(*frm, Qt::LeftButton, 5);
  Release(*frm, Qt::RightButton, 1);
  EXPECT_EQ(launcher.opened.back(), t.Path("drive") + "/a/x");
  EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(TreeWindow, AFolderThatCannotBeOpenedIsReported) {
  auto frm = Shown();
  launcher.failWith = "The folder /x cannot be found.";
  Click(*frm, Qt::LeftButton, 6);
  Release(*frm, Qt::RightButton, 6);
  EXPECT_EQ(dialogs.messages, std::vector<std::string>{"The folder /x cannot be found."});
}

// The keyboard opens the current folder node as the right button does.
TEST_F(TreeWindow, EnterMenuAndShiftF10OpenTheCurrentFolder) {
  auto frm = Shown();
  QTreeView* tree = frm->TreeView1();
  tree->setFocus();
  struct Case {
    int node;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    std::string opened;  // empty: nothing
  };
  const std::vector<Case> cases{
      {4, Qt::Key_Return, {}, t.Path("drive") + "/a"},
      {5, Qt::Key_Enter, Qt::KeypadModifier, t.Path("drive") + "/a/x"},
      {6, Qt::Key_Menu, {}, t.Path("drive") + "/b"},
      {4, Qt::Key_F10, Qt::ShiftModifier, t.Path("drive") + "/a"},
      {4, Qt::Key_F10, {}, ""},     // F10 alone is no such key
      {2, Qt::Key_Return, {}, ""},  // the heading is no folder
      {3, Qt::Key_Menu, {}, ""},    // nor is the drive's root
  };
  for (const Case& c : cases) {
    launcher.opened.clear();
    tree->setCurrentIndex(frm->NodeIndex(c.node));
    QTest::keyClick(tree, c.key, c.modifiers);
    EXPECT_EQ(launcher.opened, c.opened.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.opened})
        << "node " << c.node << ", key " << c.key;
  }
  EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(TreeWindow, ACutNodeTextHasTheFullPathAsItsTooltip) {
  auto frm = Shown();
  const QModelIndex ax = frm->NodeIndex(5);  // c:\a\x\ .
  frm->resize(900, 500);
  EXPECT_EQ(frm->NodeToolTip(ax), "");
  frm->resize(180, 500);
  EXPECT_EQ(frm->NodeToolTip(ax), "c:\\a\\x\\");
  EXPECT_EQ(frm->NodeToolTip(frm->NodeIndex(2)), "");  // the heading names no folder

  QHelpEvent help(QEvent::ToolTip, At(*frm, 5), frm->TreeView1()->viewport()->mapToGlobal(At(*frm, 5)));
  QApplication::sendEvent(frm->TreeView1()->viewport(), &help);
  EXPECT_EQ(QToolTip::text(), "c:\\a\\x\\");
}

TEST_F(TreeWindow, DigitsAndTheBlankAreEquallyWideInTheTreesFont) {
  auto frm = Make();
  const QFontMetrics metrics(frm->TreeView1()->font());
  for (const char c : std::string("0123456789,K")) {
    EXPECT_EQ(metrics.horizontalAdvance(QLatin1Char(c)), metrics.horizontalAdvance(QLatin1Char(' '))) << c;
  }
}

}  // namespace
}  // namespace quarro::test
