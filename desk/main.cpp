// orderdesk: the agent's desk. Settings from config.ini beside the program,
// then the login; the desk ends when the login does not succeed.
#include <QApplication>
#include <QMessageBox>
#include <cstdio>

#include "desk/core/desk_app.h"
#include "desk/core/desk_config.h"
#include "desk/core/desk_main_window.h"
#include "desk/core/message_boxes.h"
#include "desk/orders/order_detail_launcher.h"

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  // Closing the main window only hides it in the tray.
  application.setQuitOnLastWindowClosed(false);

  const auto file = desk::DeskConfig::defaultFile();
  std::string error;
  const auto config = desk::DeskConfig::load(file, &error);
  if (!config) {
    std::fprintf(stderr, "%s\n", error.c_str());
    QMessageBox::critical(nullptr, desk::kMessageTitle,
                          QStringLiteral("设置文件 %1 的 [SETUP] 中缺少密钥 %2（须与服务端相同），程序无法启动。")
                              .arg(QString::fromStdString(file.string()),
                                   QString::fromLatin1(desk::DeskConfig::kKeyTextKey.data(),
                                                       static_cast<qsizetype>(desk::DeskConfig::kKeyTextKey.size()))));
    return 1;
  }
  desk::OrderDetailLauncher detail;
  desk::DeskAppOptions options;
  options.detail = &detail;
  desk::DeskApp desk(*config, options);
  detail.attach({desk.channel(), desk.fetcher(), desk.boxes(), &desk.mainWindow()});
  QObject::connect(&desk.mainWindow(), &desk::DeskMainWindow::quitRequested, &application, &QApplication::quit);
  if (!desk.start()) return 0;
  return application.exec();
}
