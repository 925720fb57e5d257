#include "hub/windowed_hub.h"

#include <cstdio>

#include <QApplication>
#include <QMessageBox>

#include "hub/core/database_link.h"
#include "protocol/payload_cipher.h"

namespace hub {

WindowedHub::WindowedHub(WindowedHubOptions options)
    : options_(std::move(options)), log_(clock_, feed_), window_(options_.seams) {
  if (!options_.endProcess) options_.endProcess = [] { QCoreApplication::quit(); };
  window_.listenTo(feed_);
  QObject::connect(&window_, &HubWindow::quitConfirmed, [this] { shutdown(); });
  window_.show();
}

WindowedHub::~WindowedHub() {
  // Stopped before the window goes: no worker may still log into it.
  if (service_) service_->stop();
}

bool WindowedHub::start(std::string* error) {
  if (service_) return true;
  config_ = HubConfig::load(options_.settingsFile, error);
  if (!config_) return false;
  cipher_ = std::make_unique<proto::PayloadCipher>(config_->keyText);
  db_ = std::make_unique<DatabaseLink>(DatabaseLink::paramsFrom(*config_), log_);
  db_->setPeriodListener([this](int periodMs) { feed_.reconnectPeriodChanged(periodMs); });
  service_ = std::make_unique<HubService>(*db_, log_, config_->road, *cipher_, &feed_);
  window_.attach(service_.get());

  HubOptions listen = options_.listen;
  listen.runReconnectTimer = false;  // 时钟2 runs the reconnect step
  if (!service_->start(listen)) {
    if (service_->newOrderPort() == 0) logUnopenedPort(listen.newOrderPort);
    if (service_->deskPort() == 0) logUnopenedPort(listen.deskPort);
  }
  window_.setReconnectPeriod(service_->reconnectPeriodMs());
  return true;
}

void WindowedHub::logUnopenedPort(int port) {
  // "  无法监听端口" followed by the port number.
  log_.line("  \xce\xde\xb7\xa8\xbc\xe0\xcc\xfd\xb6\xcb\xbf\xda" + std::to_string(port));
}

void WindowedHub::shutdown() {
  if (service_) service_->stop();
  options_.endProcess();
}

int runWindowed(int argc, char** argv, const std::filesystem::path& settingsFile) {
  QApplication app(argc, argv);
  // Hidden in the notification area is not closed: only a confirmed close ends the hub.
  app.setQuitOnLastWindowClosed(false);
  WindowedHub hub({settingsFile, {}, {}, {}});
  std::string error;
  if (!hub.start(&error)) {
    std::fprintf(stderr, "orderhub: %s\n", error.c_str());
    QMessageBox::critical(&hub.window(), QStringLiteral("操作提示"), QString::fromLocal8Bit(error.c_str()));
    return 1;
  }
  return app.exec();
}

}  // namespace hub
