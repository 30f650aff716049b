/*
 * Keeps a hash table of files that have names still to be met, keyed by inode and a small device
 * number. A file enters at its first name, counts down at each further one and leaves at its last.
 * Lookups stop at the first empty slot, so insertion must keep some slots empty and removal must
 * leave no gap within a run.
 */
#include "engine/linked_files.h"

#include <algorithm>
#include <utility>

namespace quarro {

// Takes the top bits of the product as the slot index. The table must exist first, since shift_
// starts at 64 and shifting by that much is undefined.
std::size_t LinkedFiles::Home(std::uint64_t inode, std::uint32_t device) const {
  const std::uint64_t mixed = (inode ^ (std::uint64_t{device} << 56)) * 0x9E3779B97F4A7C15ull;
  return static_cast<std::size_t>(mixed >> shift_);
}

std::uint32_t LinkedFiles::DeviceNumber(std::uint64_t device) {
  if (!devices_.empty() && devices_.front() == device) return 1;
  const auto at = std::find(devices_.begin(), devices_.end(), device);
  if (at != devices_.end()) return static_cast<std::uint32_t>(at - devices_.begin()) + 1;
  devices_.push_back(device);
  return static_cast<std::uint32_t>(devices_.size());
}

// A file with three names is stored with 2 left; the second name leaves 1, and the third erases
// it.
bool LinkedFiles::FirstMeeting(const FileIdentity& file) {
  const std::uint32_t device = DeviceNumber(file.device);
  if (!slots_.empty()) {
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t at = Home(file.inode, device);; at = (at + 1) & mask) {
      Slot& slot = slots_[at];
      if (slot.device == 0) break;
      if (slot.inode != file.inode || slot.device != device) continue;
      if (--slot.namesLeft == 0) Erase(at);
      return false;
    }
  }
  if (file.names <= 1) return true;
  // Grows beyond three quarters full, also creating the first table: 64 slots hold 48 files, and
  // the 49th doubles them.
  if ((used_ + 1) * 4 > slots_.size() * 3) Grow();
  const std::size_t mask = slots_.size() - 1;
  std::size_t at = Home(file.inode, device);
  while (slots_[at].device != 0) at = (at + 1) & mask;
  slots_[at] = Slot{file.inode, device, file.names - 1};
  ++used_;
  return true;
}

// Takes the slot's file out, moving later files of the same run of slots
// back so that every file stays reachable from its home.
void LinkedFiles::Erase(std::size_t at) {
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t next = (at + 1) & mask; slots_[next].device != 0; next = (next + 1) & mask) {
    const std::size_t home = Home(slots_[next].inode, slots_[next].device);
    // The file at `next` may fill the hole unless its home lies cyclically in (at, next].
    const bool stays = at <= next ? (at < home && home <= next) : (at < home || home <= next);
    if (stays) continue;
    slots_[at] = slots_[next];
    // The move opens a new hole here, which later files of the run may have to fill.
    at = next;
  }
  slots_[at] = Slot{};
  --used_;
}

void LinkedFiles::Grow() {
  std::vector<Slot> old = std::exchange(slots_, std::vector<Slot>(slots_.empty() ? 64 : slots_.size() * 2));
  shift_ = 64;
  // Leaves 64 minus the table's bit count: 58 for 64 slots.
  for (std::size_t n = slots_.size(); n > 1; n >>= 1) --shift_;
  const std::size_t mask = slots_.size() - 1;
  for (const Slot& slot : old) {
    if (slot.device == 0) continue;
    std::size_t at = Home(slot.inode, slot.device);
    while (slots_[at].device != 0) at = (at + 1) & mask;
    slots_[at] = slot;
  }
}

}  // namespace quarro
