// "导出列表": the list as the view shows it (columns moved or hidden, rows
// in view order) to CSV read back by Python's csv module, and to .xls by the
// real LibreOffice read back with xlrd.
#include "tests/support/delivery_note_dialog.h"
#include "tests/support/delivery_note_workbook.h"
#include "desk/orderlist/order_list_columns.h"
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
  ListTable table(const TableChoice& choice = {}) const { return shownTable(view_, *view_.horizontalHeader(), choice); }
  QTableView& view() { return view_; }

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
    exportOrderList(list.table(), ListScope::All, nullptr, lastFolder, boxes, engine());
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

  // The selected rows only, in view order, with a hidden column asked for
  // and the dialog saying which rows go; none selected: every row.
  void selectionAndItsTitle() {
    ShownList list;
    QCOMPARE(selectedRowCount(list.view()), 0);
    list.view().setSelectionBehavior(QAbstractItemView::SelectRows);
    list.view().setSelectionMode(QAbstractItemView::MultiSelection);
    list.view().selectRow(2);
    list.view().selectRow(0);
    QCOMPARE(selectedRowCount(list.view()), 2);
    TableChoice choice;
    choice.selectedOnly = true;
    choice.alsoColumns = {1, 4, 99};  // hidden, shown already, none such
    const ListTable table = list.table(choice);
    QCOMPARE(table.titles, (QStringList{"订单编号", "收件人", "电话", "收货地址", "id"}));
    QCOMPARE(table.rows, (QList<QStringList>{{"2024050100001", "李四", "13912345678", "天河区体育西路1号\r\n3楼", "y"},
                                            {"2024050100003", "赵\"六\"", "0", "海珠区\n新港中路, 397号", "z"}}));
    QString title;
    test::whenSaveDialogOpens(this, [&](QFileDialog& d) {
      title = d.windowTitle();
      d.reject();
    });
    test::RecordingBoxes boxes;
    QString lastFolder;
    exportOrderList(table, ListScope::Selected, nullptr, lastFolder, boxes, engine());
    QCOMPARE(title, QString("导出列表（选中的 2 个订单）"));
    QCOMPARE(exportTitle(ListScope::All, 120), QString("导出列表（全部 120 个订单）"));
  }

  void theOrderListsExtraAndAmountColumns() {
    const TableChoice choice = orderExportColumns();
    auto titles = [](const QList<int>& columns) {
      QStringList out;
      for (int c : columns) out << QString::fromUtf16(kOrderListColumnTable[static_cast<std::size_t>(c)].title);
      return out;
    };
    QCOMPARE(titles(choice.alsoColumns), (QStringList{"地址", "快递公司", "快递单号"}));
    QCOMPARE(titles(choice.numberColumns), (QStringList{"总金额", "应收", "快递费", "支付费", "红包", "积分"}));
  }

  // The .xls a clerk sums: a sheet named "订单", amounts as numbers with
  // two decimals, order numbers and phones (a leading 0) still texts.
  void xlsAmountsAreNumbers() {
    ListTable table;
    table.titles = {"订单编号", "电话", "总金额", "应收"};
    table.rows = {{"2024050100001", "02087654321", "248.60", "9030.00"}, {"2024050100002", "0", "abc", "-1.50"}};
    table.numberColumns = {2, 3};
    const QString path = work_.filePath("金额.xls");
    std::unique_ptr<SpreadsheetEngine> calc = engine()();
    QVERIFY(writeXls(table, path, *calc));
    const QJsonObject book = test::readWorkbook(path);
    QCOMPARE(book.value("sheet").toString(), QString("订单"));
    const QJsonObject cells = book.value("cells").toObject();
    auto cell = [&](const char* name) { return cells.value(name).toObject(); };
    QCOMPARE(cell("A2").value("type").toString(), QString("text"));
    QCOMPARE(cell("A2").value("value").toString(), QString("2024050100001"));
    QCOMPARE(cell("B2").value("value").toString(), QString("02087654321"));
    QCOMPARE(cell("B3").value("type").toString(), QString("text"));
    QCOMPARE(cell("C1").value("type").toString(), QString("text"));  // the title
    QCOMPARE(cell("C2").value("type").toString(), QString("number"));
    QCOMPARE(cell("C2").value("value").toDouble(), 248.6);
    QCOMPARE(cell("C2").value("format").toString(), QString("0.00"));
    QCOMPARE(cell("D2").value("value").toDouble(), 9030.0);
    QCOMPARE(cell("D3").value("value").toDouble(), -1.5);
    QCOMPARE(cell("C3").value("type").toString(), QString("text"));  // not a number: kept as it stands
  }
};

}  // namespace desk

QTEST_MAIN(desk::ListExportTest)
#include "list_export_test.moc"
