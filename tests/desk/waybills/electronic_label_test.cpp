// Electronic waybills: the request as the service documents it, the
// stand-in's answers and failures as the clerk is told them, and the drawn
// labels read back by a scanner's decoder.
#include <gtest/gtest.h>

#include <QApplication>
#include <QEventLoop>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrlQuery>

#include "desk/waybills/barcode.h"
#include "desk/waybills/kuaidi100_label.h"
#include "desk/waybills/label_layout.h"
#include "desk/waybills/print_font.h"
#include "label_barcodes.h"
#include "pdf_capture.h"
#include "tests/support/waybill_standin.h"

using namespace desk;

namespace {

QString u(const char* s) { return QString::fromUtf8(s); }

LabelSettings settingsFor(const test::WaybillStandIn& standIn, const char* secret = test::WaybillStandIn::kSecret) {
  LabelSettings s{standIn.url(), u(test::WaybillStandIn::kKey), u(secret), DeskConfig::fromValues({}, {}, {}, "k")};
  return s;
}

LabelRequest sampleRequest(const QString& orderId) {
  LabelRequest r;
  r.kuaidicom = QStringLiteral("zhongtong");
  r.account = {QStringLiteral("shop-zhongtong"), QStringLiteral("pw"), {}};
  r.recMan = {u("李四"), QStringLiteral("13912345678"), {}, u("广东广州市天河区体育西路123号"), {}};
  r.sendMan = {u("张三"), QStringLiteral("13800138000"), QStringLiteral("020-12345678"), u("上海市浦东新区张江路1号"),
               u("好物小店")};
  r.cargo = u("衣物");
  r.orderId = orderId;
  return r;
}

// One call of the provider, waited for.
LabelAnswer callOnce(LabelProvider& provider, LabelMethod method, const LabelRequest& request) {
  LabelAnswer answer;
  bool done = false;
  QEventLoop loop;
  provider.call(method, request, [&](LabelAnswer a) {
    answer = std::move(a);
    done = true;
    loop.quit();
  });
  if (!done) loop.exec();
  return answer;
}

}  // namespace

// Worked out by hand from the documented formula: MD5 over the bytes of
// param, then t, key and secret, written in upper-case hex.
TEST(LabelSignature, MatchesTheVectorWorkedOutFromTheFormula) {
  EXPECT_EQ(labelSign(R"({"kuaidicom":"zhongtong","orderId":"2011122301"})", "1700000000000", "K", "S"),
            QStringLiteral("E32FFA19822B6834F0D799E15C5524C9"));
}

TEST(LabelRequestForm, CarriesTheDocumentedFields) {
  LabelSettings settings{QStringLiteral("http://x"), QStringLiteral("K"), QStringLiteral("S"),
                         DeskConfig::fromValues({}, {}, {}, "k")};
  LabelRequest request = sampleRequest(QStringLiteral("2011122301"));
  const QByteArray param = labelParam(LabelMethod::Order, request);
  const QUrlQuery form(QString::fromLatin1(labelForm(LabelMethod::Order, param, 1700000000000, settings)));
  EXPECT_EQ(form.queryItemValue(QStringLiteral("method")), QStringLiteral("order"));
  EXPECT_EQ(form.queryItemValue(QStringLiteral("key")), QStringLiteral("K"));
  EXPECT_EQ(form.queryItemValue(QStringLiteral("t")), QStringLiteral("1700000000000"));
  const QByteArray sentParam = QByteArray::fromPercentEncoding(
      form.queryItemValue(QStringLiteral("param"), QUrl::FullyEncoded).toLatin1().replace('+', ' '));
  EXPECT_EQ(sentParam, param);
  EXPECT_EQ(form.queryItemValue(QStringLiteral("sign")), labelSign(param, "1700000000000", "K", "S"));
  const QJsonObject o = QJsonDocument::fromJson(param).object();
  EXPECT_EQ(o.value(QStringLiteral("orderId")).toString(), QStringLiteral("2011122301"));
  EXPECT_EQ(o.value(QStringLiteral("printType")).toString(), QStringLiteral("NON"));
  EXPECT_EQ(o.value(QStringLiteral("recMan")).toObject().value(QStringLiteral("printAddr")).toString(),
            u("广东广州市天河区体育西路123号"));
  EXPECT_FALSE(o.value(QStringLiteral("reorder")).toBool());
  EXPECT_FALSE(o.contains(QStringLiteral("collection"))) << "an order paid already collects nothing";
  request.collection = QStringLiteral("123.5");
  EXPECT_EQ(QJsonDocument::fromJson(labelParam(LabelMethod::Order, request)).object().value(QStringLiteral("collection")),
            QStringLiteral("123.5"));
}

class StandInTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(standIn.running()) << "scripts/waybill-standin did not start"; }
  test::WaybillStandIn standIn;
};

TEST_F(StandInTest, OneOrderGetsOneWaybillHoweverOftenAsked) {
  Kuaidi100LabelProvider provider(settingsFor(standIn));
  const LabelAnswer first = callOnce(provider, LabelMethod::Order, sampleRequest(QStringLiteral("2011122301")));
  ASSERT_TRUE(first.ok()) << first.clerkText().toStdString();
  EXPECT_FALSE(first.kuaidinum.isEmpty());
  EXPECT_FALSE(first.bulkpen.isEmpty());
  const LabelAnswer again = callOnce(provider, LabelMethod::Order, sampleRequest(QStringLiteral("2011122301")));
  EXPECT_EQ(again.kuaidinum, first.kuaidinum);
  EXPECT_EQ(standIn.waybillsOf(QStringLiteral("zhongtong"), QStringLiteral("2011122301")), 1);
  const LabelAnswer other = callOnce(provider, LabelMethod::Order, sampleRequest(QStringLiteral("2011122302")));
  EXPECT_NE(other.kuaidinum, first.kuaidinum);

  LabelRequest old = sampleRequest(QStringLiteral("2011122301"));
  old.kuaidinum = first.kuaidinum;
  EXPECT_EQ(callOnce(provider, LabelMethod::PrintOld, old).kuaidinum, first.kuaidinum);
  EXPECT_TRUE(callOnce(provider, LabelMethod::Cancel, old).ok());
  EXPECT_EQ(standIn.waybillsOf(QStringLiteral("zhongtong"), QStringLiteral("2011122301")), 0);
  EXPECT_FALSE(callOnce(provider, LabelMethod::PrintOld, old).ok()) << "a cancelled waybill is gone";
}

TEST_F(StandInTest, EachFailureIsToldToTheClerk) {
  struct Case {
    const char* mode;
    LabelAnswer::Outcome outcome;
    const char* told;
  };
  const Case cases[] = {
      {"30004", LabelAnswer::Outcome::Refused, "30004"},
      {"http500", LabelAnswer::Outcome::HttpError, "HTTP 500"},
      {"nonjson", LabelAnswer::Outcome::BadReply, "无法识别"},
      {"timeout", LabelAnswer::Outcome::TimedOut, "超时"},
  };
  Kuaidi100LabelProvider provider(settingsFor(standIn));
  provider.setTimeoutMs(1500);
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    const QString orderId = QStringLiteral("20111223%1").arg(++n, 2, 10, QLatin1Char('0'));
    ASSERT_TRUE(standIn.fail(QString::fromLatin1(c.mode)));
    const LabelAnswer failed = callOnce(provider, LabelMethod::Order, sampleRequest(orderId));
    EXPECT_EQ(failed.outcome, c.outcome);
    EXPECT_TRUE(failed.clerkText().contains(u(c.told))) << failed.clerkText().toStdString();
    // Asked again, the order gets its waybill, and only one.
    const LabelAnswer retried = callOnce(provider, LabelMethod::Order, sampleRequest(orderId));
    EXPECT_TRUE(retried.ok()) << retried.clerkText().toStdString();
    EXPECT_EQ(standIn.waybillsOf(QStringLiteral("zhongtong"), orderId), 1);
  }
}

TEST_F(StandInTest, AWrongSecretOrAMissingFieldIsRefused) {
  Kuaidi100LabelProvider wrongSecret(settingsFor(standIn, "not-the-secret"));
  const LabelAnswer refused = callOnce(wrongSecret, LabelMethod::Order, sampleRequest(QStringLiteral("1")));
  EXPECT_EQ(refused.outcome, LabelAnswer::Outcome::Refused);
  EXPECT_EQ(refused.code, 30002);
  Kuaidi100LabelProvider provider(settingsFor(standIn));
  LabelRequest noAddress = sampleRequest(QStringLiteral("2"));
  noAddress.recMan.printAddr.clear();
  EXPECT_EQ(callOnce(provider, LabelMethod::Order, noAddress).code, 30001);
  LabelSettings unset;
  Kuaidi100LabelProvider nothing(unset);
  EXPECT_EQ(callOnce(nothing, LabelMethod::Order, sampleRequest(QStringLiteral("3"))).outcome,
            LabelAnswer::Outcome::NotConfigured);
}

namespace {

ElectronicLabel sampleLabel(const QString& number, const QString& orderNumber, const QString& collect) {
  ElectronicLabel l;
  l.courierName = u("中通快递");
  l.number = number;
  l.bulkpen = u("广州 790");
  l.pkgCode = u("广州包");
  l.recipient = {u("李四"), QStringLiteral("13912345678"), {}, u("广东广州市天河区体育西路东方明珠小区2栋5单元2509室"), {}};
  l.sender = {u("张三"), QStringLiteral("13800138000"), {}, u("上海市浦东新区张江路1号"), u("好物小店")};
  l.orderNumber = orderNumber;
  l.collect = collect;
  l.cargo = u("衣物");
  return l;
}

bool pageHas(const QString& pdf, int page, const QString& word) {
  for (const auto& w : desk::testing::readPdf(pdf, page).words)
    if (w.text.contains(word)) return true;
  return false;
}

}  // namespace

TEST(LabelPrinting, BarcodesReadBackAsTheNumbersOnBothSizes) {
  if (!barcodesBuiltIn()) GTEST_SKIP() << "built without barcodes";
  for (LabelPaper paper : {LabelPaper::Mm76x130, LabelPaper::Mm100x150}) {
    SCOPED_TRACE(labelPaperName(paper).toStdString());
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("labels.pdf"));
    desk::testing::PdfPrintDialogs dialogs(pdf, true);
    const std::vector<ElectronicLabel> labels{sampleLabel(QStringLiteral("75312175460790"), QStringLiteral("2011122301"), u("123.5")),
                                              sampleLabel(QStringLiteral("SF1234567890123"), QStringLiteral("2011122302"), {})};
    ASSERT_TRUE(printLabels(labels, paper, waybillFont(), dialogs, nullptr));
    ASSERT_EQ(desk::testing::pdfPageCount(pdf), 2);
    const desk::testing::PdfPage first = desk::testing::readPdf(pdf, 1);
    const LabelPaperSize size = labelPaperSize(paper);
    EXPECT_NEAR(first.width, size.widthMm * 72 / 25.4, 1.0);
    EXPECT_NEAR(first.height, size.heightMm * 72 / 25.4, 1.0);
    EXPECT_EQ(desk::testing::barcodesOnPage(pdf, 1), (QStringList{QStringLiteral("2011122301"), QStringLiteral("75312175460790")}));
    EXPECT_EQ(desk::testing::barcodesOnPage(pdf, 2), (QStringList{QStringLiteral("2011122302"), QStringLiteral("SF1234567890123")}));
    // The amount to collect only on the order paid on delivery.
    EXPECT_TRUE(pageHas(pdf, 1, u("代收货款")));
    EXPECT_FALSE(pageHas(pdf, 2, u("代收货款")));
    EXPECT_TRUE(pageHas(pdf, 1, u("广州")));
  }
}

TEST(LabelPrinting, ACancelledDialogPrintsNothing) {
  QTemporaryDir dir;
  const QString pdf = dir.filePath(QStringLiteral("labels.pdf"));
  desk::testing::PdfPrintDialogs dialogs(pdf, false);
  EXPECT_FALSE(printLabels({sampleLabel(QStringLiteral("1"), QStringLiteral("2"), {})}, LabelPaper::Mm76x130,
                           waybillFont(), dialogs, nullptr));
  EXPECT_FALSE(QFile::exists(pdf));
}

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
