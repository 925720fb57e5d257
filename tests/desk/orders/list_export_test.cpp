// "导出列表": the list as the view shows it (columns moved or hidden, rows
// in view order) to CSV read back by Python's csv module, and to .xls by the
// real LibreOffice read back with xlrd.
#include "tests/support/delivery_note_dialog.h"
#include "tests/support/delivery_note_workbook.h"
#include "desk/orders/list_export.h"
#include "tests/support/private_calc_engine.h"
#include "tests/support/recording_fakes.h"

#include <QFile>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>

namespace desk {

namespace {

// The records of a CSV file as Python's csv module reads them.
QList<QStringList> readCsv(const QString& path) {
  QProcess reader;
  reader.start("/usr/bin/python3",
               {"-I", "-c",
                "import csv, json, sys\n"
                "with open(sys.argv[1], encoding='utf-8-sig', newline='') as f:\n"
                "    print(json.dumps(list(csv.reader(f, strict=True))))\n",
                path});
  QList<QStringList> records;
  if (!reader.waitForFinished(30000) || reader.exitCode() != 0) return records;
  for (const QJsonValue& record : QJsonDocument::fromJson(reader.readAllStandardOutput()).array()) {
    QStringList fields;
    for (const QJsonValue& field : record.toArray()) fields << field.toString();
    records << fields;
  }
  return records;
}

struct Row {
  const char* number;
  const char* hidden;
  const char* consignee;
  const char* address;
  const char* phone;
};

// Addresses with commas, quotes and line breaks; a phone with a leading 0.
constexpr Row kRows[] = {
    {"2024050100002", "x", "王五", "越秀区北京路8号,\"东\"门", "02087654321"},
    {"2024050100001", "y", "李四", "天河区体育西路1号\r\n3楼", "13912345678"},
    {"2024050100003", "z", "赵\"六\"", "海珠区\n新港中路, 397号", "0"},
};

// A view as the main list is one: a hidden column, the phone moved before
// the address, rows sorted by order number.
class ShownList {
 public:
  ShownList() {
    model_.setHorizontalHeaderLabels({"订单编号", "id", "收件人", "收货地址", "电话"});
    for (const Row& r : kRows) {
      QList<QStandardItem*> items;
      for (const char* text : {r.number, r.hidden, r.consignee, r.address, r.phone})
        items << new QStandardItem(QString::fromUtf8(text));
      model_.appendRow(items);
    }
    proxy_.setSourceModel(&model_);
    view_.setModel(&proxy_);
    view_.setSortingEnabled(true);
    view_.sortByColumn(0, Qt::AscendingOrder);
    view_.horizontalHeader()->setSectionHidden(1, true);
    view_.horizontalHeader()->moveSection(4, 3);
  }
  ListTable table() const { return shownTable(view_, *view_.horizontalHeader()); }

 private:
  QStandardItemModel model_;
  QSortFilterProxyModel proxy_;
  QTableView view_;
};

const QList<QStringList> kExpected = {
    {"订单编号", "收件人", "电话", "收货地址"},
    {"2024050100001", "李四", "13912345678", "天河区体育西路1号\r\n3楼"},
    {"2024050100002", "王五", "02087654321", "越秀区北京路8号,\"东\"门"},
    {"2024050100003", "赵\"六\"", "0", "海珠区\n新港中路, 397号"},
};

}  // namespace

class ListExportTest : public QObject {
  Q_OBJECT

 private:
  QTemporaryDir work_;

  QString profile() const { return work_.filePath("profile"); }
  SpreadsheetEngineFactory engine() const { return test::privateCalcEngines(profile()); }

 private slots:
  void cleanup() { QCOMPARE(test::processesMentioning(profile()), 0); }

  void csvAsTheViewShowsIt() {
    ShownList list;
    const QString path = work_.filePath("列表.csv");
    QVERIFY(writeCsv(list.table(), path));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    QVERIFY(bytes.startsWith("\xEF\xBB\xBF订单编号,收件人,电话,收货地址\r\n"));
    QCOMPARE(readCsv(path), kExpected);
  }

  // Through the dialog: the type chosen by the name's suffix.
  void exportChosenAsCsvOrXls_data() {
    QTest::addColumn<QString>("name");
    QTest::newRow("csv") << "今天.csv";
    QTest::newRow("xls") << "今天.xls";
  }
  void exportChosenAsCsvOrXls() {
    QFETCH(QString, name);
    ShownList list;
    const QString path = work_.filePath(name);
    QFile::remove(path);
    QStringList filters;
    test::whenSaveDialogOpens(this, [&](QFileDialog& d) {
      filters = d.nameFilters();
      test::acceptSaveDialog(d, path);
    });
    test::RecordingBoxes boxes;
    QString lastFolder;
    exportOrderList(list.table(), nullptr, lastFolder, boxes, engine());
    QCOMPARE(boxes.texts, QStringList());
    QCOMPARE(filters, (QStringList{"EXCEL文件 (*.xls)", "CSV文件 (*.csv)"}));
    if (name.endsWith(".csv")) {
      QCOMPARE(readCsv(path), kExpected);
      return;
    }
    QVERIFY(test::isCompoundFile(path));
    const QJsonObject cells = test::readWorkbook(path).value("cells").toObject();
    const char* columns = "ABCD";
    for (int row = 0; row < kExpected.size(); ++row)
      for (int c = 0; c < 4; ++c) {
        const QJsonObject cell = cells.value(QString("%1%2").arg(columns[c]).arg(row + 1)).toObject();
        QCOMPARE(cell.value("type").toString(), QString("text"));
        // xlrd gives a cell's line breaks as LF
        QCOMPARE(cell.value("value").toString(), QString(kExpected[row][c]).replace("\r\n", "\n"));
      }
    QVERIFY(!cells.contains("E1"));
    QVERIFY(!cells.contains("A5"));
  }
};

}  // namespace desk

QTEST_MAIN(desk::ListExportTest)
#include "list_export_test.moc"
