/*
 * Holds the current drive list and pushes it into the combo boxes of the scan and tree panels.
 * Changes come in by two paths: the add and remove handlers call Rediscover at once, while file
 * system events restart a timer that ends in RediscoverWhenIdle. Rediscover compares the newly
 * found drives with drives_ and refills the lists only when they differ. Pointers handed out by
 * the Chosen methods point into drives_, so they die when Rediscover replaces it.
 */
#include "shell/drive_lists.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QTimer>
#include <algorithm>

#include "platform/api/error.h"
#include "platform/drives.h"
#include "shell/drive_panels.h"
#include "shell/guarded_application.h"

namespace quarro {
namespace {

QString Text(std::string_view s) { return QString::fromLocal8Bit(s.data(), static_cast<qsizetype>(s.size())); }

// The drive whose root holds the current folder: the longest root that
// begins the current folder's path.
std::optional<char> CurrentFolderDrive(const std::vector<Drive>& drives) {
  // The slash added here and to each root makes the match end at a whole folder name: root /mnt/a/
  // holds /mnt/a itself but not /mnt/ab.
  const std::string cwd = QDir::currentPath().toLocal8Bit().toStdString() + "/";
  // The first drive stands in when no root matches; with no drives at all the result is empty.
  std::optional<char> best = drives.empty() ? std::nullopt : std::optional<char>(drives.front().letter);
  std::size_t bestLength = 0;
  for (const Drive& d : drives) {
    std::string root = d.root;
    if (root.empty() || root.back() != '/') root += '/';
    // With the current folder /home/ann, the roots / (length 1) and /home/ (length 6) both match,
    // and the longer wins. Of two equal roots the first listed is kept.
    if (cwd.rfind(root, 0) == 0 && root.size() > bestLength) {
      best = d.letter;
      bestLength = root.size();
    }
  }
  return best;
}

}  // namespace

// `services` is kept by reference and must outlive this object, while drives_ starts as a copy of
// its list. Fill already calls scanDriveChosen, so that callback runs before the constructor has
// returned and must not rely on the finished object. setStatus is called without a check and has
// to be given.
DriveLists::DriveLists(const ShellServices& services, ScanDrivePanel& scan, TreeDrivePanel& tree, Callbacks callbacks,
                       QObject* parent)
    : QObject(parent),
      services_(services),
      scan_(scan),
      tree_(tree),
      callbacks_(std::move(callbacks)),
      drives_(services.drives) {
  connect(&scan_, &ScanDrivePanel::chosenDriveChanged, this, Guarded(this, &DriveLists::ShowChosenDriveFolder));
  connect(&scan_, &ScanDrivePanel::addFolderAsked, this, Guarded(this, &DriveLists::AddFolderAsDrive));
  connect(&scan_, &ScanDrivePanel::removeAsked, this, Guarded(this, &DriveLists::RemoveChosenDrive));
  Fill(std::nullopt);
  Watch();
}

// Null when nothing is chosen or the letter is not in drives_. Use the pointer before the next
// Rediscover, not after.
const Drive* DriveLists::ChosenScanDrive() const {
  const std::optional<char> letter = scan_.Drives().Chosen();
  return letter ? FindDrive(drives_, *letter) : nullptr;
}

const Drive* DriveLists::ChosenTreeDrive() const {
  const std::optional<char> letter = tree_.Drives().Chosen();
  return letter ? FindDrive(drives_, *letter) : nullptr;
}

// The tree list is given no chosen letter and so falls back to the current folder's drive;
// Rediscover puts the user's choice back afterwards. DriveList::Fill blocks the combo box's
// signals, so the folder line has to be refreshed by hand at the end.
void DriveLists::Fill(std::optional<char> chosen) {
  const std::optional<char> current = CurrentFolderDrive(drives_);
  scan_.Drives().Fill(drives_, chosen, current, true);
  tree_.Drives().Fill(drives_, std::nullopt, current, false);
  ShowChosenDriveFolder();
}

void DriveLists::ShowChosenDriveFolder() {
  const Drive* drive = ChosenScanDrive();
  // The map is read from the file each time, so Remove follows what the file says now. Letter and
  // folder must both match: a drive whose letter is mapped to some other folder in the file cannot
  // be removed.
  const auto mapped = ReadDriveMap(services_.dataFolder).mappings;
  const bool isMapped = drive != nullptr && std::any_of(mapped.begin(), mapped.end(), [drive](const DriveMapping& m) {
                          return m.letter == drive->letter && m.folder == drive->root;
                        });
  scan_.ShowFolder(drive ? Text(drive->root) : QString(), isMapped);
  if (callbacks_.scanDriveChosen) callbacks_.scanDriveChosen();
}

void DriveLists::Rediscover(std::optional<char> chosen) {
  if (!services_.discoverDrives) return;
  DiscoveredDrives found = services_.discoverDrives();
  if (!chosen) chosen = scan_.Drives().Chosen();
  // Taken before Fill, which rebuilds the tree list and loses its choice.
  const std::optional<char> treeChosen = tree_.Drives().Chosen();
  if (found.drives == drives_) {
    // With the same drives the lists are not rebuilt; only a letter asked for by the caller is
    // chosen.
    if (chosen) scan_.Drives().Choose(*chosen);
    return;
  }
  drives_ = std::move(found.drives);
  Fill(chosen);
  // Choose ignores a letter that is gone, which leaves the fallback that Fill set.
  if (treeChosen) tree_.Drives().Choose(*treeChosen);
}

void DriveLists::Watch() {
  watch_ = new QFileSystemWatcher(this);
  settle_ = new QTimer(this);
  settle_->setSingleShot(true);
  // A program writing the file may write it in steps; it is read once they
  // have settled.
  settle_->setInterval(300);
  const QString file = Text(services_.dataFolder + kDriveMapFileName);
  // The folder is watched as well as the file, so that a drive list created later, or replaced by
  // a new file, is noticed.
  watch_->addPath(Text(services_.dataFolder));
  if (QFileInfo::exists(file)) watch_->addPath(file);
  const auto changed = [this, file] {
    // A file replaced whole (as the window and editors write it) is watched
    // anew.
    if (!watch_->files().contains(file) && QFileInfo::exists(file)) watch_->addPath(file);
    // Starting a running timer begins its 300 ms again: changes at 0, 100 and 200 ms give one
    // reading at 500 ms.
    settle_->start();
  };
  connect(watch_, &QFileSystemWatcher::directoryChanged, this, changed);
  connect(watch_, &QFileSystemWatcher::fileChanged, this, changed);
  connect(settle_, &QTimer::timeout, this, Guarded(this, &DriveLists::RediscoverWhenIdle));
}

void DriveLists::RediscoverWhenIdle() {
  // While work runs, or a panel is open, the lists stay as they are; they
  // follow once it has ended.
  if ((callbacks_.workRuns && callbacks_.workRuns()) || !scan_.isHidden() || !tree_.isHidden()) {
    // WorkEnded looks at this flag to learn that a change is still to be taken.
    changedWhileBusy_ = true;
    return;
  }
  changedWhileBusy_ = false;
  Rediscover(std::nullopt);
}

void DriveLists::WorkEnded() {
  // Run from the event loop, after the caller has finished; the idle test is made again then, and
  // may put the change off once more.
  if (changedWhileBusy_) QTimer::singleShot(0, this, Guarded(this, &DriveLists::RediscoverWhenIdle));
}

void DriveLists::AddFolderAsDrive() {
  const std::optional<std::string> folder = services_.dialogs->ChooseFolder("Choose a Folder to Use as a Drive",
                                                                            services_.dataFolder);
  if (!folder) return;
  const std::optional<char> letter = NextFreeLetter(drives_);
  if (!letter) {
    services_.dialogs->Message("Every drive letter from d: to z: is in use. Remove a folder drive first.");
    return;
  }
  const std::string listFile = services_.dataFolder + kDriveMapFileName;
  try {
    AddDriveMapping(*services_.fs, services_.dataFolder, DriveMapping{*letter, *folder});
  } catch (const SystemError& e) {
    services_.dialogs->Message("Quarro cannot write its drive list " + listFile + " (" + e.Message() +
                               "). The folder was not added.");
    return;
  }
  // Only a successful write gets here. The new letter is passed on so that the scan list chooses
  // the new drive.
  Rediscover(*letter);
  // Discovery may not have returned the new drive, in which case the status text is built from the
  // letter and folder.
  const Drive* added = FindDrive(drives_, *letter);
  callbacks_.setStatus((added != nullptr ? added->text : DriveText(*letter, *folder)) + " is the folder " + *folder);
}

void DriveLists::RemoveChosenDrive() {
  const Drive* drive = ChosenScanDrive();
  if (drive == nullptr) return;
  // Letter and text are copied because Rediscover replaces drives_, which leaves `drive` dangling
  // before the status line is written.
  const char letter = drive->letter;
  const std::string text = drive->text;
  try {
    RemoveDriveMapping(*services_.fs, services_.dataFolder, letter);
  } catch (const SystemError& e) {
    services_.dialogs->Message("Quarro cannot write its drive list " + services_.dataFolder + kDriveMapFileName + " (" +
                               e.Message() + "). The drive was not removed.");
    return;
  }
  // Its snapshot and reports stay in the program folder.
  Rediscover(std::nullopt);
  callbacks_.setStatus(text + " was removed from the drive list");
}

}  // namespace quarro
