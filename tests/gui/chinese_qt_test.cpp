// Qt's own texts in both programs: the buttons of the "操作提示" boxes of the
// desk and the hub, and the month names of the desk's date calendar.
#include <QAbstractButton>
#include <QApplication>
#include <QCalendarWidget>
#include <QDateEdit>
#include <QDir>
#include <QFileDialog>
#include <QTreeView>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include "desk/core/desk_main_window.h"
#include "desk/core/message_boxes.h"
#include "desk/orderlist/order_store.h"
#include "gui/chinese_qt.h"
#include "hub/hub_window.h"
#include "tests/support/recording_fakes.h"

namespace {

// Opens a box with `open`, which returns when the box closes; gives its
// title and the texts of its buttons, then answers it with Escape.
QStringList boxTexts(const std::function<void()>& open) {
  QStringList texts;
  QTimer::singleShot(0, [&texts] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box) return;
    texts << box->windowTitle();
    for (QAbstractButton* button : box->buttons()) texts << button->text();
    QTest::keyClick(box, Qt::Key_Escape);
  });
  open();
  return texts;
}

QStringList deskInformBox() {
  desk::QtMessageBoxes boxes;
  return boxTexts([&boxes] { boxes.inform(nullptr, QStringLiteral("通讯失败")); });
}

QStringList hubQuitBox() {
  hub::HubWindow window;
  window.show();
  return boxTexts([&window] { window.close(); });
}

QString calendarMonthOfJanuary() {
  desk::test::RecordingChannel channel;
  desk::test::RecordingBoxes boxes;
  desk::DeskSession session({channel, boxes, [] { return false; }});
  desk::OrderStore orders;
  desk::DeskMainWindow window({channel, boxes, session, orders, nullptr});
  auto* from = window.findChild<QDateEdit*>(QStringLiteral("日期框1"));
  if (!from || !from->calendarWidget()) return "<no calendar>";
  from->setDate(QDate(2012, 1, 14));
  auto* month = from->calendarWidget()->findChild<QToolButton*>(QStringLiteral("qt_calendar_monthbutton"));
  return month ? month->text() : "<no month button>";
}

}  // namespace

class ChineseQtTest : public QObject {
  Q_OBJECT
 private slots:
  void withoutTheTranslationsNothingChanges();
  void boxesAndCalendarInChinese();
  void fileDialogsAndNarrowBoxes();
};

void ChineseQtTest::withoutTheTranslationsNothingChanges() {
  const QLocale before;
  const QStringList boxBefore = deskInformBox();
  QCOMPARE(boxBefore.size(), 2);
  QTemporaryDir empty;
  QVERIFY(!gui::useChineseQtTexts(empty.path()));
  QCOMPARE(QLocale(), before);
  QCOMPARE(deskInformBox(), boxBefore);
}

void ChineseQtTest::boxesAndCalendarInChinese() {
  QVERIFY(gui::useChineseQtTexts());
  QCOMPARE(deskInformBox(), (QStringList{"操作提示", "确定"}));
  QCOMPARE(hubQuitBox(), (QStringList{"操作提示", "确定", "取消"}));
  QCOMPARE(calendarMonthOfJanuary(), QStringLiteral("一月"));
}

// What the catalogue leaves in English: a folder's type, sizes and dates in
// the file dialog (the system locale here is "C"), and a title wider than
// its box's text.
void ChineseQtTest::fileDialogsAndNarrowBoxes() {
  QVERIFY(gui::useChineseQtTexts());
  QTemporaryDir dir;
  QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("出货单")));
  QFile file(dir.filePath(QStringLiteral("a.xls")));
  QVERIFY(file.open(QIODevice::WriteOnly));
  file.write(QByteArray(2048, 'x'));
  file.close();
  QFileDialog dialog(nullptr, QStringLiteral("导出列表"), dir.path());
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.show();
  auto* view = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
  QVERIFY(view);
  QAbstractItemModel* model = view->model();
  const auto cell = [&](const QString& name, int column) {
    for (int r = 0; r < model->rowCount(view->rootIndex()); ++r)
      if (model->index(r, 0, view->rootIndex()).data().toString() == name)
        return model->index(r, column, view->rootIndex()).data().toString();
    return QStringLiteral("<no row>");
  };
  QVERIFY(QTest::qWaitFor([&] { return cell(QStringLiteral("出货单"), 2) != QStringLiteral("<no row>"); }, 5000));
  QCOMPARE(cell(QStringLiteral("出货单"), 2), QStringLiteral("文件夹"));
  QCOMPARE(cell(QStringLiteral("出货单"), 1), QString());
  QCOMPARE(cell(QStringLiteral("a.xls"), 1), QLocale().formattedDataSize(2048));
  QVERIFY2(cell(QStringLiteral("a.xls"), 1).contains(QStringLiteral("KiB")), qPrintable(cell("a.xls", 1)));
  const QDateTime modified = QFileInfo(file).lastModified();
  QCOMPARE(cell(QStringLiteral("a.xls"), 3), QLocale().toString(modified, QLocale::ShortFormat));
  QVERIFY2(!cell(QStringLiteral("a.xls"), 3).contains(QStringLiteral("Jan")), qPrintable(cell("a.xls", 3)));

  QMessageBox box(QMessageBox::Information, QStringLiteral("操作提示"), QStringLiteral("好"), QMessageBox::Ok);
  box.show();
  QVERIFY(box.width() >= box.fontMetrics().horizontalAdvance(box.windowTitle()) + 160);
}

QTEST_MAIN(ChineseQtTest)
#include "chinese_qt_test.moc"
