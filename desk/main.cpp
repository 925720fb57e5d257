// orderdesk: the agent's desk. Settings from config.ini beside the program,
// then the login; the desk ends when the login does not succeed.
#include <QApplication>
#include <QMessageBox>

#include "desk/core/desk_app.h"
#include "desk/core/desk_config.h"
#include "desk/core/desk_main_window.h"
#include "desk/core/http_exchange_fetcher.h"
#include "desk/core/message_boxes.h"
#include "desk/orders/order_detail_launcher.h"

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  // Closing the main window only hides it in the tray.
  application.setQuitOnLastWindowClosed(false);

  std::string error;
  const auto config = desk::DeskConfig::load(desk::DeskConfig::defaultFile(), &error);
  if (!config) {
    QMessageBox::critical(nullptr, desk::kMessageTitle, QString::fromLocal8Bit(error.c_str()));
    return 1;
  }
  // The detail window's goods files come through a fetcher of its own.
  desk::OrderDetailLauncher detail;
  desk::HttpExchangeFetcher detailFetcher(config->address(), config->road(), config->keyText());
  desk::QtMessageBoxes detailBoxes;
  desk::DeskAppOptions options;
  options.detail = &detail;
  desk::DeskApp desk(*config, options);
  detail.attach({desk.channel(), detailFetcher, detailBoxes, &desk.mainWindow()});
  QObject::connect(&desk.mainWindow(), &desk::DeskMainWindow::quitRequested, &application, &QApplication::quit);
  if (!desk.start()) return 0;
  return application.exec();
}
