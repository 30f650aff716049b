/*
 * Forms the file names that belong to a drive from its drive text, and recognises such names
 * again. The two halves must agree: a name built here that IsProgramFileName does not know would
 * pass for an ordinary file.
 */
#include "engine/drive_names.h"

namespace quarro {

DriveNames DriveNamesOf(std::string_view driveText, std::string_view homePath) {
  DriveNames n;
  const size_t colon = driveText.find(':');
  const size_t cut = colon == std::string_view::npos ? driveText.size() : colon;
  // For "c: [data]" the colon is at index 1, so colonPos is 2, the tag "cX" and the file
  // "DdfcXDir.ddf". homePath is joined as it stands and must bring its closing separator.
  n.colonPos = static_cast<int>(cut + 1);
  n.driveTag = std::string(driveText.substr(0, cut)) + "X";
  n.snapshotPath = std::string(homePath) + "Ddf" + n.driveTag + "Dir.ddf";
  n.tempSnapshotPath = std::string(homePath) + kTempSnapshotName;
  return n;
}

namespace {

bool EndsWith(std::string_view text, std::string_view end) {
  return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

}  // namespace

std::string ExclusionListName(char letter) {
  const char lower = letter >= 'A' && letter <= 'Z' ? static_cast<char>(letter - 'A' + 'a') : letter;
  std::string name(kExclusionListPrefix);
  name += lower;
  name += kExclusionListSuffix;
  return name;
}

namespace {

// "exclude-c.txt", any letter, in either case (a file system may fold it).
bool IsExclusionListName(std::string_view name) {
  // The exact length (8 + 1 + 4) makes the index below valid and keeps prefix and suffix from
  // overlapping.
  if (name.size() != kExclusionListPrefix.size() + 1 + kExclusionListSuffix.size()) return false;
  const char letter = name[kExclusionListPrefix.size()];
  const bool isLetter = (letter >= 'a' && letter <= 'z') || (letter >= 'A' && letter <= 'Z');
  return isLetter && name.starts_with(kExclusionListPrefix) && EndsWith(name, kExclusionListSuffix);
}

}  // namespace

bool IsProgramFileName(std::string_view name) {
  // The order matters: ".new" comes off before ".disk", so "DdfcXDir.ddf.disk.new" is reduced to
  // the snapshot's name.
  if (EndsWith(name, kSnapshotPartSuffix)) name.remove_suffix(std::string_view(kSnapshotPartSuffix).size());
  if (EndsWith(name, kDamagedSnapshotSuffix)) name.remove_suffix(std::string_view(kDamagedSnapshotSuffix).size());
  if (EndsWith(name, kDiskTotalsSuffix)) name.remove_suffix(std::string_view(kDiskTotalsSuffix).size());
  // "Ddf" and "Dir.ddf" take 10 characters, so a longer name has a tag of at least one.
  const bool snapshot = name.size() > 10 && name.substr(0, 3) == "Ddf" && EndsWith(name, "Dir.ddf");
  return snapshot || name == kTempSnapshotName || name == kChangesSpillName || name == kSettingsFileName ||
         name == kLockFileName || name == "drives.txt" || IsExclusionListName(name);
}

bool IsShippedFileName(std::string_view name) {
  // Only endings wholly in lower or upper case count; "a.Bmp" does not.
  for (const std::string_view ext : {".bmp", ".ico", ".wav", ".hlp", ".BMP", ".ICO", ".WAV", ".HLP"}) {
    if (EndsWith(name, ext)) return true;
  }
  return false;
}

std::string DefaultReportName(const DriveNames& names) { return names.driveTag + "Report.rpt"; }

}  // namespace quarro
