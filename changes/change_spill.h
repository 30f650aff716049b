// The changes of one run, held in a private file of the data folder until
// the run ends, so that a file that moved to another folder can be written
// as one change: the merge finds its Deleted and its Added line far apart
// (a folder's files come together, and the two folders may lie anywhere in
// the walk), and a changes file is written front to back. Memory holds a
// key of 16 bytes for each added or deleted file, never the changes
// themselves.
#pragma once

#include <cstdint>
#include <cstdio>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/change_note.h"
#include "platform/api/file_system.h"

namespace quarro {

struct SpilledChange;

class ChangeSpill {
 public:
  // Creates the file at `path` (one of the program's own, private) anew.
  // Throws SystemError.
  ChangeSpill(FileSystem& fs, std::string path);
  ~ChangeSpill();  // removes the file
  ChangeSpill(const ChangeSpill&) = delete;
  ChangeSpill& operator=(const ChangeSpill&) = delete;

  // Keeps a change of the merge (Added, Deleted, Grew, Shrunk, Retimed).
  // Throws SystemError.
  void Add(const ChangeNote& note);

  // Pairs the moved files, then hands every change kept to `write` in the
  // order they were added, each pair as one note of kind Moved, which stands
  // where the later of the two was added. A deleted and an added file pair
  // when their names are the same byte for byte, their sizes are the same
  // and their recorded times are the same text as the merge compares times
  // (letter case aside); among several such files the first deleted pairs
  // with the first added, the second with the second, in the order they
  // were added. Returns the number of pairs. Called once; throws
  // SystemError.
  std::int64_t Replay(const std::function<void(const ChangeNote&)>& write);

  // Closes and removes the file; nothing more can be added or replayed.
  void Remove() noexcept;

 private:
  // An added or deleted file: the hash of what pairs it, and where its
  // change lies in the file (the offset, shifted left, with the low bit set
  // for an added file). Offsets grow with every change, so they give the
  // order the changes came in.
  struct MoveKey {
    std::uint64_t hash = 0;
    std::uint64_t place = 0;
  };
  struct Move {
    std::uint64_t later = 0;    // the offset where the pair's line stands
    std::uint64_t earlier = 0;  // the offset of the other change, which is left out
  };

  void PairMoves(std::vector<Move>& moves);
  void ReadChangeAt(std::uint64_t offset, SpilledChange& out);
  // `bytes` of the file from `offset` on, read through the window.
  std::string_view Window(std::uint64_t offset, std::size_t bytes);
  // Pairs the files of keys_[begin, end), which share their hash.
  void PairAlike(std::size_t begin, std::size_t end, std::vector<Move>& moves);

  FileSystem& fs_;
  std::string path_;
  std::FILE* file_ = nullptr;     // written, then read from its start
  std::FILE* partner_ = nullptr;  // read where a pair's other change lies
  static constexpr std::size_t kWindowBytes = 16384;
  std::string window_;  // of partner_, from windowStart_ on
  std::uint64_t windowStart_ = 0;
  std::uint64_t size_ = 0;  // the bytes written
  std::string record_;
  std::deque<MoveKey> keys_;  // in blocks: no copy of them all as they grow
};

}  // namespace quarro
