// The delivery note filled by the real LibreOffice Calc from the shipped
// template, read back with xlrd.
#include "tests/support/delivery_note_workbook.h"
#include "desk/orders/delivery_note.h"
#include "desk/orders/spreadsheet_calc_engine.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLockFile>
#include <QDeadlineTimer>
#include <QProcess>
#include <QThread>
#include <QUrl>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <QProcess>
#include <QUrl>

#include "desk/waybills/barcode.h"
#include "label_barcodes.h"

#include <csignal>
#include <set>

namespace desk {
namespace {

const QString kTemplate = QString::fromUtf8(OD_DELIVERY_NOTE_TEMPLATE);

QByteArray digestOf(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

DeliveryNote threeLineOrder() {
  DeliveryNote note;
  note.orderNumber = "2024050112345";
  note.orderTime = "2024-05-01 09:30";
  note.goods = {{"ECS000123", "纯棉T恤 白色 XL", "2", "99.00", "79.00", "158"},
                {"ECS000456", "运动短裤", "1", "59.00", "49.50", "49.5"},
                {"ECS000789", "棒球帽", "3", "39", "12.5", "37.5"}};
  note.bonus = "20.00";
  note.pointsAmount = "5.00";
  note.consignee = "李四";
  note.province = "广东";
  note.address = "广州市天河区体育西路100号";
  note.phone = "020-87654321";
  note.mobile = "13912345678";
  note.shippingFee = "10";
  note.total = "255";
  note.amountToCollect = "255";
  note.paymentMethod = "货到付款";
  note.courier = "顺丰速运";
  note.trackingNumber = "0012345678901";
  note.agent = "kefu1";
  note.shopName = "示例小店";
  note.shopAddress = "广州市天河区中山大道1号";
  note.shopPhone = "020-12345678";
  return note;
}

std::string json(const QJsonValue& value) {
  return QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact).toStdString();
}

struct Expected {
  QString cell;
  const char* type;
  QJsonValue value;
};

std::set<QString> mappedCells(const DeliveryNote& note) {
  std::set<QString> cells;
  for (const auto& cell : deliveryNoteCells(note)) cells.insert(cell.cell);
  return cells;
}

// Sets an environment variable for one test, as it was afterwards.
class ScopedVariable {
 public:
  ScopedVariable(const char* name, const QString& value)
      : name_(name), had_(qEnvironmentVariableIsSet(name)), previous_(qgetenv(name)) {
    qputenv(name, value.toUtf8());
  }
  ~ScopedVariable() { had_ ? qputenv(name_, previous_) : qunsetenv(name_); }
  ScopedVariable(const ScopedVariable&) = delete;
  ScopedVariable& operator=(const ScopedVariable&) = delete;

 private:
  const char* name_;
  bool had_;
  QByteArray previous_;
};

class DeliveryNoteCalc : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(work_.isValid());
    settings_.profileDir = work_.filePath("profile");
    settings_.startTimeoutMs = 45000;
    target_ = work_.filePath("出货单-2024-05-01.xls");
  }
  void TearDown() override {
    // Whatever happened, no soffice of this test is left running.
    EXPECT_EQ(test::processesMentioning(settings_.profileDir), 0);
  }

  bool write(const DeliveryNote& note, const QString& templatePath = kTemplate) {
    CalcSpreadsheetEngine engine(settings_);
    const bool written = writeDeliveryNote(note, target_, engine, templatePath);
    lastError_ = engine.lastError();
    return written;
  }

  QJsonObject cells(const QJsonObject& book) { return book.value("cells").toObject(); }

  void expectCells(const QJsonObject& book, const std::vector<Expected>& expected) {
    const QJsonObject all = cells(book);
    for (const auto& e : expected) {
      const QJsonObject cell = all.value(e.cell).toObject();
      EXPECT_EQ(cell.value("type").toString(), e.type) << e.cell.toStdString();
      EXPECT_EQ(json(cell.value("value")), json(e.value)) << e.cell.toStdString();
    }
  }

  QTemporaryDir work_;
  CalcEngineSettings settings_;
  QString target_;
  QString lastError_;
};

TEST_F(DeliveryNoteCalc, ThreeLinesFillTheTemplateAndLeaveEverythingElseAsItWas) {
  const QByteArray templateBefore = digestOf(kTemplate);
  const QStringList besideTemplate = QFileInfo(kTemplate).dir().entryList(QDir::AllEntries | QDir::Hidden);
  const DeliveryNote note = threeLineOrder();

  ASSERT_TRUE(write(note)) << lastError_.toStdString();
  ASSERT_TRUE(test::isCompoundFile(target_));
  const QJsonObject book = test::readWorkbook(target_);
  const QJsonObject original = test::readWorkbook(kTemplate);
  ASSERT_FALSE(book.isEmpty());
  ASSERT_FALSE(original.isEmpty());

  expectCells(book, {
                        {"A5", "text", "ECS000123"}, {"B5", "text", "纯棉T恤 白色 XL"},
                        {"C5", "number", 2},         {"D5", "number", 99},
                        {"E5", "number", 79},        {"F5", "number", 158},
                        {"A6", "text", "ECS000456"}, {"E6", "number", 49.5},
                        {"F6", "number", 49.5},      {"A7", "text", "ECS000789"},
                        {"B7", "text", "棒球帽"},    {"C7", "number", 3},
                        {"D7", "number", 39},        {"E7", "number", 12.5},
                        {"F7", "number", 37.5},      {"B2", "text", "订单编号：2024050112345"},
                        {"F2", "date", 45413},       {"F29", "number", 20},
                        {"F30", "number", 5},        {"B34", "text", "李四"},
                        {"B35", "text", "广东广州市天河区体育西路100号"},
                        {"B36", "text", "020-87654321 13912345678"},
                        // the template's own formula, computed over the filled lines
                        {"F31", "number", 245},
                        {"B29", "text", "货到付款"}, {"B30", "text", "顺丰速运"},
                        {"B31", "text", "0012345678901"},  // a number keeps its digits
                        {"B32", "number", 255},      {"F32", "number", 10},
                        {"F33", "number", 255},      {"B38", "text", "kefu1"},
                        {"A1", "text", "示例小店出货单"},
                        {"A40", "text", "示例小店    地址：广州市天河区中山大道1号    客服电话：020-12345678"},
                    });

  // Every cell of the template keeps its formatting; the ones the note does
  // not write (row 8 among them) keep their content too.
  const std::set<QString> written = mappedCells(note);
  const QJsonObject filled = cells(book);
  const QJsonObject empty = cells(original);
  for (auto it = empty.begin(); it != empty.end(); ++it) {
    QJsonObject before = it.value().toObject();
    QJsonObject after = filled.value(it.key()).toObject();
    if (written.count(it.key()) || it.key() == "F31") {
      for (const char* key : {"type", "value"}) before.remove(key), after.remove(key);
    }
    EXPECT_EQ(json(after), json(before)) << it.key().toStdString();
  }
  for (const QString cell : {"A8", "B8", "C8", "D8", "E8", "F8"}) EXPECT_EQ(json(filled.value(cell)), json(empty.value(cell)));
  for (auto it = filled.begin(); it != filled.end(); ++it)
    EXPECT_TRUE(empty.contains(it.key()) || written.count(it.key())) << it.key().toStdString();
  for (const char* part : {"merged", "heights", "sheet", "sheets"})
    EXPECT_EQ(json(book.value(part)), json(original.value(part))) << part;
  EXPECT_EQ(book.value("names")["Print_Area"], QJsonValue("A1:F40"));
  // Calc rounds column widths a little on every load and save.
  const QJsonObject widths = book.value("widths").toObject(), originalWidths = original.value("widths").toObject();
  EXPECT_EQ(widths.keys(), originalWidths.keys());
  for (const QString& column : originalWidths.keys())
    EXPECT_NEAR(widths.value(column).toDouble(), originalWidths.value(column).toDouble(), 10) << column.toStdString();

  EXPECT_EQ(digestOf(kTemplate), templateBefore);
  EXPECT_EQ(QFileInfo(kTemplate).dir().entryList(QDir::AllEntries | QDir::Hidden), besideTemplate);
}

// The note carries its order number as a Code 128 barcode: the saved .xls
// printed to PDF by Calc and read back by zxing.
TEST_F(DeliveryNoteCalc, TheOrderNumberIsABarcodeOnThePrintedNote) {
  if (!barcodesBuiltIn()) GTEST_SKIP() << "built without barcodes";
  ASSERT_TRUE(write(threeLineOrder())) << lastError_.toStdString();
  QProcess calc;
  calc.start(QStringLiteral("soffice"),
             {QStringLiteral("-env:UserInstallation=") + QUrl::fromLocalFile(work_.filePath("pdf-profile")).toString(),
              QStringLiteral("--headless"), QStringLiteral("--convert-to"), QStringLiteral("pdf"),
              QStringLiteral("--outdir"), work_.path(), target_});
  ASSERT_TRUE(calc.waitForFinished(120000));
  const QString pdf = QDir(work_.path()).filePath(QFileInfo(target_).completeBaseName() + ".pdf");
  ASSERT_TRUE(QFile::exists(pdf)) << calc.readAllStandardError().toStdString();
  EXPECT_EQ(desk::testing::barcodesOnPage(pdf, 1), QStringList{"2024050112345"});
}

TEST_F(DeliveryNoteCalc, TwentySixLinesRunToRowThirtyWithBonusAndPointsWrittenLast) {
  DeliveryNote note = threeLineOrder();
  note.goods.clear();
  for (int n = 1; n <= 26; ++n)
    note.goods.push_back({QString("G%1").arg(n, 3, 10, QChar('0')), QString("商品%1").arg(n), QString::number(n),
                          "10", QString::number(n + 0.5), QString::number(n * (n + 0.5))});
  note.mobile.clear();

  ASSERT_TRUE(write(note)) << lastError_.toStdString();
  const QJsonObject book = test::readWorkbook(target_);
  std::vector<Expected> expected;
  for (int n = 1; n <= 26; ++n) {
    const int row = n + 4;
    const auto name = [row](char column) { return QChar(column) + QString::number(row); };
    expected.push_back({name('A'), "text", QString("G%1").arg(n, 3, 10, QChar('0'))});
    expected.push_back({name('B'), "text", QString("商品%1").arg(n)});
    expected.push_back({name('C'), "number", n});
    expected.push_back({name('E'), "number", n + 0.5});
    if (row < 29) expected.push_back({name('F'), "number", n * (n + 0.5)});
  }
  expected.push_back({"F29", "number", 20});
  expected.push_back({"F30", "number", 5});
  // An empty mobile number leaves the phone and one space.
  expected.push_back({"B36", "text", "020-87654321 "});
  expectCells(book, expected);
}

TEST_F(DeliveryNoteCalc, MissingTemplateGivesTheValuesAloneInAnEmptyWorkbook) {
  DeliveryNote note = threeLineOrder();
  // Shop data is entered as text, never run as a formula.
  note.consignee = "=1+2";
  note.address = "=HYPERLINK(\"http://example.com\")";

  ASSERT_TRUE(write(note, work_.filePath("no-such-template.xls"))) << lastError_.toStdString();
  ASSERT_TRUE(test::isCompoundFile(target_));
  const QJsonObject book = test::readWorkbook(target_);
  std::set<QString> present;
  for (const QString& key : cells(book).keys()) present.insert(key);
  EXPECT_EQ(present, mappedCells(note));
  EXPECT_TRUE(book.value("merged").toArray().isEmpty());
  expectCells(book, {{"C5", "number", 2},
                     {"B5", "text", "纯棉T恤 白色 XL"},
                     {"F2", "date", 45413},
                     {"B34", "text", "=1+2"},
                     {"B35", "text", "广东=HYPERLINK(\"http://example.com\")"},
                     {"F30", "number", 5}});
}

TEST_F(DeliveryNoteCalc, NoSpreadsheetProgramWritesNoFile) {
  settings_.soffice = work_.filePath("no-such-soffice");
  EXPECT_FALSE(write(threeLineOrder()));
  EXPECT_FALSE(QFile::exists(target_));
  EXPECT_FALSE(lastError_.isEmpty());
}

TEST_F(DeliveryNoteCalc, AProgramThatIsNoSpreadsheetProgramFailsAtOnce) {
  settings_.soffice = "/bin/true";
  QElapsedTimer clock;
  clock.start();
  EXPECT_FALSE(write(threeLineOrder()));
  EXPECT_LT(clock.elapsed(), 10000);
  EXPECT_FALSE(QFile::exists(target_));
}

TEST_F(DeliveryNoteCalc, TheTemplateItselfIsNeverTheTarget) {
  const QString copy = work_.filePath("出货单.xls");
  ASSERT_TRUE(QFile::copy(kTemplate, copy));
  const QString link = work_.filePath("link.xls");
  ASSERT_TRUE(QFile::link(copy, link));
  const QByteArray before = digestOf(copy);
  CalcSpreadsheetEngine engine(settings_);
  EXPECT_FALSE(writeDeliveryNote(threeLineOrder(), copy, engine, copy));
  EXPECT_FALSE(writeDeliveryNote(threeLineOrder(), link, engine, copy));
  EXPECT_EQ(digestOf(copy), before);
}

TEST_F(DeliveryNoteCalc, AnExistingFileIsReplacedWholeWithNothingLeftBeside) {
  QFile old(target_);
  ASSERT_TRUE(old.open(QIODevice::WriteOnly));
  old.write("an older note");
  old.close();

  ASSERT_TRUE(write(threeLineOrder())) << lastError_.toStdString();
  EXPECT_TRUE(test::isCompoundFile(target_));
  EXPECT_EQ(QDir(work_.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QFileInfo(target_).fileName()});
}

TEST_F(DeliveryNoteCalc, TheDesksProfileIsReusedAndASecondExportMeanwhileGetsItsOwn) {
  const QString cache = work_.filePath("cache");
  const ScopedVariable cacheHome("XDG_CACHE_HOME", cache);
  // Temporary profiles go to a folder of this test's own: other exports
  // running meanwhile make theirs in the shared one.
  const QString temporaries = work_.filePath("tmp");
  ASSERT_TRUE(QDir().mkpath(temporaries));
  const ScopedVariable tmpdir("TMPDIR", temporaries);
  const auto temporaryProfiles = [&] {
    return QDir(temporaries).entryList({"orderdesk-calc-*"}, QDir::Dirs | QDir::Hidden);
  };
  ASSERT_EQ(temporaryProfiles().join(' ').toStdString(), "");
  const QString shared = cache + "/orderdesk/calc-profile";

  CalcSpreadsheetEngine first;
  EXPECT_TRUE(writeDeliveryNote(threeLineOrder(), target_, first)) << first.lastError().toStdString();
  EXPECT_TRUE(QDir(shared + "/user").exists());
  {
    QLockFile held(shared + ".lock");
    ASSERT_TRUE(held.tryLock(0));  // released by the first export
    QFile::remove(target_);
    CalcSpreadsheetEngine second;
    EXPECT_TRUE(writeDeliveryNote(threeLineOrder(), target_, second)) << second.lastError().toStdString();
    EXPECT_TRUE(test::isCompoundFile(target_));
  }
  EXPECT_EQ(test::processesMentioning(cache), 0);
  EXPECT_EQ(temporaryProfiles().join(' ').toStdString(), "");
}

TEST_F(DeliveryNoteCalc, ASofficeLeftOnTheDesksProfileByACrashedDeskIsEndedFirst) {
  const QString cache = work_.filePath("cache");
  const ScopedVariable cacheHome("XDG_CACHE_HOME", cache);
  const QString shared = cache + "/orderdesk/calc-profile";
  // What a desk killed in the middle of an export leaves: soffice running
  // on the shared profile, its lock free.
  ASSERT_TRUE(QDir().mkpath(shared));
  QProcess office;
  office.setProgram("/usr/bin/soffice");
  office.setArguments({"--headless", "--invisible", "--norestore", "--nodefault",
                       "-env:UserInstallation=" + QUrl::fromLocalFile(shared).toString(QUrl::FullyEncoded),
                       "--accept=pipe,name=leftover_" + QString::number(QCoreApplication::applicationPid()) + ";urp;"});
  office.setStandardOutputFile(QProcess::nullDevice());
  office.setStandardErrorFile(QProcess::nullDevice());
  qint64 leftover = 0;  // its own session and process group
  ASSERT_TRUE(office.startDetached(&leftover));
  QDeadlineTimer up(20000);
  while (!QFile::exists(shared + "/user/registrymodifications.xcu") && !up.hasExpired()) QThread::msleep(50);
  QThread::msleep(1500);  // past its first-start restart, listening
  ASSERT_GT(test::processesMentioning(cache), 0);

  CalcSpreadsheetEngine engine;
  EXPECT_TRUE(writeDeliveryNote(threeLineOrder(), target_, engine)) << engine.lastError().toStdString();
  EXPECT_TRUE(test::isCompoundFile(target_));
  QDeadlineTimer gone(5000);
  while (test::processesMentioning(cache) > 0 && !gone.hasExpired()) QThread::msleep(50);
  EXPECT_EQ(test::processesMentioning(cache), 0);
  if (test::processesMentioning(cache) > 0) ::kill(-static_cast<pid_t>(leftover), SIGKILL);
}

TEST_F(DeliveryNoteCalc, ASpreadsheetProgramThatDiesFailsTheNextStepsQuickly) {
  CalcSpreadsheetEngine engine(settings_);
  ASSERT_TRUE(engine.start()) << engine.lastError().toStdString();
  ASSERT_TRUE(engine.newWorkbook());
  const qint64 group = engine.sofficeProcessId();
  ASSERT_GT(group, 0);
  ::kill(-static_cast<pid_t>(group), SIGKILL);
  EXPECT_FALSE(engine.setCellAsTyped("A1", "1"));
  EXPECT_FALSE(engine.saveAs(target_));
  engine.quit();
  EXPECT_FALSE(QFile::exists(target_));
}

}  // namespace
}  // namespace desk

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
