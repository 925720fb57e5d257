#pragma once
// The handler of every HubLink event. It runs on the link's delivery thread,
// one event at a time, recognises the hub's message by its leading command
// and has each window change carried out on the GUI thread while it waits,
// so a message box holds up later messages and a pop-up exists before its
// rows are added. Every download runs here, off the GUI thread: order
// lists, goods lists and the backlog are fetched, then "plsdel|" is sent,
// in one place (withExchangeFile), and the finished rows go to the windows.
#include <QString>
#include <string>

#include "desk/core/desk_actions.h"
#include "desk/core/desk_services.h"
#include "desk/core/desk_session.h"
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
    DeskSession& session;
    HubChannel& channel;
    ExchangeFetcher& fetcher;
    SoundPlayer& sound;
    QString soundDir;  // the directory of the executable
  };
  explicit DeskDispatcher(Parts parts);

  // The HubLink handler.
  void handle(const proto::LinkEvent& event);
  // One hub message (kind 1), for callers that have the text already.
  void handleMessage(const std::string& gbkText);

  // The new-order backlog at log-in, on the GUI thread: "neworders.txt"
  // fetched, shown with one ring when it holds text, then deleted.
  void loadBacklog();

 private:
  void onNewOrder(const std::string& text);
  void onOrdersList(const std::string& text);
  void onOrderInfo(const std::string& text);
  void onOrderChanged(const std::string& text);
  void onOrderHistory(const std::string& text);
  void onChat(const std::string& text);
  // Fetches, hands the text to `use`, then "plsdel|" whatever came back.
  template <class Use>
  void withExchangeFile(const std::string& name, Use use);
  void play(const QString& file);

  Parts p_;
};

}  // namespace desk
