#include "engine/drive_names.h"

namespace quarro {

DriveNames GetDrvName(std::string_view driveText, std::string_view homePath) {
  DriveNames n;
  const size_t colon = driveText.find(':');
  const size_t cut = colon == std::string_view::npos ? driveText.size() : colon;
  n.ckpos = static_cast<int>(cut + 1);
  n.DDF = std::string(driveText.substr(0, cut)) + "X";
  n.DDFName = std::string(homePath) + "Ddf" + n.DDF + "Dir.ddf";
  n.TempName = std::string(homePath) + kTempSnapshotName;
  return n;
}

bool IsProgramFileName(std::string_view name) {
  const bool snapshot = name.size() > 10 && name.substr(0, 3) == "Ddf" && name.substr(name.size() - 7) == "Dir.ddf";
  return snapshot || name == kTempSnapshotName || name == kSettingsFileName;
}

std::string DefaultReportName(const DriveNames& names) { return names.DDF + "Report.rpt"; }

}  // namespace quarro
