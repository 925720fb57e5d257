// The "出货单" button's flow: the save dialog, Cancel, the busy cursor and a
// note saved by the real LibreOffice under the name the agent typed.
#include "desk/orders/delivery_note_export.h"
#include "tests/support/delivery_note_dialog.h"
#include "tests/support/delivery_note_workbook.h"
#include "tests/support/private_calc_engine.h"
#include "desk/orders/spreadsheet_calc_engine.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

namespace desk {

class DeliveryNoteExportTest : public QObject {
  Q_OBJECT

 private:
  QTemporaryDir work_;
  int enginesMade_ = 0;
  bool busyWhileWriting_ = false;

  DeliveryNote note() const {
    DeliveryNote n;
    n.orderNumber = "2024050112345";
    n.orderTime = "2024-05-01 09:30";
    n.goods = {{"ECS000123", "纯棉T恤", "2", "99.00", "79.00", "158"}};
    n.bonus = "0";
    n.pointsAmount = "0";
    n.consignee = "李/四";
    n.phone = "020-87654321";
    return n;
  }

  QString profile() const { return work_.filePath("profile"); }

  DeliveryNoteSetup setup() {
    DeliveryNoteSetup s;
    s.templatePath = QString::fromUtf8(OD_DELIVERY_NOTE_TEMPLATE);
    s.makeEngine = test::privateCalcEngines(profile(), [this] {
      ++enginesMade_;
      busyWhileWriting_ = QGuiApplication::overrideCursor() &&
                          QGuiApplication::overrideCursor()->shape() == Qt::WaitCursor;
    });
    return s;
  }

  QStringList filesInWork() const { return QDir(work_.path()).entryList(QDir::Files | QDir::Hidden); }

 private slots:
  void init() {
    enginesMade_ = 0;
    busyWhileWriting_ = false;
  }

  void cleanup() { QCOMPARE(test::processesMentioning(profile()), 0); }

  // Before any note is saved the dialog opens in the documents folder, or in
  // the home folder when there is none, never in the working directory.
  void firstDialogOpensInDocumentsOrHome_data() {
    QTest::addColumn<bool>("documentsExists");
    QTest::addColumn<QString>("expected");
    QTest::newRow("documents folder") << true << "home/Documents";
    QTest::newRow("no documents folder") << false << "home";
  }

  void firstDialogOpensInDocumentsOrHome() {
    QFETCH(bool, documentsExists);
    QFETCH(QString, expected);
    QTemporaryDir home;
    QVERIFY(QDir(home.path()).mkpath("home/.config"));
    if (documentsExists) QVERIFY(QDir(home.path()).mkpath("home/Documents"));
    const QByteArray oldHome = qgetenv("HOME"), oldConfig = qgetenv("XDG_CONFIG_HOME");
    qputenv("HOME", home.filePath("home").toUtf8());
    qputenv("XDG_CONFIG_HOME", home.filePath("home/.config").toUtf8());
    QString opened;
    test::whenSaveDialogOpens(this, [&](QFileDialog& dialog) {
      opened = dialog.directory().absolutePath();
      dialog.reject();
    });
    QString lastFolder;
    exportDeliveryNote(note(), nullptr, lastFolder, setup());
    qputenv("HOME", oldHome);
    oldConfig.isNull() ? qunsetenv("XDG_CONFIG_HOME") : qputenv("XDG_CONFIG_HOME", oldConfig);

    QCOMPARE(opened, QDir(home.filePath(expected)).absolutePath());
    QCOMPARE(enginesMade_, 0);
  }

  void cancelDoesNothingAtAll() {
    QStringList filters;
    QString suffix, proposed;
    QFileDialog::AcceptMode mode = QFileDialog::AcceptOpen;
    test::whenSaveDialogOpens(this, [&](QFileDialog& dialog) {
      filters = dialog.nameFilters();
      suffix = dialog.defaultSuffix();
      mode = dialog.acceptMode();
      proposed = QFileInfo(dialog.selectedFiles().value(0)).fileName();
      dialog.reject();
    });
    QString lastFolder;
    exportDeliveryNote(note(), nullptr, lastFolder, setup());

    QCOMPARE(filters, QStringList{"EXCEL文件 (*.xls)"});
    QCOMPARE(suffix, QString("xls"));
    QCOMPARE(mode, QFileDialog::AcceptSave);
    // The consignee's "/" cannot send the note into another folder.
    QCOMPARE(proposed, QString("2024-05-01-2024050112345-李_四.xls"));
    QCOMPARE(enginesMade_, 0);
    QVERIFY(filesInWork().isEmpty());
    QVERIFY(!QDir(profile()).exists());
    QVERIFY(!QGuiApplication::overrideCursor());
    QVERIFY(lastFolder.isEmpty());
  }

  void acceptedNameGetsTheXlsSuffixAndTheNote() {
    test::whenSaveDialogOpens(
        this, [&](QFileDialog& dialog) { test::acceptSaveDialog(dialog, work_.filePath("今天的出货单")); });
    QString lastFolder;
    exportDeliveryNote(note(), nullptr, lastFolder, setup());

    const QString saved = work_.filePath("今天的出货单.xls");
    QCOMPARE(filesInWork(), QStringList{QFileInfo(saved).fileName()});
    QVERIFY(test::isCompoundFile(saved));
    const QJsonObject cells = test::readWorkbook(saved).value("cells").toObject();
    QCOMPARE(cells.value("B2").toObject().value("value").toString(), QString("订单编号：2024050112345"));
    QCOMPARE(cells.value("B34").toObject().value("value").toString(), QString("李/四"));
    QCOMPARE(enginesMade_, 1);
    QVERIFY(busyWhileWriting_);
    QVERIFY(!QGuiApplication::overrideCursor());

    // The next note's dialog opens where this one went.
    QCOMPARE(lastFolder, QDir(work_.path()).absolutePath());
    QString opened;
    test::whenSaveDialogOpens(this, [&](QFileDialog& dialog) {
      opened = dialog.directory().absolutePath();
      dialog.reject();
    });
    exportDeliveryNote(note(), nullptr, lastFolder, setup());
    QCOMPARE(opened, lastFolder);
  }
};

}  // namespace desk

QTEST_MAIN(desk::DeliveryNoteExportTest)
#include "delivery_note_export_test.moc"
