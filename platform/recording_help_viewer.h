// A help viewer for tests: it shows nothing and remembers every request.
#pragma once

#include <string>
#include <vector>

#include "platform/api/help_viewer.h"

namespace quarro {

class RecordingHelpViewer final : public HelpViewer {
 public:
  struct Request {
    std::string helpFile;
    int contextId = 0;  // 0: the contents
    friend bool operator==(const Request&, const Request&) = default;
  };
  void ShowContents(const std::string& helpFile) override { requests.push_back({helpFile, 0}); }
  void ShowTopic(const std::string& helpFile, int contextId) override { requests.push_back({helpFile, contextId}); }
  std::vector<Request> requests;
};

}  // namespace quarro
