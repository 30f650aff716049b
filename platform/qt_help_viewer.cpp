/*
 * Shows the help in one window that is built at the first request and reused by later ones;
 * closing only hides it, so the loaded text survives. Both kinds of request become an anchor name
 * and meet in Open, which builds the window if needed, loads the file unless it is the one already
 * shown, brings the window to the front and scrolls to the anchor.
 */
#include "platform/qt_help_viewer.h"

#include <QApplication>
#include <QFile>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QTextBrowser>
#include <QVBoxLayout>
#include <QWidget>

namespace quarro {
namespace {

// The help opens over the window it was asked from (the active one), or in
// the middle of the screen when there is none.
void CentreOnActiveWindow(QWidget& help) {
  const QWidget* over = QApplication::activeWindow();
  QRect area;
  if (over != nullptr && over != &help) {
    area = over->frameGeometry();
  } else if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    area = screen->availableGeometry();
  }
  // Half the help's own size is taken off the centre: at 620 by 560, a centre of (960, 540) puts
  // the corner at (650, 260). With neither window nor screen the area is invalid and the help is
  // not moved.
  if (area.isValid()) help.move(area.center() - QPoint(help.width() / 2, help.height() / 2));
}

}  // namespace

QString HelpTopicAnchor(int contextId) { return QStringLiteral("topic%1").arg(contextId); }

// The window has no parent to delete it; its buttons and browser go with it.
QtHelpViewer::~QtHelpViewer() { delete window_; }

void QtHelpViewer::ShowContents(const std::string& helpFile) { Open(helpFile, kHelpContentsAnchor); }

void QtHelpViewer::ShowTopic(const std::string& helpFile, int contextId) { Open(helpFile, HelpTopicAnchor(contextId)); }

void QtHelpViewer::Open(const std::string& helpFile, const QString& anchor) {
  if (window_ == nullptr) {
    // A window of its own, like a separate help program: it outlives no one
    // and does not keep the program running once the main window has gone.
    window_ = new QWidget(nullptr, Qt::Window);
    window_->setObjectName("helpViewer");
    window_->setAttribute(Qt::WA_QuitOnClose, false);
    window_->setWindowTitle(QStringLiteral("Quarro Help"));
    window_->resize(620, 560);
    auto* layout = new QVBoxLayout(window_);
    auto* buttons = new QHBoxLayout;
    auto* contents = new QPushButton(QStringLiteral("&Contents"), window_);
    auto* back = new QPushButton(QStringLiteral("&Back"), window_);
    auto* forward = new QPushButton(QStringLiteral("&Forward"), window_);
    buttons->addWidget(contents);
    buttons->addWidget(back);
    buttons->addWidget(forward);
    buttons->addStretch();
    layout->addLayout(buttons);
    browser_ = new QTextBrowser(window_);
    browser_->setObjectName("helpText");
    browser_->setOpenLinks(true);
    layout->addWidget(browser_);
    QObject::connect(contents, &QPushButton::clicked, browser_,
                     [b = browser_] { b->scrollToAnchor(kHelpContentsAnchor); });
    QObject::connect(back, &QPushButton::clicked, browser_, &QTextBrowser::backward);
    QObject::connect(forward, &QPushButton::clicked, browser_, &QTextBrowser::forward);
    QObject::connect(browser_, &QTextBrowser::backwardAvailable, back, &QPushButton::setEnabled);
    QObject::connect(browser_, &QTextBrowser::forwardAvailable, forward, &QPushButton::setEnabled);
    // Nothing has been visited yet; from here on the signals above switch the buttons.
    back->setEnabled(false);
    forward->setEnabled(false);
    // Esc closes the help, as it closes the program's other windows.
    auto* close = new QShortcut(QKeySequence(Qt::Key_Escape), window_);
    close->setObjectName("helpClose");
    QObject::connect(close, &QShortcut::activated, window_, &QWidget::close);
    // A rebuilt window has an empty browser, so the file must be loaded again even if its path is
    // unchanged.
    loadedFile_.clear();
    CentreOnActiveWindow(*window_);
  }

  const QString path = QString::fromLocal8Bit(helpFile);
  if (path != loadedFile_) {
    QFile file(path);
    if (file.open(QIODevice::ReadOnly)) {
      browser_->setHtml(QString::fromUtf8(file.readAll()));
      loadedFile_ = path;
    } else {
      browser_->setPlainText(QStringLiteral("The help file %1 cannot be opened: %2.").arg(path, file.errorString()));
      // With no file remembered, the next request tries to open it again instead of keeping the
      // message.
      loadedFile_.clear();
    }
  }
  window_->show();
  window_->raise();
  window_->activateWindow();
  // Last, because the anchor is looked up in the text loaded above; the plain error message has
  // none.
  browser_->scrollToAnchor(anchor);
}

}  // namespace quarro
