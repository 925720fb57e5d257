/*
 * Sends print output to a PDF file and reads that file back with poppler's command-line tools, so
 * that a test can check what reached the paper. Both dialog methods point the printer at the
 * stored path, but choosePrinter leaves the painting to its caller while preview runs the paint
 * callback itself. The three readers each start one process, wait up to 20 seconds and parse its
 * text. A failed read gives an empty or zero result instead of an error, so callers have to check
 * for that.
 */
#include "pdf_capture.h"

#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QTextDocumentFragment>
#include <cmath>

namespace desk::testing {

// A refused request still counts in asked, so a test can tell a cancelled dialog from one that was
// not opened; the printer is then left untouched.
bool PdfPrintDialogs::choosePrinter(QPrinter& printer, QWidget*) {
  ++asked;
  if (!accept_) return false;
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(path_);
  return true;
}

void PdfPrintDialogs::preview(QPrinter& printer, QWidget*,
                              const std::function<void(QPrinter&)>& paint) {
  // accept_ plays no part here: a preview writes the PDF even when the dialogs were built to
  // refuse.
  ++previews;
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(path_);
  paint(printer);
}

namespace {

// CJK fonts share one glyph between an ideograph and its radical form, and
// poppler may read the glyph back as the radical. Kangxi radicals fold
// under NFKC (applied to them alone: it would also fold the full-width
// parentheses a waybill prints); the supplement block does not, so those
// few are mapped here.
constexpr std::pair<char16_t, char16_t> kRadicalSupplement[] = {
    {u'⻄', u'西'}, {u'⻓', u'长'}, {u'⻔', u'门'}, {u'⻉', u'贝'}, {u'⻋', u'车'},
    {u'⻅', u'见'}, {u'⻆', u'角'}, {u'⻘', u'青'}, {u'⻙', u'韦'}, {u'⻚', u'页'},
    {u'⻛', u'风'}, {u'⻜', u'飞'}, {u'⻝', u'食'}, {u'⻢', u'马'}, {u'⻣', u'骨'},
    {u'⻤', u'鬼'}, {u'⻥', u'鱼'}, {u'⻦', u'鸟'}, {u'⻨', u'麦'}, {u'⻩', u'黄'},
    {u'⻬', u'齐'}, {u'⻮', u'齿'}, {u'⻰', u'龙'}, {u'⻳', u'龟'},
};

QString ideographs(QString text) {
  for (QChar& c : text) {
    // Characters in this block normalise to one ideograph, so taking at(0) loses nothing: U+2F00
    // becomes U+4E00.
    if (c.unicode() >= 0x2F00 && c.unicode() <= 0x2FDF)
      c = QString(c).normalized(QString::NormalizationForm_KC).at(0);
    for (const auto& [radical, ideograph] : kRadicalSupplement)
      if (c.unicode() == radical) c = QChar(ideograph);
  }
  return text;
}

}  // namespace

int pdfPageCount(const QString& pdfPath) {
  QProcess p;
  p.start(QStringLiteral("pdfinfo"), {pdfPath});
  // waitForFinished also returns false when the program could not be started.
  if (!p.waitForFinished(20000) || p.exitCode() != 0) return 0;
  // Without the multiline option ^ and $ would match only at the ends of the whole output, not
  // around the one Pages line.
  static const QRegularExpression pagesRe(QStringLiteral(R"re(^Pages:\s+(\d+)$)re"),
                                          QRegularExpression::MultilineOption);
  const auto m = pagesRe.match(QString::fromUtf8(p.readAllStandardOutput()));
  return m.hasMatch() ? m.captured(1).toInt() : 0;
}

PdfPage readPdf(const QString& pdfPath, int pageNumber) {
  QProcess p;
  const QString number = QString::number(pageNumber);
  // Equal -f and -l limit the output to one page, and the final "-" sends it to standard output.
  p.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), QStringLiteral("-f"), number,
                                        QStringLiteral("-l"), number, pdfPath, QStringLiteral("-")});
  PdfPage page;
  if (!p.waitForFinished(20000) || p.exitCode() != 0) return page;
  const QString html = QString::fromUtf8(p.readAllStandardOutput());
  static const QRegularExpression pageRe(
      QStringLiteral(R"re(<page width="([\d.]+)" height="([\d.]+)")re"));
  static const QRegularExpression wordRe(QStringLiteral(
      R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re"));
  if (auto m = pageRe.match(html); m.hasMatch()) {
    page.width = m.captured(1).toDouble();
    page.height = m.captured(2).toDouble();
  }
  for (auto it = wordRe.globalMatch(html); it.hasNext();) {
    const auto m = it.next();
    // fromHtml turns entities such as &amp; back into characters before the radicals are folded,
    // so the text compares with ==.
    page.words.push_back({m.captured(1).toDouble(), m.captured(2).toDouble(),
                          m.captured(3).toDouble(), m.captured(4).toDouble(),
                          ideographs(QTextDocumentFragment::fromHtml(m.captured(5)).toPlainText())});
  }
  return page;
}

QStringList pdfFonts(const QString& pdfPath) {
  QProcess p;
  p.start(QStringLiteral("pdffonts"), {pdfPath});
  QStringList fonts;
  if (!p.waitForFinished(20000) || p.exitCode() != 0) return fonts;
  const QStringList lines = QString::fromUtf8(p.readAllStandardOutput()).split(u'\n');
  for (qsizetype i = 2; i < lines.size(); ++i) {  // after the heading and its rule
    QString name = lines[i].section(u' ', 0, 0, QString::SectionSkipEmpty);
    if (name.isEmpty()) continue;
    // A subset tag is six letters and a plus: in "ABCDEF+NotoSans" the plus is at index 6 and the
    // name starts at 7.
    if (name.size() > 7 && name[6] == u'+') name = name.mid(7);
    fonts << name;
  }
  return fonts;
}

// The result points into page.words, so the page must outlive it.
const PdfWord* findWord(const PdfPage& page, const QString& text, int x, int y) {
  // Half a millimetre is about 1.42 points.
  constexpr double kTolerancePt = 0.5 * 72.0 / 25.4;
  for (const PdfWord& w : page.words)
    if (w.text == text && std::abs(w.xMin - tenthsToPt(x)) <= kTolerancePt &&
        std::abs(w.yMin - tenthsToPt(y)) <= kTolerancePt)
      return &w;
  return nullptr;
}

std::string describe(const PdfPage& page) {
  std::string out;
  for (const PdfWord& w : page.words)
    out += "\n  " + w.text.toStdString() + " @" + std::to_string(w.xMin) + "," + std::to_string(w.yMin);
  return out;
}

bool isOfFamily(const QString& pdfFont, const QString& family) {
  QString compact = family;
  // "Noto Sans CJK SC" becomes "NotoSansCJKSC", which equals "NotoSansCJKsc" from
  // "NotoSansCJKsc-Regular" once case is ignored.
  compact.remove(u' ');
  return pdfFont.section(u'-', 0, 0).compare(compact, Qt::CaseInsensitive) == 0;
}

bool onOneLine(const PdfWord& a, const PdfWord& b) {
  auto within = [](const PdfWord& w, double y) { return y >= w.yMin && y <= w.yMax; };
  // One direction is enough: a word spanning 12 to 18 has its middle, 15, inside a neighbour
  // spanning 0 to 20, whose own middle, 10, misses the small one.
  return within(a, (b.yMin + b.yMax) / 2) || within(b, (a.yMin + a.yMax) / 2);
}

bool overlap(const PdfWord& a, const PdfWord& b) {
  return onOneLine(a, b) && a.xMin < b.xMax && b.xMin < a.xMax;
}

}  // namespace desk::testing
