/*
 * Holds writers and readers in two arrays that share one slot number, so a slot has at most one
 * open file, of either kind. A run opens a slot and can fetch the file again by number. After
 * CloseAll the references handed out earlier are dead, and Writer and Reader throw for those
 * slots.
 */
#include "engine/open_files.h"

#include <exception>

#include "platform/system_error.h"

namespace quarro {
namespace {

size_t Index(int slot) {
  // Slot 0 is refused although the arrays have room for it: 1 to 15 are valid.
  if (slot < 1 || slot >= OpenFiles::kSlots) throw SystemError(52, "Bad file name or number");
  return static_cast<size_t>(slot);
}

}  // namespace

TextWriter& OpenFiles::OpenForWriting(int slot, const std::string& path) {
  const size_t i = Index(slot);
  if (writers_[i] || readers_[i]) throw SystemError(55, "File already open");
  // If the constructor throws, nothing is assigned and the slot stays free.
  writers_[i] = std::make_unique<TextWriter>(path);
  return *writers_[i];
}

TextReader& OpenFiles::OpenForReading(int slot, const std::string& path) {
  const size_t i = Index(slot);
  if (writers_[i] || readers_[i]) throw SystemError(55, "File already open");
  readers_[i] = std::make_unique<TextReader>(path);
  return *readers_[i];
}

TextWriter& OpenFiles::Writer(int slot) {
  const size_t i = Index(slot);
  if (!writers_[i]) throw SystemError(52, "Bad file name or number");
  return *writers_[i];
}

TextReader& OpenFiles::Reader(int slot) {
  const size_t i = Index(slot);
  if (!readers_[i]) throw SystemError(52, "Bad file name or number");
  return *readers_[i];
}

bool OpenFiles::IsOpen(int slot) const {
  const size_t i = static_cast<size_t>(slot);
  // The range test must come first, as it guards the array access; a bad slot gives false here,
  // not an exception.
  return slot >= 1 && slot < kSlots && (writers_[i] || readers_[i]);
}

void OpenFiles::CloseAll() {
  std::exception_ptr first;
  for (auto& w : writers_) {
    if (!w) continue;
    try {
      w->Close();
    } catch (...) {
      if (!first) first = std::current_exception();
    }
    // Reached after a failed Close too, so the slot is freed and the loop goes on.
    w.reset();
  }
  for (auto& r : readers_) r.reset();
  if (first) std::rethrow_exception(first);
}

void OpenFiles::CloseAllQuietly() noexcept {
  try {
    CloseAll();
  } catch (...) {
    // Nobody is left to tell: the run that owned the file is being cancelled.
  }
}

}  // namespace quarro
