// The one flag a long task tests at its pauses: the Exit click, Ctrl-C or a
// signal sets it, and the task unwinds from its next pause. Setting it is a
// single lock-free store, so a signal handler may do it.
#pragma once

#include <atomic>

namespace quarro {

class CancelToken {
 public:
  void Cancel() noexcept { cancelled_.store(true, std::memory_order_relaxed); }
  void Reset() noexcept { cancelled_.store(false, std::memory_order_relaxed); }
  bool IsCancelled() const noexcept { return cancelled_.load(std::memory_order_relaxed); }

 private:
  std::atomic<bool> cancelled_{false};
  static_assert(std::atomic<bool>::is_always_lock_free);
};

}  // namespace quarro
