// The help viewer of the window program: a window of its own that shows the
// shipped help file (HTML) with Contents, Back and Forward buttons. The
// contents topic is the anchor "contents", topic n the anchor "topic<n>".
#pragma once

#include <QPointer>
#include <QString>
#include <string>

#include "platform/api/help_viewer.h"

#include <QTextBrowser>
#include <QWidget>

namespace quarro {

class QtHelpViewer final : public HelpViewer {
 public:
  QtHelpViewer() = default;
  ~QtHelpViewer() override;
  QtHelpViewer(const QtHelpViewer&) = delete;
  QtHelpViewer& operator=(const QtHelpViewer&) = delete;

  void ShowContents(const std::string& helpFile) override;
  void ShowTopic(const std::string& helpFile, int contextId) override;

  // The viewer's window, once it has been opened (for tests).
  QWidget* Window() const { return window_; }
  QTextBrowser* Browser() const { return browser_; }

 private:
  void Open(const std::string& helpFile, const QString& anchor);

  QPointer<QWidget> window_;
  QPointer<QTextBrowser> browser_;
  QString loadedFile_;
};

// The anchor a context number is found under.
QString HelpTopicAnchor(int contextId);
inline constexpr const char* kHelpContentsAnchor = "contents";

}  // namespace quarro
