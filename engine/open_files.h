// The program-wide table of open files. Files are opened into numbered
// slots, and one call closes every open slot at once: the Exit click does
// that in the middle of a run, so the run must find its files closed.
#pragma once

#include <array>
#include <memory>
#include <string>

#include "engine/text_file.h"

namespace quarro {

enum FileSlot : int {
  kSlotOldSnapshot = 1,   // the old snapshot of an update run
  kSlotTempSnapshot = 3,  // the temporary snapshot
  kSlotReport = 5,        // the report being written
  kSlotPrintReport = 7,   // a report being printed
  kSlotTreeSnapshot = 9,  // the snapshot read for the tree
};

class OpenFiles {
 public:
  static constexpr int kSlots = 16;

  // Creates or empties the file. Throws SystemError.
  TextWriter& OpenForWriting(int slot, const std::string& path);
  // Throws SystemError.
  TextReader& OpenForReading(int slot, const std::string& path);

  // The open file of a slot. Throws SystemError (52, bad file number) when
  // the slot holds no file of that kind, e.g. after the Exit click closed it.
  TextWriter& Writer(int slot);
  TextReader& Reader(int slot);
  bool IsOpen(int slot) const;

  // Closes every open slot, writing out what was buffered; throws the first
  // failure after all of them are closed.
  void CloseAll();
  // The same, for paths that cannot report anything (the Exit click).
  void CloseAllQuietly() noexcept;

 private:
  std::array<std::unique_ptr<TextWriter>, kSlots> writers_;
  std::array<std::unique_ptr<TextReader>, kSlots> readers_;
};

}  // namespace quarro
