#include "hub/windowed_hub.h"

#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <cstdio>
#include <thread>

#include <QApplication>
#include <QMessageBox>

#include "gui/chinese_qt.h"
#include "hub/core/database_link.h"
#include "protocol/payload_cipher.h"

namespace hub {

WindowedHub::WindowedHub(WindowedHubOptions options)
    : options_(std::move(options)), log_(clock_, feed_), window_(options_.seams) {
  // exit, not quit: quit would close the window again, and ask again.
  if (!options_.endProcess) options_.endProcess = [] { QCoreApplication::exit(0); };
  window_.listenTo(feed_);
  QObject::connect(&window_, &HubWindow::quitConfirmed, [this] { shutdown(); });
  QObject::connect(&window_, &HubWindow::reconnectDue, [this] { reconnectInBackground(); });
  reconnectPool_.setMaxThreadCount(1);
  window_.show();
}

// Stopped before the window goes: no worker may still log into it.
WindowedHub::~WindowedHub() {
  stopService();
  if (logFile_) log_.removeSink(*logFile_);
}

void WindowedHub::stopService() {
  reconnectPool_.waitForDone();
  if (service_) service_->stop();
}

void WindowedHub::reconnectInBackground() {
  // A period that comes while an attempt still runs is skipped.
  if (!service_ || reconnecting_.exchange(true)) return;
  reconnectPool_.start([this] {
    service_->reconnectTick();
    reconnecting_ = false;
  });
}

bool WindowedHub::start(std::string* error) {
  if (service_) return true;
  config_ = HubConfig::load(options_.settingsFile, error);
  if (!config_) return false;
  // The console clears itself every minute: the file keeps what it showed.
  logFile_ = std::make_unique<LogFile>(options_.settingsFile.parent_path(), config_->logDays);
  log_.addSink(*logFile_);
  cipher_ = std::make_unique<proto::PayloadCipher>(config_->keyText);
  db_ = std::make_unique<DatabaseLink>(DatabaseLink::paramsFrom(*config_), log_);
  db_->setPeriodListener([this](int periodMs) { feed_.reconnectPeriodChanged(periodMs); });
  service_ = std::make_unique<HubService>(*db_, log_, config_->road, *cipher_, &feed_);
  window_.attach(service_.get());

  HubOptions listen = hubOptionsFrom(*config_, options_.listen);
  listen.runReconnectTimer = false;  // 时钟2 runs the reconnect step
  if (!options_.portsFromSettings) {
    listen.deskPort = options_.listen.deskPort;
    listen.plainDesks = true;
    listen.tlsCert.clear();
    listen.statusPort = options_.listen.statusPort;
  }
  if (!service_->start(listen)) {
    if (service_->newOrderPort() == 0) logUnopenedPort(listen.newOrderPort);
    if (listen.plainDesks && service_->deskPort() == 0) logUnopenedPort(listen.deskPort);
    if (!listen.tlsCert.empty() && service_->tlsPort() == 0) logUnopenedPort(listen.tlsPort);
    if (listen.statusPort > 0 && service_->statusPort() == 0) logUnopenedPort(listen.statusPort);
  }
  window_.setReconnectPeriod(service_->reconnectPeriodMs());
  return true;
}

void WindowedHub::logUnopenedPort(int port) {
  // "  无法监听端口" followed by the port number.
  log_.line("  \xce\xde\xb7\xa8\xbc\xe0\xcc\xfd\xb6\xcb\xbf\xda" + std::to_string(port));
}

void WindowedHub::shutdown() {
  stopService();
  options_.endProcess();
}

namespace {

// SIGTERM / SIGINT (a service manager, Ctrl+C) end the hub as a confirmed
// close does, instead of killing it amid its work. Taken by a thread of its
// own with sigwait, so no code runs inside a signal handler.
class StopSignals {
 public:
  // Before any thread starts: threads inherit the blocked mask.
  StopSignals() {
    sigemptyset(&set_);
    sigaddset(&set_, SIGTERM);
    sigaddset(&set_, SIGINT);
    pthread_sigmask(SIG_BLOCK, &set_, nullptr);
  }
  ~StopSignals() { finish(); }
  // Before the hub goes: the watcher no longer reaches it.
  void finish() {
    if (!watcher_.joinable()) return;
    done_ = true;
    pthread_kill(watcher_.native_handle(), SIGTERM);
    watcher_.join();
  }
  void onStop(WindowedHub& hub) {
    watcher_ = std::thread([this, &hub] {
      int signal = 0;
      sigwait(&set_, &signal);
      if (done_) return;
      QMetaObject::invokeMethod(&hub.window(), [&hub] { hub.shutdown(); }, Qt::QueuedConnection);
    });
  }

 private:
  sigset_t set_;
  std::atomic<bool> done_{false};
  std::thread watcher_;
};

}  // namespace

int runWindowed(int argc, char** argv, const std::filesystem::path& settingsFile) {
  StopSignals stopSignals;
  QApplication app(argc, argv);
  // Hidden in the notification area is not closed: only a confirmed close ends the hub.
  app.setQuitOnLastWindowClosed(false);
  gui::useChineseQtTexts();
  WindowedHub hub({settingsFile, {}, {}, {}, /*portsFromSettings=*/true});
  std::string error;
  if (!hub.start(&error)) {
    std::fprintf(stderr, "orderhub: %s\n", error.c_str());
    QMessageBox::critical(&hub.window(), QStringLiteral("操作提示"), QString::fromLocal8Bit(error.c_str()));
    return 1;
  }
  stopSignals.onStop(hub);
  const int code = app.exec();
  stopSignals.finish();
  return code;
}

}  // namespace hub
