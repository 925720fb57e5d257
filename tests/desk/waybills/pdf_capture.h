#pragma once
// Test side of the print seam: "dialogs" that answer at once and send the
// page to a PDF file, and a reader of the words poppler finds in it.
#include <QString>
#include <QStringList>
#include <string>
#include <vector>

#include "desk/waybills/waybill_printing.h"

namespace desk::testing {

class PdfPrintDialogs final : public PrintDialogs {
 public:
  PdfPrintDialogs(QString pdfPath, bool accept) : path_(std::move(pdfPath)), accept_(accept) {}
  bool choosePrinter(QPrinter& printer, QWidget* parent) override;
  void preview(QPrinter& printer, QWidget* parent,
               const std::function<void(QPrinter&)>& paint) override;
  int asked = 0;
  int previews = 0;

 private:
  QString path_;
  bool accept_;
};

struct PdfWord {
  double xMin, yMin, xMax, yMax;  // points
  QString text;
};

struct PdfPage {
  double width = 0, height = 0;  // points
  std::vector<PdfWord> words;
};

// `pdftotext -bbox` of one page (from 1); empty page when it fails.
PdfPage readPdf(const QString& pdfPath, int page = 1);

// The page count `pdfinfo` reports; 0 when it fails.
int pdfPageCount(const QString& pdfPath);

// The base font names `pdffonts` lists (subset tag dropped), e.g.
// "NotoSansCJKsc-Regular"; empty when it fails.
QStringList pdfFonts(const QString& pdfPath);

// Whether a PDF base font name is of `family` ("Noto Sans CJK SC").
bool isOfFamily(const QString& pdfFont, const QString& family);

// Words whose vertical middles lie within each other's boxes: one printed
// line, where no two may overlap.
bool onOneLine(const PdfWord& a, const PdfWord& b);
bool overlap(const PdfWord& a, const PdfWord& b);

// Tenths of a millimetre to points.
inline double tenthsToPt(double tenths) { return tenths / 10.0 * 72.0 / 25.4; }

// The word `text` with its top-left within half a millimetre of (x, y)
// tenths of a millimetre; null when there is none.
const PdfWord* findWord(const PdfPage& page, const QString& text, int x, int y);

// The page's words and their points, for failure messages.
std::string describe(const PdfPage& page);

}  // namespace desk::testing
