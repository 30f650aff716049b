/*
 * Makes a uniquely named folder below the system's temporary directory, fills it on request and
 * deletes it at the end. The constructor sets root_ once; Path puts it before a relative name, and
 * Native turns the UTF-8 result into a filesystem path. The free functions read and write whole
 * files, set times, and ask the system whether two names are one file or whether a file is open,
 * with separate Windows and POSIX branches for those questions.
 */
#include "tests/support/temp_tree.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <sstream>
#include <stdexcept>
#include <utility>

#if defined(_WIN32)
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#else
#include <sys/stat.h>
#endif

namespace fs = std::filesystem;

namespace quarro::test {
namespace {

// Paths are UTF-8, as the program's own are; Windows would read a plain
// string in its code page.
fs::path Native(std::string_view utf8) {
  return fs::path(std::u8string(reinterpret_cast<const char8_t*>(utf8.data()), utf8.size()));
}

}  // namespace

TempTree::TempTree() {
#if defined(_WIN32)
  std::random_device random;
  // create_directory returns false when the folder already exists, so root_ stays empty and
  // another number is tried, up to 100 times. Only a folder made here may become root_, because
  // the destructor deletes all of it.
  for (int attempt = 0; root_.empty(); ++attempt) {
    if (attempt == 100) throw std::runtime_error("no temporary folder could be made");
    const fs::path path = fs::temp_directory_path() / ("quarro-test-" + std::to_string(random()));
    if (fs::create_directory(path)) {
      const std::u8string utf8 = path.u8string();
      root_.assign(reinterpret_cast<const char*>(utf8.data()), utf8.size());
    }
  }
#else
  std::string pattern = (fs::temp_directory_path() / "quarro-test-XXXXXX").string();
  // mkdtemp creates the folder and writes the chosen name over the six X's in place, so the
  // pattern must be a writable string.
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  root_ = pattern;
#endif
}

TempTree::~TempTree() {
  // The error_code overloads are used because an exception leaving a destructor would end the test
  // program; what cannot be removed stays behind.
  std::error_code ec;
  // Folders a test made unreadable must be opened again to be removed.
  for (auto it = fs::recursive_directory_iterator(Native(root_), fs::directory_options::skip_permission_denied, ec);
       it != fs::recursive_directory_iterator(); it.increment(ec)) {
    // (On Windows, a read-only file cannot be removed either.)
#if defined(_WIN32)
    fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
#else
    // The iterator enters a folder only when it is next incremented, so the permissions added here
    // come in time for the walk to see inside.
    if (it->is_directory(ec)) fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
#endif
  }
  fs::remove_all(Native(root_), ec);
}

std::string TempTree::Path(std::string_view rel) const { return root_ + "/" + std::string(rel); }

void TempTree::File(std::string_view rel, std::int64_t size, std::int64_t mtime) {
  const fs::path path = Native(Path(rel));
  fs::create_directories(path.parent_path());
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    const std::string chunk(4096, 'x');
    // A size of 5000 writes 4096 bytes and then 904, as left goes from 5000 to 904 to -3192. Zero
    // or less leaves an empty file.
    for (std::int64_t left = size; left > 0; left -= static_cast<std::int64_t>(chunk.size())) {
      out.write(chunk.data(), static_cast<std::streamsize>(std::min<std::int64_t>(left, 4096)));
    }
  }
  // The stream must be closed by now, which the block above ensures: buffered bytes written later
  // would replace this time with the present one.
  SetModifiedTime(Path(rel), mtime);
}

void SetModifiedTime(const std::string& path, std::int64_t mtime) {
  // The file clock may count from another epoch than 1970, so the seconds are converted through
  // the system clock.
  const std::chrono::sys_seconds written{std::chrono::seconds{mtime}};
  fs::last_write_time(Native(path), std::chrono::file_clock::from_sys(written));
}

void TempTree::Folder(std::string_view rel) { fs::create_directories(Native(Path(rel))); }

void TempTree::Remove(std::string_view rel) { fs::remove_all(Native(Path(rel))); }

// A file that cannot be opened gives an empty string, just as an empty file does. Binary mode
// keeps each \r\n as it is.
std::string ReadFileBytes(const std::string& path) {
  std::ifstream in(Native(path), std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void WriteFileBytes(const std::string& path, std::string_view bytes) {
  std::ofstream out(Native(path), std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

#if defined(_WIN32)
namespace {

// The volume and the file's number on it; nullopt when it cannot be opened.
std::optional<std::pair<DWORD, std::uint64_t>> FileIdentity(const std::string& path) {
  // Backup semantics let a folder be opened as well, and the reparse point flag opens a link
  // itself instead of its target.
  const HANDLE h = ::CreateFileW(Native(path).c_str(), FILE_READ_ATTRIBUTES,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                 FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (h == INVALID_HANDLE_VALUE) return std::nullopt;
  BY_HANDLE_FILE_INFORMATION info{};
  const bool known = ::GetFileInformationByHandle(h, &info) != 0;
  ::CloseHandle(h);
  if (!known) return std::nullopt;
  // The two 32-bit halves form one number: high 1 and low 5 give 4294967301.
  return std::make_pair(info.dwVolumeSerialNumber, (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow);
}

}  // namespace

bool SameFile(const std::string& a, const std::string& b) {
  const auto ia = FileIdentity(a);
  // Without the has_value check, two paths that cannot be opened would compare equal as nullopt.
  return ia.has_value() && ia == FileIdentity(b);
}
#else
bool SameFile(const std::string& a, const std::string& b) {
  struct stat sa {
  }, sb{};
  // Inode numbers are unique only within one device, so both must match. A missing path gives
  // false.
  return ::lstat(a.c_str(), &sa) == 0 && ::lstat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}
#endif

bool OpenInThisProcess(const std::string& path) {
#if defined(_WIN32)
  // The C library opens files for sharing but never for deletion: an open
  // that shares nothing, or one for deletion, fails while the file is open.
  const HANDLE h = ::CreateFileW(Native(path).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                                 nullptr);
  if (h != INVALID_HANDLE_VALUE) {
    ::CloseHandle(h);
    return false;
  }
  return ::GetLastError() == ERROR_SHARING_VIOLATION;
#else
  std::error_code ec;
  // The links in /proc/self/fd hold absolute, resolved paths, so the wanted path is brought to
  // that form before comparing.
  const fs::path wanted = fs::weakly_canonical(path, ec);
  for (const fs::directory_entry& fd : fs::directory_iterator("/proc/self/fd", ec)) {
    std::error_code linkError;
    if (fs::read_symlink(fd.path(), linkError) == wanted) return true;
  }
  return false;
#endif
}

}  // namespace quarro::test
