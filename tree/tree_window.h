// The tree window as the launch sees it: something that loads a drive's tree
// and is then shown modally. The window program makes them with widgets;
// tests may make their own.
#pragma once

#include <memory>
#include <string>

#include "platform/api/drive.h"
#include "tree/tree_load.h"

namespace quarro {

struct TreeWindowRequest {
  std::string picturePath;  // the folder of the window's pictures, with its closing separator
  std::string treePath;     // the snapshot the tree is built from
  Drive drive;              // the snapshot's drive; its root turns folder paths into the system's
  TreeLoadServices services;
};

class TreeWindow {
 public:
  virtual ~TreeWindow() = default;
  // The load step: pictures, sizes, the totals read and the tree build. A
  // cancel during the read leaves a window that is never to be shown.
  virtual TreeLoadResult Load() = 0;
  // Shows the loaded window modally, maximized, over its owner; returns when
  // the user has closed it.
  virtual void ShowModal() = 0;
};

class TreeWindowFactory {
 public:
  virtual ~TreeWindowFactory() = default;
  virtual std::unique_ptr<TreeWindow> Make(const TreeWindowRequest& request) = 0;
};

}  // namespace quarro
