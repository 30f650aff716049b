/*
 * Buffers text on its way to and from stdio streams. Writes collect in memory until they would
 * pass the capacity, when Drain hands them over; Close drains the rest and reports failures. Reads
 * go through one chunk that Fill replaces once it is used up, and ReadItem cuts items from it,
 * carrying on across chunk borders. An optional fingerprint follows the bytes that pass in either
 * direction.
 */
#include "engine/text_file.h"

#include <cerrno>
#include <cstring>
#include <utility>

#include "platform/api/error.h"

namespace quarro {
namespace {

std::FILE* OpenFile(const std::string& path, const char* mode) {
  std::FILE* f = std::fopen(path.c_str(), mode);
  if (f == nullptr) throw ErrnoError(errno, path);
  return f;
}

constexpr size_t kReadChunk = 256 << 10;

}  // namespace

TextWriter::TextWriter(const std::string& path) : TextWriter(OpenFile(path, "wb"), path) {}

TextWriter::TextWriter(std::FILE* adopted, std::string path, std::size_t capacity)
    : path_(std::move(path)), file_(adopted), capacity_(capacity) {
  buffer_.reserve(capacity_);
}

// Does not drain: text still in buffer_ is lost unless Close() ran first.
TextWriter::~TextWriter() {
  if (file_ != nullptr) std::fclose(file_);
}

void TextWriter::Drain() {
  if (buffer_.empty()) return;
  // Reached when text is written after Close() and then drained.
  if (file_ == nullptr) throw SystemError(ProgramErrc::kBadFileNumber, "Bad file name or number: " + path_);
  if (readerGone_) {
    buffer_.clear();
    return;
  }
  if (std::fwrite(buffer_.data(), 1, buffer_.size(), file_) != buffer_.size()) {
    // A broken pipe counts as success only after LetReaderLeave(); later drains then discard their
    // text without touching the stream.
    if (readerMayLeave_ && errno == EPIPE) {
      readerGone_ = true;
      buffer_.clear();
      return;
    }
    throw ErrnoError(errno != 0 ? errno : EIO, path_);
  }
  if (fingerprint_) fingerprint_->Add(buffer_);
  buffer_.clear();
}

void TextWriter::Close() {
  if (file_ == nullptr) return;
  Drain();
  // Giving up file_ before fclose keeps the destructor from closing it again if the throw below
  // happens.
  std::FILE* f = std::exchange(file_, nullptr);
  if (std::fclose(f) != 0 && !(readerMayLeave_ && (readerGone_ || errno == EPIPE))) {
    throw ErrnoError(errno != 0 ? errno : EIO, path_);
  }
}

TextReader::TextReader(const std::string& path) : TextReader(OpenFile(path, "rb"), path) {}

TextReader::TextReader(std::FILE* adopted, std::string path)
    : path_(std::move(path)), file_(adopted), buffer_(std::make_unique_for_overwrite<char[]>(kReadChunk)) {}

TextReader::~TextReader() {
  if (file_ != nullptr) std::fclose(file_);
}

std::uint64_t TextReader::SizeHint() const {
  // A long's reach (2 GB where a long has 32 bits) is enough for a hint.
  const long at = std::ftell(file_);
  // Pipes cannot seek and give 0. Otherwise the old position is restored, so the next Fill reads
  // on where it left off.
  if (at < 0 || std::fseek(file_, 0, SEEK_END) != 0) return 0;
  const long size = std::ftell(file_);
  if (std::fseek(file_, at, SEEK_SET) != 0) return 0;
  return size < 0 ? 0 : static_cast<std::uint64_t>(size);
}

// Call only when pos_ has reached end_, since unread bytes would be overwritten.
bool TextReader::Fill() {
  if (eof_) return false;
  pos_ = end_ = 0;
  const size_t n = std::fread(buffer_.get(), 1, kReadChunk, file_);
  if (n == 0) {
    if (std::ferror(file_)) throw ErrnoError(errno != 0 ? errno : EIO, path_);
    eof_ = true;
    return false;
  }
  end_ = n;
  if (fingerprint_) fingerprint_->Add(std::string_view(buffer_.get(), n));
  return true;
}

ItemEnd TextReader::ConsumeDelimiter() {
  const int c = Peek();
  if (c < 0) return ItemEnd::FileEnd;
  ++pos_;
  if (c == ',') return ItemEnd::Comma;
  // Peek may refill here, so a "\r\n" split between two chunks still counts as one line end.
  if (c == '\r' && Peek() == '\n') ++pos_;
  return ItemEnd::LineEnd;
}

bool TextReader::ReadItem(std::string& item, ItemEnd& end) {
  item.clear();
  int c = Peek();
  while (c == ' ' || c == '\t') {
    ++pos_;
    c = Peek();
  }
  if (c < 0) return false;

  if (c == '"') {
    ++pos_;
    for (;;) {
      if (pos_ == end_ && !Fill()) return false;  // the file ends inside the quotes
      const char* start = buffer_.get() + pos_;
      const void* quote = std::memchr(start, '"', end_ - pos_);
      if (quote != nullptr) {
        const size_t n = static_cast<size_t>(static_cast<const char*>(quote) - start);
        item.append(start, n);
        // Steps over the closing quote too: for a,b" n is 3 and pos_ moves by 4.
        pos_ += n + 1;
        break;
      }
      item.append(start, end_ - pos_);
      pos_ = end_;
    }
    // Whatever stands between the closing quote and the delimiter is dropped.
    for (c = Peek(); c >= 0 && c != ',' && c != '\r' && c != '\n'; c = Peek()) ++pos_;
    end = ConsumeDelimiter();
    return true;
  }

  for (;;) {
    // At the end of the file the text gathered so far is still an item, ended by FileEnd.
    if (pos_ == end_ && !Fill()) break;
    const char* start = buffer_.get() + pos_;
    const char* stop = start;
    const char* limit = buffer_.get() + end_;
    while (stop != limit && *stop != ',' && *stop != '\r' && *stop != '\n') ++stop;
    item.append(start, static_cast<size_t>(stop - start));
    pos_ += static_cast<size_t>(stop - start);
    // Stopping at limit means only that the chunk ran out; the item may go on in the next.
    if (stop != limit) break;
  }
  end = ConsumeDelimiter();
  return true;
}

}  // namespace quarro
