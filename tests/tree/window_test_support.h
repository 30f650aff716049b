// For the window tests: a home folder holding the tree window's pictures.
#pragma once

#include <deque>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/api/dialogs.h"
#include "platform/recording_program_launcher.h"
#include "platform/scripted_dialogs.h"
#include "tests/support/temp_tree.h"
#include "tree/frm_tree.h"

namespace quarro::test {

// Copies the five pictures of the tree window into `folder`.
void CopyTreePictures(const std::string& folder);

// Loads the window and shows it (not modally) with the heading expanded.
std::unique_ptr<FrmTree> LoadedAndShown(std::unique_ptr<FrmTree> frm);

}  // namespace quarro::test
