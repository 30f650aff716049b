// Sequential text files as the program writes and reads them: lines ended by
// carriage return and line feed, written through a large buffer; read back by
// the free-format item reader that serves both snapshot records and, for
// printing, report lines.
#pragma once

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/fingerprint.h"

namespace quarro {

// A whole number in decimal, as the program's text files write it.
inline void AppendInteger(std::string& out, std::int64_t value) {
  char digits[24];
  const auto [end, error] = std::to_chars(std::begin(digits), std::end(digits), value);
  out.append(digits, error == std::errc() ? end : digits);
}

class TextWriter {
 public:
  // Creates the file, or empties it when it exists. Throws SystemError.
  explicit TextWriter(const std::string& path);
  // Writes to a stream opened for it, which it then owns; `path` names it.
  // It hands the system `capacity` bytes at a time.
  TextWriter(std::FILE* adopted, std::string path, std::size_t capacity = kLargeBuffer);

  // A snapshot's or a report's stream; the changes' copies of a run, small
  // beside them, take less memory.
  static constexpr std::size_t kLargeBuffer = 256 << 10;
  static constexpr std::size_t kSmallBuffer = 64 << 10;
  ~TextWriter();
  TextWriter(const TextWriter&) = delete;
  TextWriter& operator=(const TextWriter&) = delete;

  void Write(std::string_view text) {
    if (buffer_.size() + text.size() > capacity_) Drain();
    buffer_.append(text);
  }
  void WriteLine(std::string_view text) {
    Write(text);
    Write("\r\n");
  }
  // Hands everything written to the system and closes the file. Throws
  // SystemError when the data cannot be written.
  void Close();
  const std::string& Path() const { return path_; }

  // For a pipe the reader may leave (`| head`): once the reader has gone,
  // what is written goes nowhere, and that is no failure.
  void LetReaderLeave() { readerMayLeave_ = true; }

  // From now on the writer takes the fingerprint of what it writes (call
  // before the first write: the fingerprint is of the whole file).
  void TakeFingerprint() { fingerprint_.emplace(); }
  // The fingerprint of everything written and handed to the system so far.
  FileFingerprint Fingerprint() const { return fingerprint_ ? fingerprint_->Result() : FileFingerprint{}; }

 private:
  void Drain();
  std::string path_;
  std::FILE* file_ = nullptr;
  std::size_t capacity_;
  std::string buffer_;
  std::optional<Fingerprinter> fingerprint_;
  bool readerMayLeave_ = false;
  bool readerGone_ = false;
};

// How an item ended.
enum class ItemEnd { Comma, LineEnd, FileEnd };

class TextReader {
 public:
  // Opens the file for reading. Throws SystemError.
  explicit TextReader(const std::string& path);
  // Reads a stream opened for it, which it then owns; `path` names it.
  TextReader(std::FILE* adopted, std::string path);
  ~TextReader();
  TextReader(const TextReader&) = delete;
  TextReader& operator=(const TextReader&) = delete;

  // True when nothing but the end of the file follows what was read.
  bool AtEnd() { return pos_ == end_ && !Fill(); }

  // Reads one item: blanks in front are skipped; an item that begins with a
  // double quote runs to the next double quote (commas and blanks belong to
  // it, the quotes do not); any other item runs to the next comma or line
  // end. The comma or line break that ends it is consumed. Returns false when
  // the file ended before an item could begin or a quoted item was closed.
  bool ReadItem(std::string& item, ItemEnd& end);

  const std::string& Path() const { return path_; }

  // From now on the reader takes the fingerprint of what it reads (call
  // before the first read); once AtEnd() is true it is the whole file's.
  void TakeFingerprint() { fingerprint_.emplace(); }
  std::optional<FileFingerprint> Fingerprint() const {
    return fingerprint_ ? std::optional(fingerprint_->Result()) : std::nullopt;
  }
  // The file's size in bytes as the system tells it, for a reader that would
  // make room for what it reads; 0 when it cannot tell.
  std::uint64_t SizeHint() const;

 private:
  bool Fill();  // reads more of the file; false at its end
  int Peek() { return (pos_ < end_ || Fill()) ? static_cast<unsigned char>(buffer_[pos_]) : -1; }
  ItemEnd ConsumeDelimiter();

  std::string path_;
  std::FILE* file_ = nullptr;
  std::unique_ptr<char[]> buffer_;  // kReadChunk bytes, never cleared: only what a read filled is looked at
  size_t pos_ = 0;
  size_t end_ = 0;
  bool eof_ = false;
  std::optional<Fingerprinter> fingerprint_;
};

}  // namespace quarro
