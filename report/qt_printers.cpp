/*
 * Prints reports through Qt, either to a system printer or into a PDF file, as the current device
 * name decides. Both kinds of job share a base that keeps font and position in twips and hands
 * each line on as a record. The PDF job draws a line at once; the system job stores it and replays
 * the pages when the document ends. Only at drawing are twips turned into device pixels. A PDF job
 * asks for its file name at its first line, through a callback given when the job is made.
 */
#include "report/qt_printers.h"

#include "engine/own_files.h"

#include <QFont>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QLocale>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QSaveFile>
#include <QString>

#include <functional>
#include <optional>
#include <utility>

#include "platform/api/error.h"
#include "report/print_rep.h"

namespace quarro {
namespace {

constexpr int kPdfDpi = 1200;
// The PDF "printer" keeps a quarter inch clear on every side, as paper
// printers do, so margins give the same page on both.
constexpr double kPdfUnprintableInches = 0.25;

QString FromUtf8(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

QFont ReportFont(std::string_view name, double points) {
  QFont font(FromUtf8(name));
  font.setPointSizeF(points);
  return font;
}

SystemError PrinterFailure(const std::string& device, const std::string& what) {
  return SystemError(ProgramErrc::kPrinterError, "Printer error: " + what + " (" + device + ")");
}

// Carries its own font, so that a line stored until the document ends is drawn in the font it was
// printed with.
struct PrintedLine {
  double x = 0;  // twips
  double y = 0;
  QFont font;
  QString text;
};

// Draws lines whose positions are in twips on a painter of the device.
class LineDrawer {
 public:
  explicit LineDrawer(QPainter& painter) : painter_(painter) {}
  void Draw(const PrintedLine& line) {
    QPaintDevice* device = painter_.device();
    // Measuring is repeated only when the font changes. The flag makes the first line set its font
    // even if that equals a default QFont.
    if (!fontSet_ || line.font != font_) {
      font_ = line.font;
      fontSet_ = true;
      painter_.setFont(font_);
      // Measured on the device, so the ascent is in its pixels, as the converted position is.
      ascent_ = QFontMetricsF(font_, device).ascent();
    }
    // The position is the top of the line; text is drawn on its baseline.
    const QPointF at(line.x * device->logicalDpiX() / kTwipsPerInch,
                     line.y * device->logicalDpiY() / kTwipsPerInch + ascent_);
    // At 1,200 dpi, y = 720 twips puts the top of the line at pixel 600 and the baseline one
    // ascent below that.
    painter_.drawText(at, line.text);
  }

 private:
  QPainter& painter_;
  QFont font_;
  bool fontSet_ = false;
  double ascent_ = 0;
};

// The font, position and line arithmetic every job shares; where the lines
// go is the subclass's business.
class PagedJob : public Printer {
 public:
  void SetFont(std::string_view name, double points) override {
    font_ = ReportFont(name, points);
    QPaintDevice& device = MetricsDevice();
    // The spacing comes in device pixels: 200 of them at 1,200 dpi are a sixth of an inch, or 240
    // twips.
    lineHeight_ = QFontMetricsF(font_, &device).lineSpacing() * kTwipsPerInch / device.logicalDpiY();
  }
  double LineHeight() const override { return lineHeight_; }
  double CurrentX() const override { return x_; }
  double CurrentY() const override { return y_; }
  void SetCurrentX(double twips) override { x_ = twips; }
  void SetCurrentY(double twips) override { y_ = twips; }

  void PrintLine(std::string_view text) override {
    // Report text is decoded in the system's local encoding, while font names are taken as UTF-8.
    Emit(PrintedLine{x_, y_, font_, QString::fromLocal8Bit(text.data(), static_cast<qsizetype>(text.size()))});
    x_ = 0;
    y_ += lineHeight_;
  }
  void NewPage() override {
    BreakPage();
    x_ = 0;
    y_ = 0;
  }

 protected:
  // Subclasses call this once their device exists.
  void UseReportFont() { SetFont(kReportFontName, kReportFontPoints); }
  // The device whose resolution the font is measured at; usable before the
  // job has started.
  virtual QPaintDevice& MetricsDevice() = 0;
  virtual void Emit(const PrintedLine& line) = 0;
  virtual void BreakPage() = 0;

 private:
  QFont font_;
  double lineHeight_ = 0;
  double x_ = 0;
  double y_ = 0;
};

// Only the US measurement system gives Letter; all others, the British imperial one included, give
// A4.
QPageSize LocalPaperSize() {
  return QLocale::system().measurementSystem() == QLocale::ImperialUSSystem ? QPageSize(QPageSize::Letter)
                                                                            : QPageSize(QPageSize::A4);
}

// Used by both the PDF job and PrintableArea, so the space reported is the space the job has. On
// Letter that is 8 by 10.5 inches, or 11,520 by 15,120 twips.
QPageLayout PdfPageLayout() {
  const double m = kPdfUnprintableInches;
  return QPageLayout(LocalPaperSize(), QPageLayout::Portrait, QMarginsF(m, m, m, m), QPageLayout::Inch);
}

// Draws straight into a PDF that is written beside its final name and takes
// that name only when the document ends.
class PdfJob final : public PagedJob {
 public:
  using PathChooser = std::function<std::optional<std::string>()>;

  explicit PdfJob(PathChooser choosePath) : choosePath_(std::move(choosePath)), writer_(&file_) {
    // Set before UseReportFont, which measures the font at this writer's resolution.
    writer_.setResolution(kPdfDpi);
    writer_.setCreator(QStringLiteral("Quarro 95"));
    writer_.setPageLayout(PdfPageLayout());
    UseReportFont();
  }
  // A job that goes without EndDoc is dropped. After a successful EndDoc the painter is inactive
  // and the file closed, so this does nothing.
  ~PdfJob() override { KillDoc(); }

  std::string DeviceName() const override { return kPdfPrinterName; }
  std::string Destination() const override { return path_; }

  void EndDoc() override {
    // A document that ends without a line has not started yet: the file name is asked for here.
    Start();
    drawer_.reset();
    // Ending the painter writes the rest of the PDF into the file, so it has to come before the
    // commit that puts the file under its final name.
    if (!painter_.end()) throw PrinterFailure(DeviceName(), "the PDF could not be finished");
    if (!file_.commit()) throw FileFailure();
  }

  void KillDoc() noexcept override {
    drawer_.reset();
    // The painter ends first because it still writes through the writer into the file. Both tests
    // let KillDoc run on a job that never started, or run twice.
    if (painter_.isActive()) painter_.end();
    if (file_.isOpen()) file_.cancelWriting();
  }

 protected:
  QPaintDevice& MetricsDevice() override { return writer_; }
  void Emit(const PrintedLine& line) override {
    Start();
    drawer_->Draw(line);
  }
  void BreakPage() override {
    Start();
    if (!writer_.newPage()) throw PrinterFailure(DeviceName(), "a new page could not be started");
  }

 private:
  // The job starts with its first line; only then is the file name asked
  // for, so that a report that cannot be read asks nothing.
  void Start() {
    // An active painter marks a started job, so the name is asked for once, however many lines
    // follow.
    if (painter_.isActive()) return;
    const std::optional<std::string> path = choosePath_();
    // No file has been opened at this point, and the caller can tell a cancel from a failure by
    // its type.
    if (!path) throw PrintCancelled();
    // Kept before the file is opened, so that a failure message can name it.
    path_ = *path;
    file_.setFileName(QString::fromStdString(path_));
    if (!file_.open(QIODevice::WriteOnly)) throw FileFailure();
    if (!painter_.begin(&writer_)) throw PrinterFailure(DeviceName(), "the PDF could not be started");
    drawer_.emplace(painter_);
  }

  SystemError FileFailure() const {
    return SystemError(ProgramErrc::kFileAccess, file_.errorString().toStdString() + ": " + path_);
  }

  PathChooser choosePath_;
  std::string path_;
  // Declared before the writer and painter that work on it, so it is destroyed after them.
  QSaveFile file_;
  QPdfWriter writer_;  // writes into file_
  QPainter painter_;
  std::optional<LineDrawer> drawer_;
};

// Keeps the pages until the document ends and only then opens the printer,
// so that a job that fails on the way never reaches it.
class SystemPrinterJob final : public PagedJob {
 public:
  explicit SystemPrinterJob(const QPrinterInfo& info)
      : printer_(info, QPrinter::HighResolution), name_(info.printerName().toStdString()) {
    printer_.setDocName(QStringLiteral("Quarro 95 report"));
    // The first page exists from the start: BreakPage adds only the later ones, and Emit needs a
    // last page to append to.
    pages_.emplace_back();
    UseReportFont();
  }

  std::string DeviceName() const override { return name_; }

  void EndDoc() override {
    QPainter painter;
    if (!painter.begin(&printer_)) throw PrinterFailure(name_, "the print job could not be started");
    LineDrawer drawer(painter);
    for (std::size_t page = 0; page < pages_.size(); ++page) {
      // Beginning the painter already opened the first page, so three stored pages take two calls.
      if (page > 0 && !printer_.newPage()) {
        // Aborted before the painter ends, so that ending it does not send a job with pages
        // missing.
        printer_.abort();
        painter.end();
        throw PrinterFailure(name_, "a new page could not be started");
      }
      for (const PrintedLine& line : pages_[page]) drawer.Draw(line);
    }
    // The result is kept so that the pages are released whether or not the job was sent.
    const bool sent = painter.end();
    pages_.clear();
    if (!sent) throw PrinterFailure(name_, "the print job could not be sent");
  }

  // Until EndDoc the lines exist only in these pages, so clearing them drops the job. No line may
  // be printed afterwards, as Emit would find no page.
  void KillDoc() noexcept override { pages_.clear(); }

 protected:
  QPaintDevice& MetricsDevice() override { return printer_; }
  void Emit(const PrintedLine& line) override { pages_.back().push_back(line); }
  void BreakPage() override { pages_.emplace_back(); }

 private:
  QPrinter printer_;
  std::string name_;
  std::vector<std::vector<PrintedLine>> pages_;
};

PageSpace SpaceOf(const QPageLayout& layout) {
  const QRectF inches = layout.paintRect(QPageLayout::Inch);
  return {inches.width() * kTwipsPerInch, inches.height() * kTwipsPerInch};
}

FileDialogRequest PdfFileRequest(const std::string& folder, std::string_view reportTitle) {
  FileDialogRequest request;
  request.initialName = PdfNameFor(reportTitle);
  request.title = kPdfPrinterName;
  request.filter = "PDF Files|*.pdf";
  request.defaultExtension = "pdf";
  request.initialFolder = folder;
  return request;
}

}  // namespace

void UseArialSubstitute() {
  // A static's initializer runs once per program, so the constructor and OpenPdfJob can both call
  // this.
  static const bool done = [] {
    if (!QFontDatabase::hasFamily(QStringLiteral("Arial")) &&
        QFontDatabase::hasFamily(QStringLiteral("Liberation Sans"))) {
      QFont::insertSubstitution(QStringLiteral("Arial"), QStringLiteral("Liberation Sans"));
    }
    return true;
  }();
  (void)done;
}

std::unique_ptr<Printer> OpenPdfJob(const std::string& path) {
  UseArialSubstitute();
  // The path is copied into the callback, which runs only at the first line; it always gives a
  // name, so it cannot cancel.
  return std::make_unique<PdfJob>([path] { return std::optional<std::string>(path); });
}

QtPrinters::QtPrinters(Dialogs& dialogs, std::string pdfFolder) : dialogs_(dialogs), pdfFolder_(std::move(pdfFolder)) {
  UseArialSubstitute();
  current_ = QPrinterInfo::defaultPrinterName().toStdString();
  // The list is never empty, since DeviceNames always adds the PDF entry.
  if (current_.empty()) current_ = DeviceNames().front();
}

std::vector<std::string> QtPrinters::DeviceNames() const {
  std::vector<std::string> names;
  for (const QString& name : QPrinterInfo::availablePrinterNames()) names.push_back(name.toStdString());
  names.emplace_back(kPdfPrinterName);
  return names;
}

// Only the last extension goes: "a.b.rpt" gives "a.b.pdf". A dot in first place is no extension,
// so ".rpt" gives ".rpt.pdf".
std::string PdfNameFor(std::string_view reportTitle) {
  std::string name(reportTitle);
  const std::size_t dot = name.find_last_of('.');
  if (dot != std::string::npos && dot > 0) name.erase(dot);
  return name + ".pdf";
}

PageSpace QtPrinters::PrintableArea() const {
  if (current_ == kPdfPrinterName) return SpaceOf(PdfPageLayout());
  const QPrinterInfo info = QPrinterInfo::printerInfo(QString::fromStdString(current_));
  // A printer that is not installed gives a space of 0 by 0; OpenJob throws in the same case.
  if (info.isNull()) return {};
  const QPrinter printer(info, QPrinter::HighResolution);
  return SpaceOf(printer.pageLayout());
}

std::unique_ptr<Printer> QtPrinters::OpenJob(std::string_view reportTitle) {
  if (current_ == kPdfPrinterName) {
    // The callback runs after OpenJob has returned, so it holds its own copy of the title, and
    // this object must outlive the job.
    return std::make_unique<PdfJob>([this, title = std::string(reportTitle)]() -> std::optional<std::string> {
      const std::optional<FileChoice> choice = dialogs_.SaveFile(PdfFileRequest(pdfFolder_, title));
      if (!choice) return std::nullopt;
      // The dialog starts in the data folder: a PDF never replaces one of
      // the files kept there.
      RefuseOwnFileAsOutput(choice->path, pdfFolder_, "a PDF");
      return choice->path;
    });
  }
  // Looked up anew for each job, because SetCurrent takes a name unchecked and a printer can be
  // removed after it was chosen.
  const QPrinterInfo info = QPrinterInfo::printerInfo(QString::fromStdString(current_));
  if (info.isNull()) throw PrinterFailure(current_, "the printer is not installed");
  return std::make_unique<SystemPrinterJob>(info);
}

}  // namespace quarro
