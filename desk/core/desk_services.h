#pragma once
// Seams between the desk's windows and the rest: windows take these as
// arguments so tests hand in a test peer, a local HTTP server and a
// recording sound player.
#include <QString>
#include <string>

namespace desk {

// Sends one WireMessage text (GBK, plain) to the hub; the implementation
// encrypts it. False when the link refused it.
class HubChannel {
 public:
  virtual ~HubChannel() = default;
  virtual bool sendToHub(const std::string& gbkText) = 0;
};

// FetchExchangeFile: GET ADDRESS + ROAD + name bypassing caches, decrypt,
// text up to the first zero byte; empty text on any failure. Does not send
// "plsdel|": the caller does, in every case.
class ExchangeFetcher {
 public:
  virtual ~ExchangeFetcher() = default;
  virtual std::string fetchExchangeFile(const std::string& gbkName) = 0;
};

// Plays a WAV file without waiting; a missing file or no audio device plays
// nothing and reports nothing.
class SoundPlayer {
 public:
  virtual ~SoundPlayer() = default;
  virtual void play(const QString& path) = 0;
};

// One row of the main order list (超级列表框1), read and written as the
// texts of its 23 columns. The detail window reads the selected row through
// this and writes status texts back.
class OrderRowRef {
 public:
  virtual ~OrderRowRef() = default;
  virtual QString text(int column) const = 0;
  virtual void setText(int column, const QString& text) = 0;
};

// The order detail window as the main window and the dispatcher see it
// (built in desk/orders, wired in by main).
class OrderDetailHost {
 public:
  virtual ~OrderDetailHost() = default;
  // Opens the modal detail window on the row; returns when it has closed.
  virtual void openDetail(OrderRowRef& row) = 0;
  // On the GUI thread, for an "orderinfo|" message: true when a detail
  // window is open and took the reply. On false the dispatcher itself
  // fetches the file, drops its lines and sends "plsdel|".
  virtual bool goodsReplyArrived(const std::string& gbkMessageText) = 0;
  // On the GUI thread, when the link reports the connection lost: replies
  // to requests sent over it will never come.
  virtual void connectionLost() {}
};

}  // namespace desk
