// The help viewer: shows the program's help file at its contents or at the
// topic with a context number. How the file finds its topics is the
// viewer's affair; a missing file is reported by the viewer itself.
#pragma once

#include <string>

namespace quarro {

class HelpViewer {
 public:
  virtual ~HelpViewer() = default;
  virtual void ShowContents(const std::string& helpFile) = 0;
  virtual void ShowTopic(const std::string& helpFile, int contextId) = 0;
};

}  // namespace quarro
