#pragma once
// A running hub for tests: its own database from the ECSHOP fixture, a
// temporary exchange directory, a clock that stands still, recorded log
// lines and roster snapshots, both listeners on loopback with free ports.
#include <chrono>
#include <filesystem>
#include <functional>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "hub/core/clock.h"
#include "hub/core/database_link.h"
#include "hub/core/hub_log.h"
#include "hub/core/hub_service.h"
#include "tests/support/desk_peer.h"
#include "tests/support/gbk_text.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_database.h"

namespace hubtest {

using namespace std::chrono_literals;
using testsupport::gbk;

inline const std::string& keyText() {
  static const std::string k = gbk("青松白鹤5172");
  return k;
}

class RecordingLog final : public hub::LogSink {
 public:
  void logLine(const std::string& line) override;
  std::vector<std::string> lines() const;
  // Waits until `count` lines are there.
  bool waitForCount(std::size_t count, std::chrono::milliseconds timeout = 5s) const;
  // Waits until a line ends with `text`.
  bool waitForLine(const std::string& text, std::chrono::milliseconds timeout = 5s) const;
  void clear();

 private:
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::vector<std::string> lines_;
};

class RecordingRoster final : public hub::RosterObserver {
 public:
  void rosterChanged(const std::vector<hub::RosterEntry>& entries) override;
  // Roster lists told so far (only the last is kept: thousands of desks
  // logging in would otherwise keep N * N entries).
  std::size_t snapshots() const;
  std::vector<std::string> lastNames() const;

 private:
  mutable std::mutex mutex_;
  std::vector<hub::RosterEntry> last_;
  std::size_t snapshots_ = 0;
};

// One notice to `port` on 127.0.0.1, sent from the local address `from`;
// gives what was answered before the connection closed.
std::string sendNotice(int port, const std::string& bytes, const std::string& from = "127.0.0.1");

// The hub's account on a test database: its server's test account.
hub::db::ConnectParams paramsOf(const testsupport::TestDatabase& db);

// 2012-01-03 09:05:07, the stamp the log lines carry.
inline constexpr const char* kStamp = "2012-01-03 09:05:07";

class HubHarness {
 public:
  // `params` overrides the database account (tests of the link itself).
  explicit HubHarness(bool startHub = true);
  ~HubHarness();

  testsupport::TestDatabase& db() { return *db_; }
  hub::HubService& service() { return *service_; }
  // Only while no desk request is under way (it is the hub's, used under its lock).
  hub::DatabaseLink& link() { return *link_; }
  // The hub's links (main, login and change link), likewise.
  void setOnDemandSpacing(std::chrono::milliseconds spacing) {
    link_->setOnDemandSpacing(spacing);
    service_->loginLane().link().setOnDemandSpacing(spacing);
    service_->changeLane().link().setOnDemandSpacing(spacing);
  }
  hub::ManualClock& clock() { return clock_; }
  // The hub's log, for parts a test runs beside the hub.
  hub::HubLog& hubLog() { return hubLog_; }
  RecordingLog& log() { return log_; }
  RecordingRoster& roster() { return roster_; }
  const std::string& road() const { return road_; }
  const proto::PayloadCipher& cipher() const { return cipher_; }
  hub::db::ConnectParams params() const;

  void start(hub::db::ConnectParams params, hub::AddressAllowlist noticeFrom = hub::AddressAllowlist::loopbackOnly(),
             std::chrono::milliseconds loginDeadline = proto::DeskListener::kLoginDeadline,
             std::size_t readLinks = hub::HubConfig::kDefaultReadLinks);
  // SHOPLOG for the next start.
  void setShopLog(bool on) { shopLog_ = on; }
  // Anything else of the options of the next start.
  void tweakOptions(std::function<void(hub::HubOptions&)> tweak) { tweak_ = std::move(tweak); }
  // A TLS port (free, loopback) from the next start on, its certificate
  // and key in a directory of their own (made at the first start).
  void enableTls();
  std::filesystem::path tlsCert() const { return tlsDir_.path() / "orderhub.crt"; }
  std::filesystem::path tlsKey() const { return tlsDir_.path() / "orderhub.key"; }
  // The hub's certificate's fingerprint, read from its file.
  std::string tlsFingerprint() const;
  // A desk peer connected over TLS expecting `fingerprint` (empty: the hub's).
  std::unique_ptr<testsupport::DeskPeer> connectTls(const std::string& fingerprint = "");
  // SHOPSHIP for the next start.
  void setShopShip(bool on) { shopShip_ = on; }
  // ShopWatcher for the next start (off unless asked: it sends the desks
  // what tests write to the shop by hand).
  void setWatchShop(bool on) { watchShop_ = on; }
  // A connected desk peer, not logged in, from the local address `from`.
  std::unique_ptr<testsupport::DeskPeer> connect(const std::string& from = "127.0.0.1");
  // A desk logged in as an account added with password "pw" (added when new).
  std::unique_ptr<testsupport::DeskPeer> loggedIn(const std::string& user);
  // The same over `peer` (connected, TLS or not).
  std::unique_ptr<testsupport::DeskPeer> loggedIn(const std::string& user, std::unique_ptr<testsupport::DeskPeer> peer);
  // Returns once the hub has finished with everything this logged-in desk
  // sent (a heartbeat answered: the dispatcher handles one event at a time).
  static void settle(testsupport::DeskPeer& desk);
  // settle(), then waits for the order changes the desk sent before to be written.
  void settleChanges(testsupport::DeskPeer& desk);
  // Waits until the login throttle holds `count` logins.
  bool waitHeldLogins(std::size_t count) const;
  // The decrypted text of an exchange file ("" when missing or empty).
  std::string exchangeText(const std::string& name) const;
  bool exchangeExists(const std::string& name) const;

  // One notice on the new-order port, sent from the local address `from`;
  // gives what the hub answered before closing.
  std::string notice(const std::string& bytes, const std::string& from = "127.0.0.1");
  // Connects from `from` and sends nothing: true when the hub closes the
  // connection itself long before its idle limit, as it does at accept.
  bool closedAtOnce(const std::string& from);

  // Log lines without their time stamp, from the first one on.
  std::vector<std::string> logTexts() const;

 private:
  std::unique_ptr<testsupport::TestDatabase> db_;
  testsupport::TempDir dir_;
  std::string road_;
  hub::ManualClock clock_;
  RecordingLog log_;
  RecordingRoster roster_;
  hub::HubLog hubLog_{clock_, log_};
  proto::PayloadCipher cipher_{keyText()};
  std::unique_ptr<hub::DatabaseLink> link_;
  std::unique_ptr<hub::HubService> service_;
  std::vector<std::string> admins_;
  bool shopLog_ = true;
  std::function<void(hub::HubOptions&)> tweak_;
  testsupport::TempDir tlsDir_;
  bool tls_ = false;
  bool shopShip_ = true;
  bool watchShop_ = false;
};

}  // namespace hubtest
