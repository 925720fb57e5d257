// Renders the desk's windows with sample data into PNG files, to look at
// them: the login, the main window with a filled list, chat and roster, and
// both pop-ups. Usage: desk_screenshots OUTPUT_DIR (run by scripts/screenshots).
#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QPixmap>
#include <QScreen>
#include <QThread>
#include <QTableView>

#include "desk/core/chat_line.h"
#include "desk/core/desk_main_window.h"
#include "desk/core/desk_session.h"
#include "desk/core/gbk.h"
#include "desk/core/login_window.h"
#include "desk/core/popups.h"
#include "desk/orderlist/order_list_model.h"
#include "protocol/gbk_text.h"
#include "protocol/messages.h"
#include "tests/support/recording_fakes.h"

using namespace desk;

namespace {

std::string sampleRow(int i) {
  const char* names[] = {"张伟", "王芳", "李娜", "刘洋", "陈静", "杨帆"};
  const char* pays[] = {"货到付款", "支付宝", "银行汇款"};
  std::vector<std::string> f = {std::to_string(1326590000 - i * 3700), "20120115" + std::to_string(10000 + i),
                                toGbk(QString("shop_user%1").arg(i)), toGbk(names[i % 6]), "0571-8765432" + std::to_string(i % 10),
                                "1380013800" + std::to_string(i % 10), "258.00", i % 2 ? "0" : "258.00",
                                toGbk(i % 3 ? "顺丰速运" : "EMS"), toGbk(pays[i % 3]), std::to_string(i % 2),
                                std::to_string(i % 4 == 3 ? 1 : 0), i % 2 ? "0" : "2", toGbk("浙江"), toGbk("杭州"),
                                toGbk("西湖区"), toGbk("文一路88号"), "10", "0", std::to_string(500 + i), "", "",
                                "310000", "0", "0"};
  return proto::joinPieces(f, 0, f.size());
}

void save(QWidget& w, const QDir& dir, const char* name) {
  w.grab().save(dir.filePath(QString::fromUtf8(name)));
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  const QDir out(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("."));
  test::RecordingChannel channel;
  test::RecordingBoxes boxes;
  DeskSession session({channel, boxes, [] { return true; }});
  session.login().storeCredentials(QStringLiteral("张伟"), QStringLiteral("x"));

  LoginWindow login(session.login(), channel, boxes);
  login.findChild<QLineEdit*>(QStringLiteral("编辑框_姓名"))->setText(QStringLiteral("张伟"));
  login.findChild<QLineEdit*>(QStringLiteral("编辑框_密码"))->setText(QStringLiteral("secret"));
  login.show();
  QApplication::processEvents();
  save(login, out, "login.png");

  OrderStore orders;
  DeskMainWindow main({channel, boxes, session, orders, nullptr});
  std::string file;
  for (int i = 0; i < 40; ++i) file += sampleRow(i) + "\r\n";
  orders.replaceAll(ordersOfListFile(file));
  main.setUserName(session.login().user());
  main.setOnlineLook(true);
  main.setRoster({QStringLiteral("张伟"), QStringLiteral("王芳"), QStringLiteral("客服小李")});
  for (auto [time, sender, text] : {std::tuple{"09:01:12", "王芳", "早上好，今天的订单我来确认"},
                                    std::tuple{"09:01:40", "张伟", "好的，发货的我来处理"},
                                    std::tuple{"09:02:05", "客服小李", "2012011510003 顾客要求改地址"}}) {
    const auto view =
        chatLineView(proto::msg::buildChatRelay(time, toGbk(sender), toGbk(text)), session.login().user());
    main.appendChat(view.history);
  }
  // Two orders that came by "neworder|" and are not opened yet.
  session.newOrderMarks().mark(orders.at(0));
  session.newOrderMarks().mark(orders.at(1));
  main.show();
  QApplication::processEvents();
  save(main, out, "main.png");
  main.setOnlineLook(false);
  QApplication::processEvents();
  save(main, out, "main_offline.png");
  main.setOnlineLook(true);

  // Grown, filtered, after a full shop-wide search.
  main.resize(1200, 760);
  main.findChild<QLineEdit*>(QStringLiteral("编辑框_筛选"))->setText(QStringLiteral("李娜"));
  session.listRequest().begin(OrderListRequest::Kind::Search);
  session.listRequest().answered(OrderListRequest::kSearchLimit);
  QApplication::processEvents();
  save(main, out, "main_filtered.png");
  main.findChild<QLineEdit*>(QStringLiteral("编辑框_筛选"))->clear();
  main.resize(900, 600);

  NewOrderPopup popup;
  popup.addOrder({"2012-01-15 10:41", "2012011510041", QStringLiteral("货到付款"), QStringLiteral("未付款")});
  popup.addOrder({"2012-01-15 10:42", "2012011510042", QStringLiteral("支付宝"), QStringLiteral("已付款")});
  showAtBottomRight(&popup);
  QApplication::processEvents();
  save(popup, out, "new_order_popup.png");

  MessagePopup message(QStringLiteral("王芳：早上好，今天的订单我来确认"));
  showAtBottomRight(&message);
  QApplication::processEvents();
  save(message, out, "message_popup.png");

  // The whole screen: where the pop-up sits beside the main window.
  message.hide();  // close() would delete it: the pop-ups delete themselves
  main.setOnlineLook(true);
  QApplication::processEvents();
  QThread::msleep(300);
  QApplication::processEvents();
  if (QScreen* screen = QGuiApplication::primaryScreen())
    screen->grabWindow(0).save(out.filePath(QStringLiteral("screen.png")));
  return 0;
}
