#pragma once
// orderhub with its console window: the window first, then the settings,
// the database link, its log line, 时钟2 and the desk listener; a confirmed
// close stops the hub (database link, every desk connection) and ends the
// process.
#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "hub/console_feed.h"
#include <QThreadPool>

#include "hub/core/clock.h"
#include "hub/core/hub_config.h"
#include "hub/core/hub_log.h"
#include "hub/core/hub_service.h"
#include "hub/core/log_file.h"
#include "hub/hub_window.h"

namespace proto {
class PayloadCipher;
}

namespace hub {

class DatabaseLink;

struct WindowedHubOptions {
  std::filesystem::path settingsFile;
  HubOptions listen;  // address and ports; the window runs the reconnect timer, the rest comes from the settings
  HubWindow::Seams seams;
  // Called once the hub has stopped after a confirmed close. Default: quit
  // the application's event loop.
  std::function<void()> endProcess;
  // PLAINPORT, TLSPORT and STATUSPORT from the settings (the program);
  // false: the ports of `listen` and no TLS port (tests on free ports).
  bool portsFromSettings = false;
};

class WindowedHub {
 public:
  // Creates and shows the window (时钟1 runs from here).
  explicit WindowedHub(WindowedHubOptions options);
  ~WindowedHub();
  WindowedHub(const WindowedHub&) = delete;
  WindowedHub& operator=(const WindowedHub&) = delete;

  // The rest of start-up. False, with the reason, when the settings stop the
  // hub (no cipher key text, a malformed NOTICEFROM); a listener that cannot open its port is only
  // logged and the hub runs on.
  bool start(std::string* error = nullptr);
  // The end: database link closed, listeners stopped, then endProcess.
  void shutdown();

  HubWindow& window() { return window_; }
  HubService* service() { return service_.get(); }

 private:
  void logUnopenedPort(int port);
  void reconnectInBackground();
  void stopService();

  WindowedHubOptions options_;
  ConsoleFeed feed_;
  SystemClock clock_;
  HubLog log_;
  HubWindow window_;
  std::optional<HubConfig> config_;
  std::unique_ptr<proto::PayloadCipher> cipher_;
  std::unique_ptr<DatabaseLink> db_;
  std::unique_ptr<LogFile> logFile_;
  std::unique_ptr<HubService> service_;
  // The reconnect step may wait up to the connect time-out: off the window
  // thread, one attempt at a time.
  QThreadPool reconnectPool_;
  std::atomic<bool> reconnecting_{false};
};

// The windowed program: exit code as for main.
int runWindowed(int argc, char** argv, const std::filesystem::path& settingsFile);

}  // namespace hub
