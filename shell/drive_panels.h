// The two drive panels that open where the preview list is: the scan's
// ("Please Select a Drive to Update / Search", with the chosen drive's folder
// and the buttons that map a folder as a drive) and the space tree's ("Select
// Drive to View it's Contents"). In either, Return continues and Escape
// cancels, as the panel's own buttons do.
#pragma once

#include <QFrame>
#include <optional>
#include <vector>

#include "platform/api/drive.h"
#include "platform/api/twips.h"

class QComboBox;
class QToolButton;

namespace quarro {

class ElidingLabel;

inline constexpr int kDriveFolderRole = Qt::UserRole + 1;  // a drive list entry's folder

// A drive list: each drive by its drive text, its letter as its data.
class DriveList final {
 public:
  explicit DriveList(QComboBox& box) : box_(box) {}
  // Every drive; `chosen` stays chosen when it is still there, else `fallback`.
  void Fill(const std::vector<Drive>& drives, std::optional<char> chosen, std::optional<char> fallback,
            bool showFolders);
  std::optional<char> Chosen() const;
  void Choose(char letter);

 private:
  QComboBox& box_;
};

class ScanDrivePanel final : public QFrame {
  Q_OBJECT

 public:
  ScanDrivePanel(const Twips& twips, QWidget* parent);

  DriveList& Drives() { return drives_; }
  QComboBox& List() const { return *list_; }
  // The chosen drive's folder below the list, and whether Remove applies.
  void ShowFolder(const QString& folder, bool removable);
  // "Exclusions…" is not offered while a run goes.
  void SetExclusionsEnabled(bool enabled);

 signals:
  void continued();
  void cancelled();
  void chosenDriveChanged();
  void addFolderAsked();
  void removeAsked();
  void exclusionsAsked();

 private:
  QComboBox* list_;                // Drive1
  DriveList drives_;               //
  ElidingLabel* folder_;           // DriveFolder
  QToolButton* removeButton_;      // RemoveDriveBut
  QToolButton* exclusionsButton_;  // ExclusionsBut
};

class TreeDrivePanel final : public QFrame {
  Q_OBJECT

 public:
  TreeDrivePanel(const Twips& twips, QWidget* parent);

  DriveList& Drives() { return drives_; }
  QComboBox& List() const { return *list_; }

 signals:
  void continued();
  void cancelled();

 private:
  QComboBox* list_;  // drvTree
  DriveList drives_;
};

}  // namespace quarro
