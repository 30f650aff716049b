/*
 * Gathers the lettered drives the program offers and maintains the user's own list of letters and
 * folders in a text file. The base set comes from the system: volumes on Windows, elsewhere the
 * root and the mounted file systems, lettered in turn. Mapped then lays the file's entries and the
 * caller's extra ones over that set and returns the drives ordered by letter. Unusable lines in
 * the file are returned as problems beside the good ones, while a list that is not a plain file
 * throws. Adding or removing an entry rewrites the file only, so drives found earlier do not
 * change until they are mapped again.
 */
#include "platform/drives.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <utility>

#include "platform/api/error.h"
#include "platform/own_lines.h"

#if defined(_WIN32)
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace quarro {
namespace {

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// The carriage return is cut at the end only, so a list with Windows line ends reads the same as
// any other.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// Trailing slashes go first, so "/srv/music/" gives "music". The root "/" ends up with an empty
// name.
std::string FolderOwnName(std::string_view folder) {
  while (folder.size() > 1 && (folder.back() == '/' || folder.back() == '\\')) folder.remove_suffix(1);
  const size_t slash = folder.find_last_of("/\\");
  std::string_view name = slash == std::string_view::npos ? folder : folder.substr(slash + 1);
  if (name.size() == 2 && name[1] == ':') return {};  // a Windows drive root has no name of its own
  return std::string(name);
}

#if !defined(_WIN32)
// /proc/self/mounts writes blanks and a few other characters as \ooo.
std::string DecodeMountField(std::string_view s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    // A blank arrives as \040: 0 * 64 + 4 * 8 + 0 is 32. A backslash without three octal digits
    // after it is copied as it stands.
    if (s[i] == '\\' && i + 3 < s.size()) {
      const auto octal = [](char c) { return c >= '0' && c <= '7'; };
      if (octal(s[i + 1]) && octal(s[i + 2]) && octal(s[i + 3])) {
        out += static_cast<char>((s[i + 1] - '0') * 64 + (s[i + 2] - '0') * 8 + (s[i + 3] - '0'));
        i += 3;
        continue;
      }
    }
    out += s[i];
  }
  return out;
}

// A device under /dev/ counts unless it holds a squashfs image. Network and pooled file systems
// may name a server or a pool instead of a device, so they are recognised by their type.
bool IsRealFileSystem(const std::string& device, const std::string& type) {
  static const char* const kNetworkOrPooled[] = {"nfs", "nfs4",     "cifs", "smb3",   "btrfs",
                                                 "zfs", "virtiofs", "9p",   "fuseblk"};
  if (device.rfind("/dev/", 0) == 0 && type != "squashfs") return true;
  return std::find(std::begin(kNetworkOrPooled), std::end(kNetworkOrPooled), type) != std::end(kNetworkOrPooled);
}

bool IsSystemArea(const std::string& mountPoint) {
  for (const char* prefix : {"/proc", "/sys", "/dev", "/run", "/boot/efi", "/snap"}) {
    const std::string p = prefix;
    // The added slash keeps a folder such as /devices from being taken for part of /dev.
    if (mountPoint == p || mountPoint.rfind(p + "/", 0) == 0) return true;
  }
  return false;
}

std::vector<std::string> MountedRealFileSystems() {
  std::vector<std::string> roots;
  std::ifstream mounts("/proc/self/mounts");
  std::string line;
  while (std::getline(mounts, line)) {
    std::istringstream fields(line);
    std::string device, mountPoint, type;
    if (!(fields >> device >> mountPoint >> type)) continue;
    // Decoded only after the line is split, as a blank in the path would otherwise break it into
    // two fields.
    mountPoint = DecodeMountField(mountPoint);
    // The root is left out here because DiscoverDrives puts it first itself.
    if (mountPoint == "/" || IsSystemArea(mountPoint) || !IsRealFileSystem(device, type)) continue;
    // Several file systems can be mounted on one place; it gets one letter, at its first position
    // in the table.
    if (std::find(roots.begin(), roots.end(), mountPoint) == roots.end()) roots.push_back(mountPoint);
  }
  return roots;
}
#endif

#if defined(_WIN32)
std::string Utf8(const wchar_t* w) {
  const int n = WideCharToMultiByte(CP_UTF8, 0, w, -1, nullptr, 0, nullptr, nullptr);
  // The length includes the closing zero, so 1 means an empty text and 0 a failure.
  if (n <= 1) return {};
  std::string s(static_cast<size_t>(n - 1), '\0');
  WideCharToMultiByte(CP_UTF8, 0, w, -1, s.data(), n, nullptr, nullptr);
  return s;
}

// The real drives, each with its volume label as the drive lists show it.
// Removable drives are not asked for a label, so an empty floppy or CD
// drive stays quiet.
std::vector<Drive> WindowsDrives() {
  std::vector<Drive> drives;
  wchar_t roots[512] = {};
  const DWORD n = GetLogicalDriveStringsW(511, roots);
  // A result above 511 is the size that would have been needed, not a filled buffer.
  if (n == 0 || n > 511) return drives;
  // Keeps Windows from putting up an error box for a drive that is not ready. The mode belongs to
  // the whole process, so it is put back after the loop.
  const UINT oldMode = SetErrorMode(SEM_FAILCRITICALERRORS);
  // The roots lie one after another, each closed by a zero, and an empty one ends the list.
  for (const wchar_t* root = roots; *root != L'\0'; root += wcslen(root) + 1) {
    const char letter = Lower(static_cast<char>(root[0]));
    if (letter < 'a' || letter > 'z') continue;
    std::string text{letter, ':'};
    const UINT type = GetDriveTypeW(root);
    wchar_t label[MAX_PATH + 1] = {};
    if (type != DRIVE_REMOVABLE && type != DRIVE_CDROM &&
        GetVolumeInformationW(root, label, MAX_PATH + 1, nullptr, nullptr, nullptr, nullptr, 0) && label[0] != L'\0') {
      text += " [" + Utf8(label) + "]";
    }
    drives.push_back(Drive{letter, text, Utf8(root)});
  }
  SetErrorMode(oldMode);
  return drives;
}
#endif

}  // namespace

// Takes "E", "e:" and " e: " alike and returns e; other lengths and characters give nullopt.
std::optional<char> ParseDriveLetter(std::string_view text) {
  text = Trim(text);
  if (text.size() == 2 && text[1] == ':') text.remove_suffix(1);
  if (text.size() != 1) return std::nullopt;
  const char c = Lower(text[0]);
  if (c < 'a' || c > 'z') return std::nullopt;
  return c;
}

std::optional<DriveMapping> ParseDriveMapping(std::string_view text) {
  // The first = divides the line, so a folder may contain more of them: "m=/srv/a=b" maps m to
  // "/srv/a=b".
  const size_t eq = text.find('=');
  if (eq == std::string_view::npos) return std::nullopt;
  const auto letter = ParseDriveLetter(text.substr(0, eq));
  const std::string_view folder = Trim(text.substr(eq + 1));
  if (!letter || folder.empty()) return std::nullopt;
  return DriveMapping{*letter, std::string(folder)};
}

// Letter d with "/srv/music" gives "d: [music]"; a root shows its letter alone.
std::string DriveText(char letter, std::string_view folder) {
  std::string text{letter, ':'};
  const std::string name = FolderOwnName(folder);
  if (!name.empty() && name != "/") text.append(" [").append(name).append("]");
  return text;
}

bool IsFullPath(std::string_view folder) {
  // Passing the bytes as char8_t makes the path read them as UTF-8; plain char would go through
  // the system's code page on Windows.
  return std::filesystem::path(std::u8string(reinterpret_cast<const char8_t*>(folder.data()), folder.size()))
      .is_absolute();
}

std::string FullPathFromHere(std::string_view folder) {
  if (IsFullPath(folder)) return std::string(folder);
  // Dots are resolved in the text alone, without looking at links on the disk. A folder that is
  // already full was returned unchanged above.
  const std::u8string full = std::filesystem::absolute(
                                 std::u8string(reinterpret_cast<const char8_t*>(folder.data()), folder.size()))
                                 .lexically_normal()
                                 .u8string();
  return std::string(reinterpret_cast<const char*>(full.data()), full.size());
}

namespace {

DiscoveredDrives Mapped(std::map<char, Drive> drives, const std::string& homePath,
                        const std::vector<DriveMapping>& extra) {
  DriveMap map = ReadDriveMap(homePath);
  std::map<char, std::string> mapped;
  // Later entries replace earlier ones: the last line for a letter wins within the file, `extra`
  // wins over the file, and both win over a system drive of that letter.
  for (DriveMapping& m : map.mappings) mapped[m.letter] = std::move(m.folder);
  for (const DriveMapping& m : extra) mapped[m.letter] = m.folder;
  for (const auto& [l, folder] : mapped) drives[l] = Drive{l, DriveText(l, folder), folder};

  DiscoveredDrives found;
  found.drives.reserve(drives.size());
  // The map is ordered by letter, which gives the result its order.
  for (auto& [l, d] : drives) found.drives.push_back(std::move(d));
  found.problems = std::move(map.problems);
  return found;
}

}  // namespace

DiscoveredDrives DiscoverDrives(const std::string& homePath, const std::vector<DriveMapping>& extra) {
  std::map<char, Drive> drives;
#if defined(_WIN32)
  for (Drive& d : WindowsDrives()) drives[d.letter] = std::move(d);
#else
  std::vector<std::string> roots = {"/"};
  const std::vector<std::string> mounts = MountedRealFileSystems();
  roots.insert(roots.end(), mounts.begin(), mounts.end());
  // The root becomes c, the first mounted file system d, and so on. Letters c to z make room for
  // 24; further ones are left out. Letters follow the mount order, so they can shift when the
  // mounts change.
  char letter = 'c';
  for (const std::string& root : roots) {
    if (letter > 'z') break;
    drives[letter] = Drive{letter, DriveText(letter, root), root};
    ++letter;
  }
#endif
  return Mapped(std::move(drives), homePath, extra);
}

// Maps the list anew over drives found earlier, without asking the system again. Nothing is taken
// out of `base`: a mapped drive in it stays even when its line has left the file.
DiscoveredDrives WithMappedDrives(std::vector<Drive> base, const std::string& homePath) {
  std::map<char, Drive> drives;
  for (Drive& d : base) drives[d.letter] = std::move(d);
  return Mapped(std::move(drives), homePath, {});
}

// The pointer leads into the caller's vector and holds only until that changes. The drives' own
// letters must be lower case, as only the one asked for is folded.
const Drive* FindDrive(const std::vector<Drive>& drives, char letter) {
  letter = Lower(letter);
  for (const Drive& d : drives) {
    if (d.letter == letter) return &d;
  }
  return nullptr;
}

std::optional<char> NextFreeLetter(const std::vector<Drive>& drives) {
  // The search starts at d, so a, b and c are never offered, even when free.
  for (char letter = 'd'; letter <= 'z'; ++letter) {
    if (FindDrive(drives, letter) == nullptr) return letter;
  }
  return std::nullopt;
}

// A list that a link leads to is read (only writing refuses links), but a
// FIFO or a device in its place is refused, never waited on.
DriveMap ReadDriveMap(const std::string& homePath) {
  DriveMap map;
  const std::string path = homePath + kDriveMapFileName;
  std::error_code ec;
  const auto status = std::filesystem::status(path, ec);
  // A list that is missing, or whose status cannot be read, counts as empty and is no error.
  if (ec || status.type() == std::filesystem::file_type::not_found) return map;
  if (status.type() != std::filesystem::file_type::regular) {
    throw SystemError(std::errc::invalid_argument, path + " is not a plain file");
  }
  std::ifstream file(path, std::ios::binary);
  std::string line;
  // Blank lines and remarks are counted too, so the number in a problem matches the line in the
  // file.
  for (int number = 1; std::getline(file, line); ++number) {
    const std::string_view text = Trim(line);
    if (text.empty() || text.front() == '#') continue;
    const auto refuse = [&](const std::string& why) {
      std::string problem = path;
      problem += " line ";
      problem += std::to_string(number);
      problem += ": ";
      problem += why;
      map.problems.push_back(std::move(problem));
    };
    const std::size_t eq = text.find('=');
    if (eq == std::string_view::npos) {
      refuse("not L=DIR: " + std::string(text));
    } else if (!ParseDriveLetter(text.substr(0, eq))) {
      refuse("not a drive letter from a to z: " + std::string(Trim(text.substr(0, eq))));
    } else if (const auto mapping = ParseDriveMapping(text); !mapping) {
      // The = and the letter have passed by now, so only an empty folder can make the parse fail.
      refuse("no folder after the =: " + std::string(text));
    } else if (!IsFullPath(mapping->folder)) {
      // Taken from the working folder, the drive would be another folder
      // whenever the program starts elsewhere.
      refuse("the folder must be a full path: " + mapping->folder);
    } else {
      map.mappings.push_back(*mapping);
    }
  }
  return map;
}

void AddDriveMapping(FileSystem& fs, const std::string& homePath, const DriveMapping& mapping) {
  // One mapping a line: a folder whose name would break the line, or lose
  // its blanks when read back, cannot be written.
  const bool breaksLine = mapping.folder.find_first_of("\r\n") != std::string::npos;
  if (mapping.folder.empty() || breaksLine || Trim(mapping.folder) != mapping.folder) {
    throw SystemError(std::errc::invalid_argument,
                      "the folder \"" + mapping.folder + "\" cannot be written to the drive list");
  }
  const std::string path = homePath + kDriveMapFileName;
  std::vector<std::string> lines = ReadOwnLines(fs, path);
  // Goes to the end without removing an older line for the same letter, because the last one wins.
  // A relative folder is not refused here but by ReadDriveMap, so make it full beforehand with
  // FullPathFromHere.
  lines.push_back(std::string{mapping.letter, '='} + mapping.folder);
  ReplaceOwnLines(fs, path, lines);
}

void RemoveDriveMapping(FileSystem& fs, const std::string& homePath, char letter) {
  const std::string path = homePath + kDriveMapFileName;
  std::vector<std::string> lines = ReadOwnLines(fs, path);
  // Every line for the letter goes, not just the last, or an earlier one would take effect again.
  // Remarks and lines that do not parse are kept.
  std::erase_if(lines, [letter](const std::string& line) {
    const std::string_view text = Trim(line);
    if (text.empty() || text.front() == '#') return false;
    const auto mapping = ParseDriveMapping(text);
    return mapping && mapping->letter == Lower(letter);
  });
  ReplaceOwnLines(fs, path, lines);
}

}  // namespace quarro
