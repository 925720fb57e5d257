// orderdesk: the agent's desk. Settings from config.ini beside the program,
// then the login; the desk ends when the login does not succeed.
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <cstdio>
#include <functional>
#include <string_view>

#include "desk/core/desk_app.h"
#include "desk/orderlist/printed_marks.h"
#include "desk/core/desk_config.h"
#include "desk/core/desk_main_window.h"
#ifdef OD_DESK_TLS
#include "desk/core/desk_tls.h"
#endif
#include "desk/core/gbk.h"
#include "desk/core/message_boxes.h"
#include "desk/core/window_memory.h"
#include "desk/orders/order_batch_actions.h"
#include "desk/orders/order_detail_launcher.h"
#include "gui/chinese_qt.h"
#include "protocol/payload_cipher.h"

#ifndef OD_VERSION
#define OD_VERSION "unknown"
#endif

namespace {

constexpr const char* kUsage =
    "Usage: orderdesk\n"
    "The order desk of an ECSHOP shop's customer-service agents: log in with a\n"
    "back-office account, follow and process the shop's orders, print waybills and\n"
    "delivery notes, track parcels and chat. Connects to orderhub.\n"
    "\n"
    "  --help      show this text\n"
    "  --version   show the version\n"
    "\n"
    "Settings: %s, section [SETUP].\n";

}  // namespace

int main(int argc, char** argv) {
  // Answered before any window: they work without a display.
  for (int i = 1; i < argc; ++i) {
    const std::string_view option(argv[i]);
    if (option == "--help") {
      std::printf(kUsage, desk::DeskConfig::defaultFile().string().c_str());
      return 0;
    }
    if (option == "--version") {
      std::printf("orderdesk %s\n", OD_VERSION);
      return 0;
    }
  }
  QApplication application(argc, argv);
  // Closing the main window only hides it in the tray.
  application.setQuitOnLastWindowClosed(false);
  gui::useChineseQtTexts();

  const auto file = desk::DeskConfig::defaultFile();
  std::string error;
  const auto config = desk::DeskConfig::load(file, &error);
  if (!config) {
    std::fprintf(stderr, "%s\n", error.c_str());
    QMessageBox::critical(nullptr, desk::kMessageTitle,
                          QStringLiteral("设置文件 %1 的 [SETUP] 中缺少密钥 %2（须与服务端相同），程序无法启动。")
                              .arg(QString::fromStdU16String(file.u16string()),
                                   QString::fromLatin1(desk::DeskConfig::kKeyTextKey.data(),
                                                       static_cast<qsizetype>(desk::DeskConfig::kKeyTextKey.size()))));
    return 1;
  }
  if (proto::PayloadCipher::isSampleKeyText(config->keyText()))
    std::fprintf(stderr, "%s\n", desk::fromGbk(proto::PayloadCipher::kSampleKeyTextWarning).toStdString().c_str());
  // The waybills printed at this desk, beside the window's memory.
  desk::PrintedMarks printed(QFileInfo(desk::WindowMemory::defaultFile()).dir().filePath(QStringLiteral("printed-waybills.txt")));
  desk::OrderDetailLauncher detail(desk::OrderDetailSetup{{}, *config, {}, &printed});
  desk::OrderBatchSetup batchSetup{*config};
  batchSetup.marks = &printed;
  desk::OrderBatchActions batch(batchSetup);
  desk::DeskAppOptions options;
  options.hubPort = config->hubPort();
  if (config->tls()) {
#ifdef OD_DESK_TLS
    std::string why;
    auto layers = desk::tlsLayersFor(*config, &why);
    if (!layers) {
      std::fprintf(stderr, "%s: %s\n", file.string().c_str(), why.c_str());
      QMessageBox::critical(nullptr, desk::kMessageTitle,
                            why == "HUBCERT"
                                ? QStringLiteral("设置文件 %1 中的 HUBCERT 不是服务端证书的 SHA-256 指纹"
                                                 "（32 组十六进制数字，以冒号分隔），程序无法启动。")
                                      .arg(QString::fromStdString(file.string()))
                                : QStringLiteral("无法建立 TLS 连接的设置：%1").arg(QString::fromStdString(why)));
      return 1;
    }
    options.hubLayers = std::move(*layers);
#else
    QMessageBox::critical(nullptr, desk::kMessageTitle,
                          QStringLiteral("本客服端不带 TLS，无法按设置 TLS=1 连接服务端，程序无法启动。"));
    return 1;
#endif
  }
  options.detail = &detail;
  options.batch = &batch;
  options.windowMemory = desk::WindowMemory::defaultFile();
  options.printed = &printed;
  desk::DeskApp desk(*config, options);
  const std::function<QString()> agent = [&desk] { return desk.session().login().user(); };
  detail.attach({desk.orders(), desk.channel(), desk.boxes(), &desk.mainWindow(),
                 [&desk](const QString& text) { desk.mainWindow().showStatus(text); }, agent});
  // Goods for the batches come the detail window's way.
  batch.attach({desk.orders(), detail, desk.boxes(), &desk.mainWindow(), agent, &desk.channel(), &detail.sentChanges()});
  QObject::connect(&desk.mainWindow(), &desk::DeskMainWindow::quitRequested, &application, &QApplication::quit);
  if (!desk.start()) return 0;
  return application.exec();
}
