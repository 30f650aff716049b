// The files with more than one name that a walk has met, each kept until the
// walk has met all its names: the space such a file takes counts once, at
// the first name met, and memory holds only the files whose other names are
// still ahead (none at all on a drive without such files).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/api/file_system.h"

namespace quarro {

class LinkedFiles {
 public:
  // True when the file is met for the first time; false for every further
  // name of it. A name the file gained during the walk may count it again.
  bool FirstMeeting(const FileIdentity& file);

  // How many files are kept now.
  std::size_t Kept() const { return used_; }

 private:
  // Open addressing with linear probing, 16 bytes a file: what a drive of
  // hard-linked backups needs kept at once can be millions.
  struct Slot {
    std::uint64_t inode = 0;
    std::uint32_t device = 0;  // its place in devices_ plus 1; 0: an empty slot
    std::uint32_t namesLeft = 0;
  };

  std::size_t Home(std::uint64_t inode, std::uint32_t device) const;
  std::uint32_t DeviceNumber(std::uint64_t device);
  void Erase(std::size_t at);
  void Grow();

  std::vector<Slot> slots_;  // a power of two of them, or none
  std::size_t used_ = 0;
  int shift_ = 64;
  std::vector<std::uint64_t> devices_;  // one, nearly always: a walk stays on its drive's file system
};

}  // namespace quarro
