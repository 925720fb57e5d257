#pragma once
// The desk put together: settings, the hub connection, the order store, the
// windows, the dispatcher, and the start-up from the login to the shown
// main window.
#include <QString>
#include <memory>

#include "desk/core/desk_config.h"
#include "desk/core/desk_services.h"
#include "protocol/stream_layer.h"

namespace desk {

class DeskMainWindow;
class DeskSession;
class DeskWindowActions;
class GuiExecutor;
class HubConnection;
class LoginWindow;
class MessageBoxes;
class OrderStore;
class PrintedMarks;

struct DeskAppOptions {
  int hubPort = 3124;
  QString soundDir;                   // empty: the executable's directory
  OrderDetailHost* detail = nullptr;  // nullptr: orders do not open
  // Tests hand in their own; empty means the real ones.
  MessageBoxes* boxes = nullptr;
  SoundPlayer* sound = nullptr;
  ExchangeFetcher* fetcher = nullptr;
  OrderBatchHost* batch = nullptr;  // nullptr: no batch work
  const PrintedMarks* printed = nullptr;  // waybills printed at this desk, shown in the list
  // The QSettings ini file of the main window's size and columns; empty: not kept.
  QString windowMemory;
  // The TLS layers of the hub's port (desk_tls); empty: plain.
  proto::detail::StreamLayerMaker hubLayers;
};

class DeskApp {
 public:
  explicit DeskApp(const DeskConfig& config, DeskAppOptions options = {});
  ~DeskApp();
  DeskApp(const DeskApp&) = delete;
  DeskApp& operator=(const DeskApp&) = delete;

  // Login (modal), backlog, roster request, user label, main window shown.
  // False when the agent did not log in: the desk ends.
  bool start();

  DeskMainWindow& mainWindow();
  LoginWindow& loginWindow();
  DeskWindowActions& actions();
  DeskSession& session();
  HubChannel& channel();
  ExchangeFetcher& fetcher();
  MessageBoxes& boxes();
  // The desk's orders: the main list, the pop-ups and the detail window
  // are views of it.
  OrderStore& orders();

 private:
  struct Impl;
  std::unique_ptr<Impl> d_;
};

}  // namespace desk
