/*
 * Copies picture files from the assets folder into a test's own folder, and brings a window to a
 * loaded, exposed state.
 */
#include "tests/tree/window_test_support.h"

#include <gtest/gtest.h>

#include <QTest>
#include <QTreeView>

namespace quarro::test {

void CopyTreePictures(const std::string& folder) {
  for (const TreePicture& picture : kTreePictures) {
    WriteFileBytes(folder + "/" + picture.file, ReadFileBytes(std::string(QUARRO_ASSETS_DIR) + "/" + picture.file));
  }
}

std::unique_ptr<FrmTree> LoadedAndShown(std::unique_ptr<FrmTree> frm) {
  EXPECT_EQ(frm->Load().end, TreeLoadEnd::Built);
  frm->show();
  EXPECT_TRUE(QTest::qWaitForWindowExposed(frm.get()));
  // Node 2 has an index only after Load has filled the model.
  frm->TreeView1()->setExpanded(frm->NodeIndex(2), true);
  return frm;
}

}  // namespace quarro::test
