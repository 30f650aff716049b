#include "tests/tree/window_test_support.h"

#include "tree/frm_tree.h"

namespace quarro::test {

void CopyTreePictures(const std::string& folder) {
  for (const TreePicture& picture : kTreePictures) {
    WriteFileBytes(folder + "/" + picture.file, ReadFileBytes(std::string(QUARRO_ASSETS_DIR) + "/" + picture.file));
  }
}

}  // namespace quarro::test
