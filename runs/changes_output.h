// Where an update run's changes go as data besides the data folder's own
// copies: a file the user named, or a stream a front end holds (the
// terminal's standard output). The front end makes it and hands it to the
// run; the run checks it with its other outputs before it opens any, and
// opens it with them once it holds the data folder, so that a run refused
// before (another run holds the folder, a bad report) leaves the user's file
// as it was.
#pragma once

#include <memory>
#include <string>

#include "engine/text_file.h"
#include "platform/api/file_system.h"

namespace quarro {

class ChangesOutput {
 public:
  virtual ~ChangesOutput() = default;

  // The file the changes go to, for the checks every output passes (never
  // one of the program's own files, never the report too); empty for a
  // stream that is no file the user named.
  virtual std::string FilePath() const = 0;
  // Opens the writer the changes go to. Throws SystemError.
  virtual std::unique_ptr<TextWriter> Open(FileSystem& fs) = 0;
};

// The changes to the file at `path`, created or emptied as a report is, through
// the run's file system.
std::shared_ptr<ChangesOutput> ChangesToFile(std::string path);

}  // namespace quarro
