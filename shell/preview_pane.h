// The preview list as the user works with it: the coloured lines of a run,
// every one reachable to its end (the list scrolls as wide as the longest
// line, and a line cut by the window's edge shows whole as its tooltip);
// Ctrl+F opens a find bar on a row of its own above the list that keeps the
// lines holding its text (with their folders and the closing lines); lines
// can be selected and copied as shown, and a change line's folder opened
// from the list's menu.
#pragma once

#include <QWidget>
#include <functional>
#include <memory>
#include <string_view>

class QAction;
class QFrame;
class QLabel;
class QLineEdit;
class QListView;

namespace quarro {

class PreviewModel;
class PreviewFeed;

class PreviewPane final : public QWidget {
 public:
  PreviewPane(PreviewModel& model, QWidget* parent);
  ~PreviewPane() override;

  QListView& List() const { return *list_; }
  PreviewModel& Model() const { return model_; }
  // The list and its pane show or hide together; hiding closes the find bar.
  void SetShown(bool shown);
  bool Shown() const;

  // The lines appended so far reach the list; with `now` false at most a few
  // times a second.
  void Publish(bool now);
  void ScrollToLastWhenShown();

  void OpenFindBar();
  void CloseFindBar();
  bool FindBarOpen() const;

  // Opens the folder of a change line, given as the preview writes it
  // ("d:\beta\").
  void SetFolderOpener(std::function<void(std::string_view folder)> open) { openFolder_ = std::move(open); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void ApplyFind();
  void CopySelectedLines();
  void ShowMenu(const QPoint& at);
  void OpenFolderOfLine(std::size_t line);
  // The lines are as wide as the longest of them, and never narrower than
  // the list.
  void FitLineWidth();

  PreviewModel& model_;
  QListView* list_;      // lstPreview
  QFrame* findBar_;      // FindBar
  QLineEdit* findText_;  // FindText
  QLabel* findCount_;    // FindCount
  QAction* copyAction_;  // PreviewCopy
  std::unique_ptr<PreviewFeed> feed_;
  std::function<void(std::string_view)> openFolder_;
};

}  // namespace quarro
