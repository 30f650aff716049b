// The drives the two drive panels offer, kept in step with the system and
// with drives.txt: discovered again after the window adds or removes a
// folder drive, and whenever the file changes from outside while no work
// runs. The scan panel shows its chosen drive's folder, and offers Remove
// for a folder drive of the file.
#pragma once

#include <QObject>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/api/drive.h"
#include "shell/services.h"

class QFileSystemWatcher;
class QTimer;

namespace quarro {

class ScanDrivePanel;
class TreeDrivePanel;

class DriveLists final : public QObject {
 public:
  struct Callbacks {
    std::function<bool()> workRuns;                   // while true, outside changes wait
    std::function<void(std::string_view)> setStatus;  // the status line
    std::function<void()> scanDriveChosen;            // the scan panel's drive changed
  };

  DriveLists(const ShellServices& services, ScanDrivePanel& scan, TreeDrivePanel& tree, Callbacks callbacks,
             QObject* parent);

  const std::vector<Drive>& Drives() const { return drives_; }
  const Drive* ChosenScanDrive() const;
  const Drive* ChosenTreeDrive() const;

  // "Add Folder as Drive…": a folder chooser, then the next free letter in
  // drives.txt.
  void AddFolderAsDrive();
  // "Remove": the chosen folder drive leaves drives.txt; its snapshot and
  // reports stay.
  void RemoveChosenDrive();
  // Work has ended: a change of drives.txt seen meanwhile is taken now.
  void WorkEnded();

 private:
  void Fill(std::optional<char> chosen);
  void Rediscover(std::optional<char> chosen);
  void RediscoverWhenIdle();
  void Watch();
  void ShowChosenDriveFolder();

  const ShellServices& services_;
  ScanDrivePanel& scan_;
  TreeDrivePanel& tree_;
  Callbacks callbacks_;
  std::vector<Drive> drives_;
  QFileSystemWatcher* watch_ = nullptr;
  QTimer* settle_ = nullptr;
  bool changedWhileBusy_ = false;
};

}  // namespace quarro
