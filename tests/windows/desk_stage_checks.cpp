// The desk's checks on the stage that wine_stage sets up: the real hub,
// MariaDB and HTTP, reached as a Windows PC reaches them. Built for Windows
// (run under Wine by the Windows build's tests) and for Linux (the same
// refill measured natively). The desk's own windows, message boxes and,
// on Windows, sounds through PlaySound.
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QTcpSocket>
#include <QTextEdit>
#include <QTimer>
#include <QtTest>
#include <memory>
#include <mutex>

#ifdef _WIN32
#include <windows.h>
#endif

#include "desk/core/desk_app.h"
#include "desk/core/desk_main_window.h"
#include "desk/core/desk_window_actions.h"
#include "desk/core/message_boxes.h"
#include "desk/core/popups.h"
#include "desk/core/system_sound_player.h"
#include "desk/orders/order_detail_launcher.h"
#include "desk/orders/order_detail_window.h"
#include "desk/orders/spreadsheet_calc_engine.h"
#include "desk/waybills/barcode.h"
#include "desk/waybills/label_layout.h"
#include "desk/waybills/print_font.h"
#include "desk/waybills/waybill_printing.h"
#include "protocol/messages.h"
#include "tests/support/desk_driver.h"
#include "tests/support/recording_fakes.h"

using namespace desk;

namespace {

QString stageValue(const char* name) { return qEnvironmentVariable(name); }
QString signalFile(const QString& name) { return QDir(stageValue("OD_WINE_SIGNALS")).filePath(name); }

// Asks the stage for something and waits for its answer.
bool askStage(const QString& request, const QString& answer, int timeoutMs) {
  QFile::remove(signalFile(answer));
  QFile file(signalFile(request));
  if (!file.open(QIODevice::WriteOnly)) return false;
  file.close();
  return QTest::qWaitFor([&] { return QFile::exists(signalFile(answer)); }, timeoutMs);
}

// The real sound player, with what it was asked to play noted.
class NotedSound final : public SoundPlayer {
 public:
  void play(const QString& path) override {
    {
      std::lock_guard lock(mutex_);
      played_ << path.section(u'/', -1);
    }
    real_.play(path);
  }
  QStringList played() {
    std::lock_guard lock(mutex_);
    return played_;
  }

 private:
  std::mutex mutex_;
  QStringList played_;
#ifdef _WIN32
  SystemSoundPlayer real_;
#else
  struct Silent final : SoundPlayer {
    void play(const QString&) override {}
  } real_;  // the Linux run measures; its sound is tested elsewhere
#endif
};

// The desk with its own message boxes, or with `boxes` (where a modal box
// would wait for a click).
struct Agent {
  NotedSound sound;
  OrderDetailLauncher detail{OrderDetailSetup{QStringLiteral(OD_COURIER_LIST), {}, DetailActions{}}};
  std::unique_ptr<DeskApp> app;
  explicit Agent(MessageBoxes* boxes = nullptr) {
    app = std::make_unique<DeskApp>(
        DeskConfig::fromValues("127.0.0.1", stageValue("OD_WINE_HTTP_ADDRESS").toStdString(),
                               stageValue("OD_WINE_ROAD").toStdString(),
                               QByteArray::fromHex(stageValue("OD_WINE_KEYTEXT_HEX").toLatin1()).toStdString()),
        DeskAppOptions{3124, QStringLiteral(OD_SOUND_DIR), &detail, boxes, &sound, nullptr, nullptr, {}});
    // As the program attaches it: what went out is said in the status line.
    detail.attach(OrderDetailServices{app->orders(), app->channel(), app->boxes(), &app->mainWindow(),
                                      [this](const QString& text) { app->mainWindow().showStatus(text); }});
  }
  DeskMainWindow& main() { return app->mainWindow(); }
  int rows() { return main().orderModel().rowCount(); }
  QString cell(int row, int column) { return main().orderModel().text(row, column); }
  int rowOf(const QString& sn) {
    for (int r = 0; r < rows(); ++r)
      if (cell(r, 1) == sn) return r;
    return -1;
  }
  void query() { QTest::mouseClick(test::childOf<QPushButton>(main(), "按钮_查询"), Qt::LeftButton); }
  QString history() { return test::childOf<QTextEdit>(main(), "超级编辑框_聊天记录")->toPlainText(); }
  int rosterRows() { return test::childOf<QListWidget>(main(), "列表框1")->count(); }
  QString onlineState() { return test::childOf<QLabel>(main(), "标签_在线状态")->text(); }
  int offlineBoxes() {
    int open = 0;
    for (QMessageBox* box : main().findChildren<QMessageBox*>())
      if (box->isVisible() && box->text() == kServerOfflineText) ++open;
    return open;
  }
};

// The web shop's notice, as its checkout hook sends it.
QByteArray sendNotice(const std::string& sn) {
  QTcpSocket socket;
  socket.connectToHost(QStringLiteral("127.0.0.1"), 3123);
  if (!socket.waitForConnected(5000)) return {};
  const std::string notice = proto::msg::buildNewOrderNotice(sn);
  socket.write(notice.data(), qint64(notice.size()));
  QByteArray answer;
  while (socket.waitForReadyRead(10000)) answer += socket.readAll();
  return answer;
}

// The print dialog answered with a PDF file in the signals folder.
class PdfFileDialogs final : public PrintDialogs {
 public:
  explicit PdfFileDialogs(QString path) : path_(std::move(path)) {}
  bool choosePrinter(QPrinter& printer, QWidget*) override {
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path_);
    return true;
  }
  void preview(QPrinter&, QWidget*, const std::function<void(QPrinter&)>&) override {}

 private:
  QString path_;
};

}  // namespace

class DeskStageChecks : public QObject {
  Q_OBJECT

 private slots:
  void loginAndTodaysList() {
    Agent a;
    QVERIFY(test::startAs(*a.app, "kefu1", "pw1"));
    QTRY_COMPARE_WITH_TIMEOUT(a.onlineState(), QStringLiteral("在线"), 10000);
    a.query();
    QTRY_COMPARE_WITH_TIMEOUT(a.rows(), 3, 15000);
    const int r = a.rowOf(QStringLiteral("2012010302"));
    QVERIFY(r >= 0);
    QCOMPARE(a.cell(r, 3), QStringLiteral("王五"));
    QCOMPARE(a.cell(r, 11), QStringLiteral("未确认"));
    QVERIFY(a.cell(r, 14).contains(QStringLiteral("人民路88号B座")));  // 地址
    // For a person to look at: the main window as Windows draws it.
    if (const QString shots = stageValue("OD_WINE_SCREENSHOTS"); !shots.isEmpty())
      QVERIFY(a.main().grab().save(QDir(shots).filePath(QStringLiteral("main-windows.png"))));
  }

  void newOrderPopupAndItsSound() {
    Agent a;
    QVERIFY(test::startAs(*a.app, "kefu1", "pw1"));
    QTRY_COMPARE_WITH_TIMEOUT(a.onlineState(), QStringLiteral("在线"), 10000);
    QCOMPARE(sendNotice("2012010304").toStdString(), std::string(proto::msg::kNoticeOk));
    QTRY_VERIFY_WITH_TIMEOUT(a.rowOf(QStringLiteral("2012010304")) >= 0, 10000);
    NewOrderPopup* popup = a.app->actions().newOrderPopup();
    QVERIFY(popup);
    QTRY_VERIFY_WITH_TIMEOUT(popup->isVisible(), 5000);
    QCOMPARE(popup->cell(0, 1), QStringLiteral("2012010304"));
    QVERIFY(a.sound.played().contains(QStringLiteral("dingdong.wav")));
#ifdef _WIN32
    // PlaySound played the file to the audio device, which is a file here:
    // the WAV's samples, byte for byte.
    QFile wav(QStringLiteral(OD_SOUND_DIR "/dingdong.wav"));
    QVERIFY(wav.open(QIODevice::ReadOnly));
    const QByteArray bytes = wav.readAll();
    const qsizetype data = bytes.indexOf("data");
    QVERIFY(data > 0);
    const QByteArray samples = bytes.mid(data + 8);
    QFile captured(stageValue("OD_WINE_SOUND_CAPTURE"));
    QTRY_VERIFY_WITH_TIMEOUT(captured.size() >= samples.size(), 10000);
    QVERIFY(captured.open(QIODevice::ReadOnly));
    QVERIFY(captured.readAll().startsWith(samples));
#endif
  }

  void detailConfirmAndShip() {
    test::RecordingBoxes boxes;
    Agent a(&boxes);
    QVERIFY(test::startAs(*a.app, "kefu1", "pw1"));
    a.query();
    QTRY_COMPARE_WITH_TIMEOUT(a.rows(), 3, 15000);
    const int r = a.rowOf(QStringLiteral("2012010301"));
    QVERIFY(r >= 0);
    bool confirmed = false, shipped = false;
    QTimer::singleShot(0, [&] {
      OrderDetailWindow& w = *a.detail.openWindow();
      auto* confirm = test::childOf<QPushButton>(w, "按钮_确认订单");
      confirm->click();
      confirmed = QTest::qWaitFor([&] { return a.cell(r, 11) == QStringLiteral("已分单"); }, 10000);
      auto* ship = test::childOf<QPushButton>(w, "按钮_发货");
      if (confirmed && QTest::qWaitFor([&] { return ship->isEnabled(); }, 10000)) {
        auto* box = test::childOf<QComboBox>(w, "组合框_快递公司");
        box->setCurrentIndex(box->findText(QStringLiteral("EMS快递")));
        test::childOf<QLineEdit>(w, "编辑框_快递单号")->setText(QStringLiteral("EA123456789CN"));
        ship->click();
        shipped = QTest::qWaitFor([&] { return a.cell(r, 12) == QStringLiteral("已发货"); }, 10000);
      }
      w.accept();
    });
    a.detail.openDetail(a.app->orders().keyAt(r));
    QVERIFY(confirmed);
    QVERIFY(shipped);
    QCOMPARE(a.cell(r, 18), QStringLiteral("EMS快递"));
    QCOMPARE(a.cell(r, 19), QStringLiteral("EA123456789CN"));
    QVERIFY(boxes.texts.isEmpty());  // said in the status line, not boxed
    QVERIFY2(a.main().statusText().endsWith(QStringLiteral(" 发货成功")), qPrintable(a.main().statusText()));
  }

  // The 汇通 form printed to a PDF beside what placeTexts() says; the
  // stage's check reads the PDF back (poppler) at those points.
  void waybillPrintedToPdf() {
    PdfFileDialogs dialogs(signalFile(QStringLiteral("waybill.pdf")));
    const WaybillLayout& layout = waybillLayout(Courier::Ht);
    const FieldValues values{{QStringLiteral("编辑框_寄姓名"), QStringLiteral("张三")},
                             {QStringLiteral("编辑框_寄电话"), QStringLiteral("020-12345678")},
                             {QStringLiteral("编辑框_收姓名"), QStringLiteral("李四")},
                             {QStringLiteral("编辑框_收地址"), QStringLiteral("北京市东城区长安街1号")},
                             {QStringLiteral("编辑框_收手机"), QStringLiteral("13800000001")}};
    const QFont font = waybillFont();
    QVERIFY(printWaybill(layout, {values}, font, dialogs, nullptr));
    QJsonArray placed;
    for (const PlacedText& t : placeTexts(layout, values))
      placed.append(QJsonObject{{"text", t.text}, {"x", t.x}, {"y", t.y}, {"pt", t.pt}});
    QFile json(signalFile(QStringLiteral("waybill.json")));
    QVERIFY(json.open(QIODevice::WriteOnly));
    json.write(QJsonDocument(QJsonObject{{"family", font.family()},
                                         {"paperWidthMm", layout.paperWidthMm},
                                         {"paperHeightMm", layout.paperHeightMm},
                                         {"placed", placed}})
                   .toJson());
  }

  // Electronic waybill labels with their barcodes drawn by the Windows
  // build's zint, printed to a PDF that the stage's --after program decodes
  // on Linux with zxing (read_label_barcodes).
  void labelBarcodesPrinted() {
    QVERIFY(barcodesBuiltIn());
    PdfFileDialogs dialogs(signalFile(QStringLiteral("labels.pdf")));
    auto label = [](const QString& number, const QString& orderNumber) {
      ElectronicLabel l;
      l.courierName = QStringLiteral("中通快递");
      l.number = number;
      l.bulkpen = QStringLiteral("广州 790");
      l.recipient = {QStringLiteral("李四"), QStringLiteral("13912345678"), {},
                     QStringLiteral("广东广州市天河区体育西路东方明珠小区2栋5单元2509室"), {}};
      l.sender = {QStringLiteral("张三"), QStringLiteral("13800138000"), {}, QStringLiteral("上海市浦东新区张江路1号"),
                  QStringLiteral("好物小店")};
      l.orderNumber = orderNumber;
      return l;
    };
    const std::vector<ElectronicLabel> labels{label(QStringLiteral("75312175460790"), QStringLiteral("2011122301")),
                                              label(QStringLiteral("SF1234567890123"), QStringLiteral("2011122302"))};
    QVERIFY(printLabels(labels, LabelPaper::Mm76x130, waybillFont(), dialogs, nullptr));
    QJsonArray pages;
    for (const ElectronicLabel& l : labels) pages.append(QJsonArray{l.orderNumber, l.number});
    QFile json(signalFile(QStringLiteral("labels.json")));
    QVERIFY(json.open(QIODevice::WriteOnly));
    json.write(QJsonDocument(QJsonObject{{"pages", pages}}).toJson());
  }

  void chatBetweenTwoDesks() {
    Agent a, b;
    QVERIFY(test::startAs(*a.app, "kefu1", "pw1"));
    QVERIFY(test::startAs(*b.app, QStringLiteral("小王"), "pw2"));
    QTRY_VERIFY_WITH_TIMEOUT(a.rosterRows() == 2 && b.rosterRows() == 2, 10000);
    auto* input = test::childOf<QLineEdit>(a.main(), "编辑框1");
    input->setText(QStringLiteral("你好，今天的单"));
    QTest::keyClick(input, Qt::Key_Return);
    QTRY_VERIFY_WITH_TIMEOUT(b.history().contains(QStringLiteral("kefu1：你好，今天的单")), 10000);
    QVERIFY(a.history().contains(QStringLiteral("你好，今天的单")));
    QTRY_VERIFY_WITH_TIMEOUT(b.sound.played().contains(QStringLiteral("msg.wav")), 5000);
  }

  void loginAgainAfterTheHubWentAway() {
    Agent a;
    QVERIFY(test::startAs(*a.app, "kefu1", "pw1"));
    QTRY_COMPARE_WITH_TIMEOUT(a.onlineState(), QStringLiteral("在线"), 10000);
    QVERIFY(askStage(QStringLiteral("stop-hub"), QStringLiteral("hub-stopped"), 30000));
    // The next 10-s tick finds no hub.
    QTRY_VERIFY_WITH_TIMEOUT(a.offlineBoxes() == 1, 20000);
    QCOMPARE(a.onlineState(), QStringLiteral("离线"));
    QVERIFY(askStage(QStringLiteral("start-hub"), QStringLiteral("hub-started"), 60000));
    QTRY_VERIFY_WITH_TIMEOUT(a.onlineState() == QStringLiteral("在线") && a.offlineBoxes() == 0, 25000);
    a.query();
    QTRY_COMPARE_WITH_TIMEOUT(a.rows(), 3, 15000);
  }

#ifdef _WIN32
  // No LibreOffice under this Wine: the agent is told so before any dialog,
  // and the engine fails with the same words instead of starting anything.
  void noLibreOfficeIsSaidPlainly() {
    test::RecordingBoxes boxes;
    QVERIFY(tellIfNoLibreOffice(boxes, nullptr));
    QCOMPARE(boxes.texts.size(), 1);
    QVERIFY(boxes.texts.front().startsWith(QStringLiteral("没有找到 LibreOffice")));
    CalcSpreadsheetEngine engine;
    QVERIFY(!engine.start());
    QCOMPARE(engine.lastError(), boxes.texts.front());
  }
#endif

  // Figures, not checks: the whole list of the stage's bulk orders, from
  // the click on 查询 to every row in the list.
  void refillFigure() {
    const int bulk = stageValue("OD_WINE_BULK").toInt();
    if (bulk == 0) QSKIP("no bulk orders on this stage");
    Agent a;
    QVERIFY(test::startAs(*a.app, "kefu1", "pw1"));
    test::childOf<QDateEdit>(a.main(), "日期框1")->setDate(QDate::currentDate().addDays(-401));
    QElapsedTimer clock;
    clock.start();
    a.query();
    QTRY_COMPARE_WITH_TIMEOUT(a.rows(), bulk + 4, 120000);
    qInfo("FIGURE refill of %d orders from the query click to the last row: %lld ms", a.rows(), clock.elapsed());
  }

#ifdef _WIN32
  // orderdesk.exe as installed, from its start to its visible login window.
  void startToLoginWindowFigure() {
    const QString program = qEnvironmentVariable("OD_WINE_ORDERDESK");
    if (program.isEmpty()) QSKIP("OD_WINE_ORDERDESK names no staged orderdesk.exe");
    // Settings for the stage beside it, and none of the build's DLLs or
    // plugins on its paths: it runs on what it was installed with.
    QFile config(QFileInfo(program).absoluteDir().filePath(QStringLiteral("config.ini")));
    QVERIFY(config.open(QIODevice::WriteOnly | QIODevice::Truncate));
    config.write("[SETUP]\r\nSERVER=127.0.0.1\r\nADDRESS=" + stageValue("OD_WINE_HTTP_ADDRESS").toLatin1() +
                 "\r\nROAD=" + stageValue("OD_WINE_ROAD").toLatin1() + "\r\nKEYTEXT=" +
                 QByteArray::fromHex(stageValue("OD_WINE_KEYTEXT_HEX").toLatin1()) + "\r\n");
    config.close();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("QT_PLUGIN_PATH"));
    environment.insert(QStringLiteral("PATH"), QStringLiteral("C:\\windows\\system32;C:\\windows"));
    QElapsedTimer clock;
    clock.start();
    QProcess desk;
    desk.setProcessEnvironment(environment);
    desk.start(program, {});
    QVERIFY(desk.waitForStarted());
    HWND login = nullptr;
    QVERIFY(QTest::qWaitFor([&] {
      login = FindWindowW(nullptr, L"用户登陆");
      return login && IsWindowVisible(login);
    }, 60000));
    qInfo("FIGURE orderdesk.exe start to its login window: %lld ms", clock.elapsed());
    desk.kill();
    desk.waitForFinished();
  }
#endif
};

QTEST_MAIN(DeskStageChecks)
#include "desk_stage_checks.moc"
