#include "changes/change_spill.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>
#include <type_traits>
#include <utility>

#include "engine/text_order.h"
#include "platform/api/error.h"

namespace quarro {

// A change as the file holds it: this head, then the folder, the name and
// the two recorded times, one after another. The file is the run's own and
// read back by the same process, so the head goes as it lies in memory.
struct SpillHead {
  std::int64_t oldSize = 0;
  std::int64_t newSize = 0;
  std::int64_t newTime = 0;
  std::uint32_t folder = 0, name = 0, oldStamp = 0, newStamp = 0;
  ChangeKind kind = ChangeKind::Added;
  bool hasNewTime = false;
  std::uint8_t spare[6] = {};  // no padding: every byte written is set
};
static_assert(std::is_trivially_copyable_v<SpillHead> && sizeof(SpillHead) == 48);

// A change read back; the note's texts point into it.
struct SpilledChange {
  SpillHead head;
  std::string text;

  std::string_view Folder() const { return std::string_view(text).substr(0, head.folder); }
  std::string_view Name() const { return std::string_view(text).substr(head.folder, head.name); }
  std::string_view OldStamp() const { return std::string_view(text).substr(head.folder + head.name, head.oldStamp); }
  std::string_view NewStamp() const {
    return std::string_view(text).substr(std::size_t{head.folder} + head.name + head.oldStamp, head.newStamp);
  }
  bool IsAdded() const { return head.kind == ChangeKind::Added; }
  // The size and the time that pair it: what it had, or has now.
  std::int64_t PairSize() const { return IsAdded() ? head.newSize : head.oldSize; }
  std::string_view PairStamp() const { return IsAdded() ? NewStamp() : OldStamp(); }

  ChangeNote Note() const {
    ChangeNote note{head.kind, Folder(), Name(), head.oldSize, head.newSize, OldStamp(), NewStamp(), std::nullopt};
    if (head.hasNewTime) note.newTime = head.newTime;
    return note;
  }
};

namespace {

bool Pair(const SpilledChange& a, const SpilledChange& b) {
  return a.Name() == b.Name() && a.PairSize() == b.PairSize() && TextEqual(a.PairStamp(), b.PairStamp());
}

// The one change a pair is written as: the added file's, with the deleted
// one's folder, size and time as what it had.
ChangeNote MovedNote(const SpilledChange& a, const SpilledChange& b) {
  const SpilledChange& gone = a.IsAdded() ? b : a;
  const SpilledChange& come = a.IsAdded() ? a : b;
  ChangeNote note = come.Note();
  note.kind = ChangeKind::Moved;
  note.oldSize = gone.head.oldSize;
  note.oldStamp = gone.OldStamp();
  note.oldFolder = gone.Folder();
  return note;
}

std::uint64_t Mix(std::uint64_t hash, std::uint64_t value) {
  return hash ^ (value + 0x9e3779b97f4a7c15ULL + (hash << 6) + (hash >> 2));
}

// The hash of what pairs a file: its name, its size and its recorded time
// as the merge compares it (letter case aside). Of the time only digits and
// ASCII letters count, in lower case, but for k and s: no other character
// folds to a digit or to an ASCII letter, and only the Kelvin sign and the
// long s fold to k and s, so two times that are the same text have the same
// hash.
std::uint64_t PairHash(std::string_view name, std::int64_t size, std::string_view stamp) {
  std::uint64_t time = 0;
  for (char c : stamp) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z' && c != 'k' && c != 's')) {
      time = Mix(time, static_cast<std::uint64_t>(c));
    }
  }
  return Mix(Mix(std::hash<std::string_view>{}(name), static_cast<std::uint64_t>(size)), time);
}

[[noreturn]] void ThrowFailure(const std::string& path) { throw ErrnoError(errno != 0 ? errno : EIO, path); }

void SeekTo(std::FILE* file, std::uint64_t offset, const std::string& path) {
#if defined(_WIN32)
  const int failed = _fseeki64(file, static_cast<long long>(offset), SEEK_SET);
#else
  const int failed = fseeko(file, static_cast<off_t>(offset), SEEK_SET);
#endif
  if (failed != 0) ThrowFailure(path);
}

[[noreturn]] void ThrowDamaged(const std::string& path) {
  throw SystemError(std::errc::io_error, "cannot read back " + path + ": it is not as it was written");
}

// Reads the change at the stream's place, which lies `left` bytes before
// the end of what was written; returns its size in the file.
std::uint64_t ReadChange(std::FILE* file, std::uint64_t left, SpilledChange& out, const std::string& path) {
  if (left < sizeof out.head) ThrowDamaged(path);
  if (std::fread(&out.head, sizeof out.head, 1, file) != 1) ThrowFailure(path);
  const std::uint64_t texts = std::uint64_t{out.head.folder} + out.head.name + out.head.oldStamp +
                              std::uint64_t{out.head.newStamp};
  if (texts > left - sizeof out.head) ThrowDamaged(path);
  out.text.resize(texts);
  if (texts > 0 && std::fread(out.text.data(), 1, texts, file) != texts) ThrowFailure(path);
  return sizeof out.head + texts;
}

constexpr std::size_t kStreamBuffer = std::size_t{256} << 10;

}  // namespace

ChangeSpill::ChangeSpill(FileSystem& fs, std::string path) : fs_(fs), path_(std::move(path)) {
  // A file a run before left when it was killed goes: the new one starts empty.
  fs_.Remove(path_);
  file_ = fs_.OpenFile(path_, FileUse::UpdateOwn);
  std::setvbuf(file_, nullptr, _IOFBF, kStreamBuffer);
}

ChangeSpill::~ChangeSpill() { Remove(); }

void ChangeSpill::Remove() noexcept {
  for (std::FILE* file : {std::exchange(file_, nullptr), std::exchange(partner_, nullptr)}) {
    if (file != nullptr) std::fclose(file);
  }
  if (!path_.empty()) fs_.Remove(std::exchange(path_, {}));
}

void ChangeSpill::Add(const ChangeNote& note) {
  if (file_ == nullptr) throw SystemError(ProgramErrc::kBadFileNumber, "Bad file name or number: changes spill");
  SpillHead head;
  head.oldSize = note.oldSize;
  head.newSize = note.newSize;
  head.newTime = note.newTime.value_or(0);
  head.hasNewTime = note.newTime.has_value();
  head.kind = note.kind;
  head.folder = static_cast<std::uint32_t>(note.folder.size());
  head.name = static_cast<std::uint32_t>(note.name.size());
  head.oldStamp = static_cast<std::uint32_t>(note.oldStamp.size());
  head.newStamp = static_cast<std::uint32_t>(note.newStamp.size());
  record_.resize(sizeof head);
  std::memcpy(record_.data(), &head, sizeof head);
  for (const std::string_view text : {note.folder, note.name, note.oldStamp, note.newStamp}) record_.append(text);
  if (std::fwrite(record_.data(), 1, record_.size(), file_) != record_.size()) ThrowFailure(path_);
  if (note.kind == ChangeKind::Added || note.kind == ChangeKind::Deleted) {
    const bool added = note.kind == ChangeKind::Added;
    keys_.push_back(
        MoveKey{PairHash(note.name, added ? note.newSize : note.oldSize, added ? note.newStamp : note.oldStamp),
                size_ << 1 | (added ? 1U : 0U)});
  }
  size_ += record_.size();
}

std::int64_t ChangeSpill::Replay(const std::function<void(const ChangeNote&)>& write) {
  if (file_ == nullptr) throw SystemError(ProgramErrc::kBadFileNumber, "Bad file name or number: changes spill");
  // Read back only once closed: a file system may make what was written
  // readable no sooner (a FAT stick through FUSE reads zeros until then).
  if (std::fclose(std::exchange(file_, nullptr)) != 0) ThrowFailure(path_);
  std::vector<Move> moves;
  PairMoves(moves);
  std::vector<std::uint64_t> leftOut;
  leftOut.reserve(moves.size());
  for (const Move& move : moves) leftOut.push_back(move.earlier);
  std::sort(leftOut.begin(), leftOut.end());

  file_ = fs_.OpenFile(path_, FileUse::ReadOwn);
  std::setvbuf(file_, nullptr, _IOFBF, kStreamBuffer);
  SpilledChange change, other;
  std::int64_t pairs = 0;
  auto nextMove = moves.cbegin();
  auto nextLeftOut = leftOut.cbegin();
  for (std::uint64_t at = 0; at < size_;) {
    const std::uint64_t here = at;
    at += ReadChange(file_, size_ - at, change, path_);
    if (nextLeftOut != leftOut.cend() && *nextLeftOut == here) {
      ++nextLeftOut;
    } else if (nextMove != moves.cend() && nextMove->later == here) {
      ReadChangeAt(nextMove->earlier, other);
      ++nextMove;
      if (Pair(change, other)) {
        ++pairs;
        write(MovedNote(change, other));
      } else {
        // Two files whose hashes alone agreed (see PairAlike): each is
        // written as it is, the earlier one here, after its place.
        write(other.Note());
        write(change.Note());
      }
    } else {
      write(change.Note());
    }
  }
  return pairs;
}

void ChangeSpill::PairMoves(std::vector<Move>& moves) {
  // Nothing pairs without both kinds: a run after a damaged snapshot, where
  // every file counts as added, sorts nothing.
  const bool someAdded = std::any_of(keys_.cbegin(), keys_.cend(), [](const MoveKey& k) { return (k.place & 1) != 0; });
  const bool someDeleted = std::any_of(keys_.cbegin(), keys_.cend(),
                                       [](const MoveKey& k) { return (k.place & 1) == 0; });
  if (!someAdded || !someDeleted) {
    std::deque<MoveKey>().swap(keys_);
    return;
  }
  std::sort(keys_.begin(), keys_.end(),
            [](const MoveKey& a, const MoveKey& b) { return a.hash != b.hash ? a.hash < b.hash : a.place < b.place; });
  for (std::size_t begin = 0; begin < keys_.size();) {
    bool added = false, deleted = false;
    std::size_t end = begin;
    for (; end < keys_.size() && keys_[end].hash == keys_[begin].hash; ++end) {
      (keys_[end].place & 1 ? added : deleted) = true;
    }
    if (added && deleted) PairAlike(begin, end, moves);
    begin = end;
  }
  std::deque<MoveKey>().swap(keys_);
  std::sort(moves.begin(), moves.end(), [](const Move& a, const Move& b) { return a.later < b.later; });
}

void ChangeSpill::ReadChangeAt(std::uint64_t offset, SpilledChange& out) {
  if (partner_ == nullptr) {
    partner_ = fs_.OpenFile(path_, FileUse::ReadOwn);
    std::setvbuf(partner_, nullptr, _IONBF, 0);  // the window is the buffer
  }
  std::memcpy(&out.head, Window(offset, sizeof out.head).data(), sizeof out.head);
  const std::uint64_t texts = std::uint64_t{out.head.folder} + out.head.name + out.head.oldStamp +
                              std::uint64_t{out.head.newStamp};
  if (texts > size_ - offset - sizeof out.head) ThrowDamaged(path_);
  out.text.assign(Window(offset + sizeof out.head, static_cast<std::size_t>(texts)));
}

std::string_view ChangeSpill::Window(std::uint64_t offset, std::size_t bytes) {
  if (offset < windowStart_ || offset + bytes > windowStart_ + window_.size()) {
    // The moves of a renamed folder pair in order: their changes lie close
    // together, and one read brings several.
    if (bytes > size_ - offset) ThrowDamaged(path_);
    window_.resize(static_cast<std::size_t>(std::min<std::uint64_t>(std::max(bytes, kWindowBytes), size_ - offset)));
    SeekTo(partner_, offset, path_);
    if (std::fread(window_.data(), 1, window_.size(), partner_) != window_.size()) ThrowFailure(path_);
    windowStart_ = offset;
  }
  return std::string_view(window_).substr(static_cast<std::size_t>(offset - windowStart_), bytes);
}

void ChangeSpill::PairAlike(std::size_t begin, std::size_t end, std::vector<Move>& moves) {
  if (end - begin == 2) {
    // One deleted and one added file, as nearly every move is: they pair
    // unless their hashes agree by chance, which Replay sees when it reads
    // them, so they are not read here.
    moves.push_back(Move{keys_[begin + 1].place >> 1, keys_[begin].place >> 1});
    return;
  }
  // The files of one hash, split by what truly pairs them (nearly always
  // one set: a hash shared by files that do not pair is rare), each set's
  // deleted and added files in the order they came.
  struct Alike {
    SpilledChange first;
    std::vector<std::uint64_t> deleted, added;
  };
  std::vector<Alike> sets;
  SpilledChange change;
  for (std::size_t key = begin; key < end; ++key) {
    const std::uint64_t offset = keys_[key].place >> 1;
    ReadChangeAt(offset, change);
    auto set = std::find_if(sets.begin(), sets.end(), [&change](const Alike& s) { return Pair(s.first, change); });
    if (set == sets.end()) set = sets.insert(sets.end(), Alike{change, {}, {}});
    (change.IsAdded() ? set->added : set->deleted).push_back(offset);
  }
  for (const Alike& set : sets) {
    for (std::size_t k = 0; k < std::min(set.deleted.size(), set.added.size()); ++k) {
      moves.push_back(Move{std::max(set.deleted[k], set.added[k]), std::min(set.deleted[k], set.added[k])});
    }
  }
}

}  // namespace quarro
