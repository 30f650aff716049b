/*
 * Keeps the path of the user's file and touches the file only in Open, so making the object and
 * asking for its path leave the file as it was.
 */
#include "runs/changes_output.h"

#include <utility>

namespace quarro {
namespace {

class ChangesFile final : public ChangesOutput {
 public:
  explicit ChangesFile(std::string path) : path_(std::move(path)) {}

  std::string FilePath() const override { return path_; }
  std::unique_ptr<TextWriter> Open(FileSystem& fs) override {
    return std::make_unique<TextWriter>(fs.OpenFile(path_, FileUse::WriteReport), path_);
  }

 private:
  std::string path_;
};

}  // namespace

std::shared_ptr<ChangesOutput> ChangesToFile(std::string path) {
  return std::make_shared<ChangesFile>(std::move(path));
}

}  // namespace quarro
