#include "desk/core/desk_app.h"

#include <QCoreApplication>
#include <condition_variable>
#include <mutex>

#include "desk/core/desk_dispatcher.h"
#include "desk/core/desk_main_window.h"
#include "desk/core/desk_session.h"
#include "desk/core/desk_window_actions.h"
#include "desk/core/gui_executor.h"
#include "desk/core/http_exchange_fetcher.h"
#include "desk/core/hub_connection.h"
#include "desk/core/login_window.h"
#include "desk/core/message_boxes.h"
#include "desk/core/system_sound_player.h"
#include "protocol/messages.h"

namespace desk {

struct DeskApp::Impl {
  Impl(const DeskConfig& config, DeskAppOptions o)
      : options(std::move(o)),
        connection(config.keyText(), config.server(), options.hubPort),
        ownFetcher(config.address(), config.road(), config.keyText()),
        boxes(options.boxes ? *options.boxes : ownBoxes),
        sound(options.sound ? *options.sound : static_cast<SoundPlayer&>(ownSound)),
        fetcher(options.fetcher ? *options.fetcher : static_cast<ExchangeFetcher&>(ownFetcher)),
        session(DeskSession::Parts{connection, boxes, [this] { return open(); }}),
        main(DeskMainWindow::Parts{connection, boxes, session, orders, options.detail, options.batch,
                                   overdueHours(config.setting(kOverdueHoursKey)), options.printed}),
        actions(main, session, orders, boxes, options.detail),
        gui(&main),
        dispatcher(DeskDispatcher::Parts{actions, gui, session.login(), connection, fetcher, sound,
                                         options.soundDir.isEmpty() ? QCoreApplication::applicationDirPath()
                                                                    : options.soundDir,
                                         &downloads}),
        login(session.login(), connection, boxes, &main) {
    actions.setLoginWindow(&login);
    if (options.hubLayers) connection.useLayers(options.hubLayers);
    login.setReopen([this] { return open(); });
    if (!options.windowMemory.isEmpty()) main.rememberIn(options.windowMemory);
  }

  bool open() {
    // Put out by a login elsewhere, 上线 may come before the hub has closed
    // the old link: it goes, or the new one could not open.
    if (session.putOut()) connection.close();
    return connection.open([this](const proto::LinkEvent& event) {
      if (!handlers.enter()) return;
      dispatcher.handle(event);
      handlers.leave();
    });
  }

  // The link does not wait for a running handler when it closes, so the
  // desk does: nothing the handler uses may go while it still runs.
  class HandlerGate {
   public:
    bool enter() {
      std::lock_guard lock(mutex_);
      if (closed_) return false;
      ++running_;
      return true;
    }
    void leave() {
      std::lock_guard lock(mutex_);
      --running_;
      idle_.notify_all();
    }
    void closeAndWait() {
      std::unique_lock lock(mutex_);
      closed_ = true;
      idle_.wait(lock, [this] { return running_ == 0; });
    }

   private:
    std::mutex mutex_;
    std::condition_variable idle_;
    int running_ = 0;
    bool closed_ = false;
  };
  HandlerGate handlers;

  DeskAppOptions options;
  HubConnection connection;
  QtMessageBoxes ownBoxes;
  SystemSoundPlayer ownSound;
  HttpExchangeFetcher ownFetcher;
  MessageBoxes& boxes;
  SoundPlayer& sound;
  ExchangeFetcher& fetcher;
  DeskSession session;
  OrderStore orders;
  DeskMainWindow main;
  DeskWindowActions actions;
  GuiExecutor gui;
  DownloadLane downloads;
  DeskDispatcher dispatcher;
  LoginWindow login;
};

DeskApp::DeskApp(const DeskConfig& config, DeskAppOptions options)
    : d_(std::make_unique<Impl>(config, std::move(options))) {}

DeskApp::~DeskApp() {
  // A delivery thread waiting for the GUI thread is released first, so
  // closing the link (which joins that thread) cannot wait on it forever.
  d_->gui.shutDown();
  d_->downloads.stop();
  d_->handlers.closeAndWait();
  d_->connection.close();
}

bool DeskApp::start() {
  if (!runLogin(d_->login, d_->boxes, [this] { return d_->open(); },
                [this] { return d_->connection.failureText(); }))
    return false;
  d_->dispatcher.loadBacklog();
  if (!d_->connection.sendToHub(proto::msg::buildRecordOnlineRequest()))
    d_->boxes.inform(&d_->main, kCommFailedText);
  d_->main.setUserName(d_->session.login().user());
  d_->main.show();
  return true;
}

DeskMainWindow& DeskApp::mainWindow() { return d_->main; }
LoginWindow& DeskApp::loginWindow() { return d_->login; }
DeskWindowActions& DeskApp::actions() { return d_->actions; }
DeskSession& DeskApp::session() { return d_->session; }
HubChannel& DeskApp::channel() { return d_->connection; }
ExchangeFetcher& DeskApp::fetcher() { return d_->fetcher; }
MessageBoxes& DeskApp::boxes() { return d_->boxes; }
OrderStore& DeskApp::orders() { return d_->orders; }

}  // namespace desk
