// A temporary folder for tests, filled with files of chosen sizes and
// modified times; removed with everything in it when the test ends.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace quarro::test {

inline constexpr std::int64_t kTime1998 = 884012645;  // 1/5/98 3:04:05 PM UTC
inline constexpr std::int64_t kTime2001 = 981173106;  // 2/3/01 4:05:06 AM UTC

class TempTree {
 public:
  TempTree();
  ~TempTree();
  TempTree(const TempTree&) = delete;
  TempTree& operator=(const TempTree&) = delete;

  const std::string& Root() const { return root_; }
  // The system path of `rel` ("beta/gamma/f.txt") below the root.
  std::string Path(std::string_view rel) const;

  // Creates the file (and its folders) with `size` bytes and the modified time.
  void File(std::string_view rel, std::int64_t size, std::int64_t mtime = kTime1998);
  void Folder(std::string_view rel);
  void Remove(std::string_view rel);

 private:
  std::string root_;
};

// Sets the file's modified time, in seconds since 1970-01-01 UTC.
void SetModifiedTime(const std::string& path, std::int64_t mtime);

std::string ReadFileBytes(const std::string& path);
void WriteFileBytes(const std::string& path, std::string_view bytes);

// True when the two paths name one file: a second name of it, not a copy.
// A link is the link itself, never the file it leads to.
bool SameFile(const std::string& a, const std::string& b);

// True while this process holds the file open (one of its descriptors names it).
bool OpenInThisProcess(const std::string& path);

}  // namespace quarro::test
