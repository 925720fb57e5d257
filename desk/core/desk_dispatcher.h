#pragma once
// The handler of every HubLink event. It runs on the link's delivery thread,
// one event at a time, recognises the hub's message by its leading command
// and has each window change carried out on the GUI thread while it waits,
// so a message box holds up later messages and a pop-up exists before its
// rows are added. Every download runs off the GUI thread: order lists,
// goods lists and the backlog are fetched, then "plsdel|" is sent, in one
// place (withExchangeFile), and the finished rows go to the windows. With a
// DownloadLane they run there, and so do the new orders' rows and other
// desks' changes, which must land after a list asked before them; chat,
// the roster, messages and the pop-up with its sound do not wait for them.
#include <QString>
#include <string>

#include "desk/core/desk_actions.h"
#include "desk/core/desk_services.h"
#include "desk/core/download_lane.h"
#include "desk/core/login_state.h"
#include "desk/core/gui_executor.h"
#include "protocol/link_event.h"

namespace desk {

inline const QString kNewOrderSound = QStringLiteral("dingdong.wav");
inline const QString kChatSound = QStringLiteral("msg.wav");

class DeskDispatcher {
 public:
  struct Parts {
    DeskActions& actions;
    GuiExecutor& gui;
    LoginState& login;
    HubChannel& channel;
    ExchangeFetcher& fetcher;
    SoundPlayer& sound;
    QString soundDir;  // the directory of the executable
    DownloadLane* downloads = nullptr;  // nullptr: downloads on the delivery thread
  };
  explicit DeskDispatcher(Parts parts);

  // The HubLink handler.
  void handle(const proto::LinkEvent& event);
  // One hub message (kind 1), for callers that have the text already.
  void handleMessage(const std::string& gbkText);

  // The new-order backlog at log-in, on the GUI thread: "neworders.txt"
  // fetched, shown with one ring when it holds text, then deleted, before
  // the roster is asked for.
  void loadBacklog();

 private:
  void onNewOrder(const std::string& text);
  void onOrdersList(const std::string& text);
  void takeOrderList(const std::string& name);
  void onOrderInfo(const std::string& text);
  void onOrderChanged(const std::string& text);
  void onOrderHistory(const std::string& text);
  void onChat(const std::string& text);
  // Fetches, hands the text to `use`, then "plsdel|" whatever came back.
  template <class Use>
  void withExchangeFile(const std::string& name, Use use);
  // On the download lane, behind the downloads asked before; at once
  // without one.
  void behindDownloads(std::function<void()> task);
  void play(const QString& file);

  Parts p_;
};

}  // namespace desk
