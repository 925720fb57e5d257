// Every layout printed to a real PDF through the print path and read back
// with poppler: paper size, and each text at its point.
#include "desk/waybills/waybill_printing.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <cmath>

#include "desk/waybills/print_font.h"
#include "pdf_capture.h"

namespace desk {
namespace {

using testing::PdfPage;
using testing::PdfPrintDialogs;
using testing::readPdf;
using testing::tenthsToPt;

// The length is passed on because a string_view need not end in a zero byte.
QString utf8(std::string_view s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }

// A distinct value for every field a layout prints; addresses long enough
// to need both lines, with digits and Latin letters among the Chinese.
FieldValues sampleValues(const WaybillLayout& layout) {
  FieldValues values;
  // Counts distinct fields, not pieces: it goes up only after the duplicate check, and each value
  // carries it, so two fields of a form never share a text.
  int n = 0;
  for (const LayoutRow& row : layout.rows)
    for (const LayoutPiece& piece : row.pieces) {
      // A literal piece holds the text to print rather than a field name, so it needs no value.
      if (piece.kind == LayoutPiece::Literal) continue;
      const QString name = utf8(piece.text);
      // A field used by several pieces keeps the value it got first. Inserting again would replace
      // that value and use up a number.
      if (values.contains(name)) continue;
      ++n;
      // The kind of value follows the ending of the field name. Phones pad the counter to two
      // digits, so the third field gives 020-87654303, or 13800138003 for a mobile, and the length
      // stays that of a real number. Values of other fields start with 值, which the height check
      // in EveryRowAtItsPointOnTheCouriersPaper relies on.
      if (name.endsWith(QStringLiteral("地址")))
        values.insert(name, QString::fromUtf8("1广东省广州市天河区体育西路%1号B座Tower2十三层").arg(n));
      else if (name.endsWith(QStringLiteral("电话")))
        values.insert(name, QStringLiteral("020-876543%1").arg(n, 2, 10, QChar(u'0')));
      else if (name.endsWith(QStringLiteral("手机")))
        values.insert(name, QStringLiteral("138001380%1").arg(n, 2, 10, QChar(u'0')));
      else if (name.endsWith(u'年') || name.endsWith(u'月') || name.endsWith(u'日'))
        values.insert(name, QString::number(n));  // boxes a few millimetres apart
      else
        values.insert(name, QString::fromUtf8("值%1").arg(n));
    }
  return values;
}

using testing::PdfWord;
using testing::describe;
using testing::findWord;

// The one family, and no text over another on its line or off the paper.
void expectCleanPage(const PdfPage& page, const QString& pdfPath) {
  // The font list comes from the PDF itself, so a substitute family picked during printing shows
  // up here. An empty list fails first, since the loop below would pass without checking anything.
  const QStringList fonts = testing::pdfFonts(pdfPath);
  EXPECT_FALSE(fonts.isEmpty());
  for (const QString& font : fonts)
    EXPECT_TRUE(testing::isOfFamily(font, waybillFont().family())) << font.toStdString();
  for (std::size_t i = 0; i < page.words.size(); ++i) {
    const PdfWord& a = page.words[i];
    EXPECT_LE(a.xMax, page.width) << a.text.toStdString();
    // Starting at i + 1 compares each pair once and never a word with itself.
    for (std::size_t j = i + 1; j < page.words.size(); ++j)
      EXPECT_FALSE(testing::overlap(a, page.words[j]))
          << a.text.toStdString() << " / " << page.words[j].text.toStdString();
  }
}

// Supplies the last part of each test name. The enum value is used as an index, so kNames must
// follow the order of Courier and gain an entry whenever a courier is added. GoogleTest requires
// these names to be unique and free of spaces or punctuation.
std::string courierName(const ::testing::TestParamInfo<Courier>& info) {
  constexpr const char* kNames[] = {"Ht", "Lht", "Ems", "Sf"};
  return kNames[static_cast<int>(info.param)];
}

// Each test gets a new fixture object and so its own temporary directory, which is why the fixed
// name page.pdf cannot clash between couriers. Within one test a second printToPdf writes to the
// same path again.
class WaybillPdf : public ::testing::TestWithParam<Courier> {
 protected:
  QString pdf(const char* name) { return dir_.filePath(QString::fromUtf8(name)); }
  PdfPage printToPdf(const WaybillLayout& layout, const FieldValues& values) {
    const QString path = pdf("page.pdf");
    PdfPrintDialogs dialogs(path, true);
    // EXPECT rather than ASSERT, because ASSERT returns without a value and does not compile in a
    // function that returns a page.
    EXPECT_TRUE(printWaybill(layout, {values}, waybillFont(), dialogs, nullptr));
    EXPECT_EQ(dialogs.asked, 1);
    return readPdf(path);
  }
  QTemporaryDir dir_;
};

TEST_P(WaybillPdf, EveryRowAtItsPointOnTheCouriersPaper) {
  const WaybillLayout& layout = waybillLayout(GetParam());
  const FieldValues values = sampleValues(layout);
  const PdfPage page = printToPdf(layout, values);

  // Paper sizes are in millimetres and PDF sizes in points, 72 to the inch of 25.4 mm: a width of
  // 254 mm must read back as 720 pt. Half a point is left for rounding.
  EXPECT_NEAR(page.width, layout.paperWidthMm * 72 / 25.4, 0.5);
  EXPECT_NEAR(page.height, layout.paperHeightMm * 72 / 25.4, 0.5);

  // The expected points come from placeTexts, the same data the printing uses, so this checks that
  // the drawing follows the layout. The WaybillRows tests below hold fixed coordinates that check
  // the layout data itself.
  const auto placed = placeTexts(layout, values);
  ASSERT_EQ(placed.size(), layout.rows.size());  // every row has a text here
  // The starting values are out of range on purpose, so the first measured word sets both the
  // minimum and the maximum.
  double minHeightPerPt = 1e9, maxHeightPerPt = 0;
  for (const PlacedText& t : placed) {
    const PdfWord* w = findWord(page, t.text, t.x, t.y);
    EXPECT_TRUE(w) << t.text.toStdString() << " at " << t.x << "," << t.y << " among"
                   << describe(page);
    if (w && t.text.startsWith(u'值')) {  // same first glyph: height follows the size
      // Dividing by the point size makes rows of different sizes comparable: a word 18 pt high set
      // at 15 pt gives 1.2, and one 21.6 pt high at 18 pt gives 1.2 too. A row drawn at the wrong
      // size moves its quotient away from the others and pushes the ratio past 1.03.
      const double perPt = (w->yMax - w->yMin) / t.pt;
      minHeightPerPt = std::min(minHeightPerPt, perPt);
      maxHeightPerPt = std::max(maxHeightPerPt, perPt);
    }
  }
  EXPECT_LT(maxHeightPerPt / minHeightPerPt, 1.03) << "each row at its own point size";
  // Each placed text was looked up above, so an equal count leaves no room for an additional word,
  // nor for a text that was split in two.
  EXPECT_EQ(page.words.size(), placed.size()) << "nothing else on the page";
  expectCleanPage(page, pdf("page.pdf"));
}

// Names, companies and phones too long for their boxes, and a long second
// address line: condensed into their rooms, whole, at their points.
TEST_P(WaybillPdf, OverlongTextsCondensedIntoTheirRoom) {
  const WaybillLayout& layout = waybillLayout(GetParam());
  FieldValues values = sampleValues(layout);
  int n = 0;
  // Values change in place while the keys stay, so the set of printed rows is that of
  // sampleValues. Addresses are lengthened at the end, which leaves their first line as it was and
  // puts the surplus on the second.
  for (auto it = values.begin(); it != values.end(); ++it) {
    // The last character of the key decides, so a field name must not be empty here. Fields ending
    // in a date or amount character keep their short sample value.
    if (it.key().endsWith(QStringLiteral("地址")))
      it.value() += QString::fromUtf8("2301室Room2301东门对面Building7");
    else if (!QStringLiteral("年月日万千百拾元角").contains(it.key().back()))  // one-character boxes
      it.value() = QString::fromUtf8("欧阳Maria%1号13800138000").arg(++n);
  }
  const PdfPage page = printToPdf(layout, values);
  const auto placed = placeTexts(layout, values);
  // The search uses the full text, so a text that was cut off to fit would not be found.
  for (const PlacedText& t : placed)
    EXPECT_TRUE(findWord(page, t.text, t.x, t.y)) << t.text.toStdString() << " among" << describe(page);
  EXPECT_EQ(page.words.size(), placed.size());
  expectCleanPage(page, pdf("page.pdf"));
}

TEST_P(WaybillPdf, EmptyFieldsPrintNothing) {
  const WaybillLayout& layout = waybillLayout(GetParam());
  // With no values at all, what remains is the fixed text of a layout. The three strings accepted
  // below cover the four couriers together, and a page without words passes as well.
  const PdfPage page = printToPdf(layout, {});
  for (const PdfWord& w : page.words)
    EXPECT_TRUE(w.text == QStringLiteral("√") || w.text == QStringLiteral(".00") ||
                w.text == QStringLiteral("（）"))
        << w.text.toStdString();
}

TEST_P(WaybillPdf, CancelledDialogPrintsNothing) {
  const QString path = pdf("cancelled.pdf");
  PdfPrintDialogs dialogs(path, false);
  const WaybillLayout& layout = waybillLayout(GetParam());
  EXPECT_FALSE(printWaybill(layout, {sampleValues(layout)}, waybillFont(), dialogs, nullptr));
  // One request shows that the false result came from the declined dialog and not from an earlier
  // exit.
  EXPECT_EQ(dialogs.asked, 1);
  EXPECT_FALSE(QFile::exists(path));
}

TEST_P(WaybillPdf, PreviewDrawsTheSamePage) {
  const WaybillLayout& layout = waybillLayout(GetParam());
  const FieldValues values = sampleValues(layout);
  const QString path = pdf("preview.pdf");
  PdfPrintDialogs dialogs(path, true);
  // Preview goes through its own entry point and counter, yet its output must match the points
  // that placeTexts gives for printing.
  previewWaybill(layout, {values}, waybillFont(), dialogs, nullptr);
  EXPECT_EQ(dialogs.previews, 1);
  const PdfPage page = readPdf(path);
  for (const PlacedText& t : placeTexts(layout, values))
    EXPECT_TRUE(findWord(page, t.text, t.x, t.y)) << t.text.toStdString();
}

// Runs the five TEST_P bodies once per courier, twenty tests in total, with names such as
// Couriers/WaybillPdf.EmptyFieldsPrintNothing/Sf.
INSTANTIATE_TEST_SUITE_P(Couriers, WaybillPdf,
                         ::testing::Values(Courier::Ht, Courier::Lht, Courier::Ems, Courier::Sf),
                         courierName);

// A separate suite for tests tied to one courier. They share the helpers of WaybillPdf but run
// without a parameter, so GetParam must not be called in them.
class WaybillRows : public WaybillPdf {};

TEST_F(WaybillRows, HtAddressesSplitAtThirtyFourBytes) {
  const WaybillLayout& layout = waybillLayout(Courier::Ht);
  // Eight characters, two digits and one more character: 9 × 2 + 2 = 20 bytes in GBK, below the
  // limit of 34, so this address stays on one line.
  const QString twentyBytes = QString::fromUtf8("广州天河体育西路88号");
  const QString forty = QString::fromUtf8("广东省广州市天河区体育西路天河城大厦二十");
  const PdfPage page = printToPdf(layout, {{QStringLiteral("编辑框_寄地址"), twentyBytes},
                                           {QStringLiteral("编辑框_收地址"), QStringLiteral("1") + forty}});
  EXPECT_TRUE(findWord(page, twentyBytes, 145, 420));
  // one digit then two-byte characters: the 34th byte opens a character,
  // so line one keeps 33 bytes
  EXPECT_TRUE(findWord(page, QStringLiteral("1") + forty.left(16), 1100, 420));
  // The remaining four characters go to the second line, 90 units further down at the same x.
  EXPECT_TRUE(findWord(page, forty.mid(16), 1100, 510));
  EXPECT_TRUE(findWord(page, QStringLiteral("√"), 300, 645));
  // One sender line, two receiver lines and the tick.
  EXPECT_EQ(page.words.size(), 4u);
}

TEST_F(WaybillRows, TextsThatFitKeepTheirWidth) {
  // Ideographs are one em wide: two of them at 15 pt take 30 pt.
  const PdfPage page = printToPdf(waybillLayout(Courier::Ht),
                                  {{QStringLiteral("编辑框_寄姓名"), QString::fromUtf8("张三")}});
  const PdfWord* w = findWord(page, QString::fromUtf8("张三"), 300, 240);
  // Stops here when the word is missing, since the next line dereferences the pointer.
  ASSERT_TRUE(w) << describe(page);
  EXPECT_NEAR(w->xMax - w->xMin, 30.0, 0.5);
}

TEST_F(WaybillRows, LhtAmountFollowedByPointZeroZero) {
  const WaybillLayout& layout = waybillLayout(Courier::Lht);
  for (const char* amount : {"124", "12.5"}) {
    // The suffix is joined to the field as text, without reading it as a number: 124 gives 124.00
    // and 12.5 gives 12.5.00.
    const PdfPage page = printToPdf(layout, {{QStringLiteral("编辑框_小写"), QString(amount)}});
    EXPECT_TRUE(findWord(page, QString(amount) + QStringLiteral(".00"), 1570, 450)) << amount;
  }
}

TEST_F(WaybillRows, EmsSignatureJoinedWithFullWidthParentheses) {
  const WaybillLayout& layout = waybillLayout(Courier::Ems);
  const PdfPage page = printToPdf(layout, {{QStringLiteral("编辑框_签名"), QString::fromUtf8("王小明")},
                                           {QStringLiteral("编辑框_日期"), QString::fromUtf8("2011年12月23日")}});
  EXPECT_TRUE(findWord(page, QString::fromUtf8("王小明（2011年12月23日）"), 420, 990)) << describe(page);
  // Signature, parentheses and date come from separate pieces but must read back as a single word,
  // which shows they were drawn as one text without gaps.
  EXPECT_EQ(page.words.size(), 1u);
}

TEST_F(WaybillRows, SfPrintsMonthAndDayButNoYear) {
  const WaybillLayout& layout = waybillLayout(Courier::Sf);
  const PdfPage page = printToPdf(layout, {{QStringLiteral("编辑框_年"), QStringLiteral("2026")},
                                           {QStringLiteral("编辑框_月"), QStringLiteral("12")},
                                           {QStringLiteral("编辑框_日"), QStringLiteral("21")}});
  EXPECT_TRUE(findWord(page, QStringLiteral("12"), 1540, 830));
  EXPECT_TRUE(findWord(page, QStringLiteral("21"), 1670, 830));
  // The year was supplied too, so a count of two proves that this layout leaves it out.
  EXPECT_EQ(page.words.size(), 2u);
}

TEST(WaybillLayouts, FontSizesFollowThePtColumn) {
  // Spot checks of the data against the couriers' papers.
  const auto& ht = waybillLayout(Courier::Ht);
  EXPECT_EQ(ht.rows.size(), 18u);
  // Rows count from zero, so this is the fifteenth of the 18. Inserting a row before it shifts the
  // check to another row.
  EXPECT_EQ(ht.rows[14].pt, 18);
  EXPECT_EQ(waybillLayout(Courier::Lht).rows.size(), 20u);
  EXPECT_EQ(waybillLayout(Courier::Ems).rows.size(), 11u);
  EXPECT_EQ(waybillLayout(Courier::Sf).rows.size(), 15u);
  for (const LayoutRow& row : waybillLayout(Courier::Sf).rows) EXPECT_EQ(row.pt, 12);
}

}  // namespace
}  // namespace desk

int main(int argc, char** argv) {
  // Qt picks its platform plugin while QApplication is constructed, so this has to come first. It
  // lets the tests run on a machine without a display.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
