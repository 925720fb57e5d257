#pragma once
// The login state of the process, in memory only: the credentials as typed
// (written on the GUI thread before a login is sent, read by the heartbeat,
// the re-login and the chat colouring) and the logged-in flag, set by the
// dispatcher on the first "loginok|" and never cleared. Any thread.
#include <QString>
#include <atomic>
#include <mutex>
#include <string>

namespace desk {

class LoginState {
 public:
  void storeCredentials(const QString& user, const QString& password);
  QString user() const;
  QString password() const;

  void markLoggedIn() { loggedIn_.store(true); }
  bool loggedIn() const { return loggedIn_.load(); }

 private:
  mutable std::mutex mutex_;
  QString user_, password_;
  std::atomic<bool> loggedIn_{false};
};

}  // namespace desk
