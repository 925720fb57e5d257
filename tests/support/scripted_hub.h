#pragma once
// A hub for desk tests: a real DeskListener on loopback that decrypts what
// the desk sends, records it, and sends what the test scripts.
#include <mutex>
#include <string>
#include <vector>

#include "protocol/desk_listener.h"
#include "protocol/payload_cipher.h"

namespace desk::test {

inline constexpr char kTestKeyText[] = "\xC7\xE0\xCB\xC9\xB0\xD7\xBA\xD7" "5172";  // 青松白鹤5172

class ScriptedHub {
 public:
  // Port 0: a free one; a given port lets a test bring a hub "back".
  explicit ScriptedHub(std::string keyText = kTestKeyText, int port = 0);
  ~ScriptedHub();

  int port() const { return listener_.port(); }
  // Plain texts received so far, in order.
  std::vector<std::string> received() const;
  // Waits (pumping the Qt event loop) until a received text begins with
  // `prefix`; gives it, or empty after the time-out. Consumes it.
  std::string waitFor(const std::string& prefix, int timeoutMs = 5000);
  bool hasReceived(const std::string& prefix) const;
  int connects() const;
  bool waitForConnects(int count, int timeoutMs = 5000);

  // To the most recent connection.
  bool send(const std::string& gbkText);
  void dropConnection();
  // Answers every login with this (empty: no answer).
  void setLoginReply(std::string reply) { std::lock_guard l(mutex_); loginReply_ = std::move(reply); }

 private:
  void onEvent(const proto::LinkEvent& event);
  // Index of the first text not yet taken that begins with `prefix`, or
  // the count of texts; the caller holds the mutex.
  std::size_t firstUnconsumed(const std::string& prefix) const;

  proto::PayloadCipher cipher_;
  proto::DeskListener listener_;
  mutable std::mutex mutex_;
  std::vector<std::string> received_;
  std::vector<bool> consumed_;
  long long connection_ = -1;
  int connects_ = 0;
  std::string loginReply_;
};

}  // namespace desk::test
