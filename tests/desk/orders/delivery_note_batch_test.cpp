// "批量出货单" with the real LibreOffice: the folder dialog, one note per
// order under the proposed names, read back with xlrd; one spreadsheet
// program for the batch; "取消" in the progress dialog after the first note.
#include "tests/support/delivery_note_dialog.h"
#include "tests/support/delivery_note_workbook.h"
#include "desk/orders/delivery_note_export.h"
#include "tests/support/private_calc_engine.h"
#include "tests/support/recording_fakes.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QProgressBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <map>

namespace desk {

namespace {

// Answers each goods request on a later turn of the event loop, as the
// download path does.
class ScriptedGoods final : public GoodsSource {
 public:
  // The id is recorded before anything is decided, so refused requests show up in `asked` too, and
  // its size is the number of the current request. With answered = 1 the first request gets its
  // goods and the second, 2 > 1, gets nullopt. A refusal returns false and never calls `arrived`.
  bool requestGoods(const QString& orderId, Arrived arrived) override {
    asked << orderId;
    if (refuse) return false;
    if (asked.size() > answered) {  // the connection is lost before this reply
      QTimer::singleShot(0, [arrived] { arrived(std::nullopt); });
      return true;
    }
    // The goods are looked up when the timer fires, not when the request is made. An id with no
    // entry gives an empty list.
    QTimer::singleShot(0, [this, orderId, arrived] { arrived(goods[orderId]); });
    return true;
  }
  std::map<QString, std::vector<GoodsListRow>> goods;
  QStringList asked;
  bool refuse = false;
  // The default is far above the three requests a test makes, so replies fail only where a test
  // lowers it.
  qsizetype answered = 100;  // requests answered before the connection is lost
};

// Orders differ in id, number and consignee alone. The date part of the fixed order time begins
// the proposed name, as in 2024-05-01-2024050100001-李四.xls. The mobile number is left unset, which
// is why B36 ends in a space.
BatchNoteOrder order(const char* id, const char* number, const char* consignee) {
  BatchNoteOrder o;
  o.orderId = id;
  o.note.orderNumber = number;
  o.note.orderTime = "2024-05-01 09:30";
  o.note.bonus = "0";
  o.note.pointsAmount = "0";
  o.note.consignee = QString::fromUtf8(consignee);
  o.note.province = "广东";
  o.note.address = "天河区体育西路1号";
  o.note.phone = "020-87654321";
  return o;
}

// Numbers and text both come back as text, so a numeric 24 reads "24". A cell that is absent gives
// an empty string, the same as an empty one.
QString cellText(const QJsonObject& workbook, const char* cell) {
  const QJsonValue value = workbook.value("cells").toObject().value(cell).toObject().value("value");
  return value.isDouble() ? QString::number(value.toDouble()) : value.toString();
}

// Runs `use` on the progress dialog once it is up.
void whenProgressShows(QObject* context, std::function<void(QProgressDialog&)> use) {
  QTimer::singleShot(10, context, [context, use] {
    auto* dialog = qobject_cast<QProgressDialog*>(QApplication::activeModalWidget());
    if (!dialog) return whenProgressShows(context, use);
    use(*dialog);
  });
}

}  // namespace

// Each test queues its dialog handlers, then calls exportDeliveryNotes, which returns when the
// batch is over. What happened is read from the ids asked for, the engines made, the message boxes
// and the folder. The temporary directory and the engine profile in it last for the whole class,
// while init() renews the notes folder and the counters.
class DeliveryNoteBatchTest : public QObject {
  Q_OBJECT

 private:
  QTemporaryDir work_;
  int enginesMade_ = 0;
  ScriptedGoods goods_;

  QString folder() const { return work_.filePath("出货单"); }
  QString profile() const { return work_.filePath("profile"); }

  DeliveryNoteSetup setup() {
    DeliveryNoteSetup s;
    s.templatePath = QString::fromUtf8(OD_DELIVERY_NOTE_TEMPLATE);
    // The callback runs for each engine made, which lets the tests tell one engine for the batch
    // from one per note, and see that none was made.
    s.makeEngine = test::privateCalcEngines(profile(), [this] { ++enginesMade_; });
    return s;
  }

  // Also fills goods_, so it must run after init() has cleared it; `refuse` and `answered` are
  // left alone and can be set beforehand. In each row the last number is quantity times the second
  // price: 2 × 79.00 = 158 and 3 × 8.00 = 24.
  std::vector<BatchNoteOrder> threeOrders() {
    goods_.goods["101"] = {{"ECS000101", "纯棉T恤", "2", "99.00", "79.00", "158"}};
    goods_.goods["102"] = {{"ECS000102", "帆布鞋", "1", "199.00", "159.00", "159"},
                           {"ECS000103", "袜子", "3", "10.00", "8.00", "24"}};
    goods_.goods["103"] = {{"ECS000104", "雨伞", "1", "49.00", "39.00", "39"}};
    // The slash in the third consignee cannot stand in a file name: the name gets 赵_六 while the
    // cell keeps 赵/六.
    return {order("101", "2024050100001", "李四"), order("102", "2024050100002", "王五"),
            order("103", "2024050100003", "赵/六")};
  }

  QStringList filesInFolder() const { return QDir(folder()).entryList(QDir::Files | QDir::Hidden, QDir::Name); }

  void chooseFolder() {
    test::whenSaveDialogOpens(this, [this](QFileDialog& d) { test::acceptSaveDialog(d, folder()); });
  }

 private slots:
  void init() {
    enginesMade_ = 0;
    // Assigning a fresh object also puts `refuse` and `answered` back to their defaults, so no
    // test inherits another's failure.
    goods_ = {};
    QDir(folder()).removeRecursively();
    QVERIFY(QDir().mkpath(folder()));
  }

  // Runs after each test, so a spreadsheet process left on the profile fails the test that started
  // it.
  void cleanup() { QCOMPARE(test::processesMentioning(profile()), 0); }

  void freeNamesCountOn() {
    QCOMPARE(freeNotePath(folder(), "a"), QDir(folder()).filePath("a.xls"));
    // The unnamed QFile closes at the end of the statement and leaves an empty file, which is
    // enough to take the name. Counting goes from "a" straight to "a (2)".
    QFile(QDir(folder()).filePath("a.xls")).open(QIODevice::WriteOnly);
    QCOMPARE(freeNotePath(folder(), "a"), QDir(folder()).filePath("a (2).xls"));
    QFile(QDir(folder()).filePath("a (2).xls")).open(QIODevice::WriteOnly);
    QCOMPARE(freeNotePath(folder(), "a"), QDir(folder()).filePath("a (3).xls"));
  }

  // One note per order with its own goods, under the proposed names (one
  // already there gets " (2)"); the spreadsheet program started once.
  void threeNotesIntoTheChosenFolder() {
    // Takes the second order's proposed name, so that note alone has to move to " (2)".
    QFile already(QDir(folder()).filePath("2024-05-01-2024050100002-王五.xls"));
    QVERIFY(already.open(QIODevice::WriteOnly));
    already.write("not a note");
    already.close();
    QString cancelText;
    whenProgressShows(this, [&cancelText](QProgressDialog& d) {
      for (auto* b : d.findChildren<QPushButton*>()) cancelText = b->text();
    });
    chooseFolder();
    test::RecordingBoxes boxes;
    QString lastFolder;
    exportDeliveryNotes(threeOrders(), nullptr, lastFolder, goods_, boxes, setup());

    QCOMPARE(boxes.texts, QStringList());
    QCOMPARE(cancelText, QString("取消"));
    QCOMPARE(goods_.asked, (QStringList{"101", "102", "103"}));
    QCOMPARE(enginesMade_, 1);
    QCOMPARE(lastFolder, QDir(folder()).absolutePath());
    // A space sorts before a dot, so the " (2)" name comes ahead of the plain one.
    QCOMPARE(filesInFolder(), (QStringList{"2024-05-01-2024050100001-李四.xls", "2024-05-01-2024050100002-王五 (2).xls",
                                           "2024-05-01-2024050100002-王五.xls", "2024-05-01-2024050100003-赵_六.xls"}));

    const QJsonObject first = test::readWorkbook(QDir(folder()).filePath("2024-05-01-2024050100001-李四.xls"));
    QCOMPARE(cellText(first, "B2"), QString("订单编号：2024050100001"));
    QCOMPARE(cellText(first, "B5"), QString("纯棉T恤"));
    // The first order has one line, so row 6 must be empty; text here would mean another order's
    // goods had got into it.
    QCOMPARE(cellText(first, "A6"), QString());
    QCOMPARE(cellText(first, "B34"), QString("李四"));
    const QJsonObject second = test::readWorkbook(QDir(folder()).filePath("2024-05-01-2024050100002-王五 (2).xls"));
    QCOMPARE(cellText(second, "B2"), QString("订单编号：2024050100002"));
    QCOMPARE(cellText(second, "A5"), QString("ECS000102"));
    QCOMPARE(cellText(second, "B6"), QString("袜子"));
    QCOMPARE(cellText(second, "F6"), QString("24"));
    const QJsonObject third = test::readWorkbook(QDir(folder()).filePath("2024-05-01-2024050100003-赵_六.xls"));
    QCOMPARE(cellText(third, "B5"), QString("雨伞"));
    QCOMPARE(cellText(third, "B34"), QString("赵/六"));
    QFile kept(already.fileName());
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), QByteArray("not a note"));
  }

  // 取消 once the first note is saved: that note stays, whole, and nothing
  // else is left in the folder.
  void cancelAfterTheFirstLeavesOneCompleteNote() {
    whenProgressShows(this, [](QProgressDialog& d) {
      auto* bar = d.findChild<QProgressBar*>();
      // The bar reaches 1 when the first note is done, and the click happens inside that signal,
      // before the batch goes on. Other values are ignored, so a reset to 0 does not cancel.
      QObject::connect(bar, &QProgressBar::valueChanged, &d, [&d](int value) {
        if (value != 1) return;
        for (auto* b : d.findChildren<QPushButton*>())
          if (b->text() == "取消") b->click();
      });
    });
    chooseFolder();
    test::RecordingBoxes boxes;
    QString lastFolder;
    exportDeliveryNotes(threeOrders(), nullptr, lastFolder, goods_, boxes, setup());

    QCOMPARE(boxes.texts, QStringList());
    QCOMPARE(filesInFolder(), QStringList{"2024-05-01-2024050100001-李四.xls"});
    const QString saved = QDir(folder()).filePath("2024-05-01-2024050100001-李四.xls");
    QVERIFY(test::isCompoundFile(saved));
    const QJsonObject note = test::readWorkbook(saved);
    QCOMPARE(cellText(note, "B2"), QString("订单编号：2024050100001"));
    QCOMPARE(cellText(note, "B36"), QString("020-87654321 "));
    // The second order's goods were not requested, so requests go out one at a time and not all up
    // front.
    QCOMPARE(goods_.asked, QStringList{"101"});
  }

  void refusedRequestSavesNothing() {
    goods_.refuse = true;
    chooseFolder();
    test::RecordingBoxes boxes;
    QString lastFolder;
    exportDeliveryNotes(threeOrders(), nullptr, lastFolder, goods_, boxes, setup());
    QCOMPARE(boxes.texts, QStringList{kCommFailedText});
    // An engine is made only once goods have arrived, so a refused first request starts no
    // spreadsheet program.
    QCOMPARE(enginesMade_, 0);
    QVERIFY(filesInFolder().isEmpty());
  }

  // The connection lost while the second note's goods are awaited: the
  // first note stays, the batch stops and says so once.
  void lostConnectionStopsTheBatch() {
    // Order 101 is answered, 102 gets nullopt, and 103 must not be asked for at all.
    goods_.answered = 1;
    chooseFolder();
    test::RecordingBoxes boxes;
    QString lastFolder;
    exportDeliveryNotes(threeOrders(), nullptr, lastFolder, goods_, boxes, setup());
    QCOMPARE(boxes.texts, QStringList{kCommFailedText});
    QCOMPARE(goods_.asked, (QStringList{"101", "102"}));
    QCOMPARE(filesInFolder(), QStringList{"2024-05-01-2024050100001-李四.xls"});
  }

  void cancelledFolderDialogDoesNothing() {
    test::whenSaveDialogOpens(this, [](QFileDialog& d) { d.reject(); });
    test::RecordingBoxes boxes;
    QString lastFolder;
    exportDeliveryNotes(threeOrders(), nullptr, lastFolder, goods_, boxes, setup());
    QVERIFY(goods_.asked.isEmpty());
    QCOMPARE(enginesMade_, 0);
    // Rejecting the dialog must leave the remembered folder as it was, here still empty.
    QVERIFY(lastFolder.isEmpty());
  }
};

}  // namespace desk

QTEST_MAIN(desk::DeliveryNoteBatchTest)
#include "delivery_note_batch_test.moc"
