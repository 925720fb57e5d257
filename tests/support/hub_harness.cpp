#include "tests/support/hub_harness.h"

#include <thread>

#include <poll.h>

#include <algorithm>

#include <asio/connect.hpp>
#include <asio/io_context.hpp>
#include <asio/ip/tcp.hpp>
#include <asio/read.hpp>
#include <asio/write.hpp>
#include <gtest/gtest.h>

#include "platform/files.h"
#include "protocol/gbk_text.h"
#include "protocol/messages.h"
#include "protocol/tls_stream.h"

namespace hubtest {

void RecordingLog::logLine(const std::string& line) {
  std::lock_guard lock(mutex_);
  lines_.push_back(line);
  changed_.notify_all();
}

std::vector<std::string> RecordingLog::lines() const {
  std::lock_guard lock(mutex_);
  return lines_;
}

bool RecordingLog::waitForCount(std::size_t count, std::chrono::milliseconds timeout) const {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, timeout, [&] { return lines_.size() >= count; });
}

bool RecordingLog::waitForLine(const std::string& text, std::chrono::milliseconds timeout) const {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, timeout, [&] {
    return std::any_of(lines_.begin(), lines_.end(), [&](const std::string& l) { return l.ends_with(text); });
  });
}

void RecordingLog::clear() {
  std::lock_guard lock(mutex_);
  lines_.clear();
}

void RecordingRoster::rosterChanged(const std::vector<hub::RosterEntry>& entries) {
  std::lock_guard lock(mutex_);
  last_ = entries;
  ++snapshots_;
}

std::size_t RecordingRoster::snapshots() const {
  std::lock_guard lock(mutex_);
  return snapshots_;
}

std::vector<std::string> RecordingRoster::lastNames() const {
  std::lock_guard lock(mutex_);
  std::vector<std::string> names;
  for (const auto& e : last_) names.push_back(e.userName);
  return names;
}

HubHarness::HubHarness(bool startHub) : road_(dir_.road()) {
  auto server = testsupport::MysqlServer::fromEnvironment();
  if (!server) return;
  std::string error;
  db_ = testsupport::TestDatabase::create(*server, &error);
  if (!db_) {
    ADD_FAILURE() << "test database: " << error;
    return;
  }
  clock_.set(proto::LocalDateTime{2012, 1, 3, 9, 5, 7});
  if (startHub) start(params());
}

HubHarness::~HubHarness() {
  if (service_) service_->stop();
}

hub::db::ConnectParams paramsOf(const testsupport::TestDatabase& db) {
  hub::db::ConnectParams p;
  p.host = db.server().host;
  p.port = db.server().port;
  p.user = db.server().user;
  p.password = db.server().password;
  p.database = db.name();
  return p;
}

hub::db::ConnectParams HubHarness::params() const { return db_ ? paramsOf(*db_) : hub::db::ConnectParams{}; }

void HubHarness::start(hub::db::ConnectParams params, hub::AddressAllowlist noticeFrom,
                       std::chrono::milliseconds loginDeadline, std::size_t readLinks) {
  service_.reset();  // a hub started again: the old one goes before its link
  link_ = std::make_unique<hub::DatabaseLink>(std::move(params), hubLog_);
  service_ = std::make_unique<hub::HubService>(*link_, hubLog_, road_, cipher_, &roster_);
  hub::HubOptions options;
  options.deskPort = 0;
  options.newOrderPort = 0;
  options.address = "127.0.0.1";
  options.runReconnectTimer = false;
  options.noticeFrom = std::move(noticeFrom);
  options.loginDeadline = loginDeadline;
  options.shopLog = shopLog_;
  options.shopShip = shopShip_;
  options.watchShop = watchShop_;
  options.readLinks = readLinks;
  if (tls_) {
    options.tlsPort = 0;
    options.tlsCert = tlsCert();
    options.tlsKey = tlsKey();
  }
  if (tweak_) tweak_(options);
  ASSERT_TRUE(service_->start(options));
}

std::unique_ptr<testsupport::DeskPeer> HubHarness::connect(const std::string& from) {
  auto peer = std::make_unique<testsupport::DeskPeer>(keyText());
  EXPECT_TRUE(peer->connect(service_->deskPort(), "127.0.0.1", from));
  return peer;
}

void HubHarness::enableTls() { tls_ = true; }

std::string HubHarness::tlsFingerprint() const { return proto::tls::fingerprintOfFile(tlsCert()); }

std::unique_ptr<testsupport::DeskPeer> HubHarness::connectTls(const std::string& fingerprint) {
  auto peer = std::make_unique<testsupport::DeskPeer>(keyText());
  std::string error;
  auto layers = proto::tls::clientLayers("127.0.0.1", fingerprint.empty() ? tlsFingerprint() : fingerprint, &error);
  EXPECT_TRUE(layers) << error;
  if (layers) peer->useLayers(std::move(*layers));
  EXPECT_TRUE(peer->connect(service_->tlsPort(), "127.0.0.1"));
  return peer;
}

std::unique_ptr<testsupport::DeskPeer> HubHarness::loggedIn(const std::string& user) {
  return loggedIn(user, connect());
}

std::unique_ptr<testsupport::DeskPeer> HubHarness::loggedIn(const std::string& user,
                                                            std::unique_ptr<testsupport::DeskPeer> peer) {
  if (std::find(admins_.begin(), admins_.end(), user) == admins_.end()) {
    db_->addAdmin(user, "pw");
    admins_.push_back(user);
  }
  auto answer = peer->login(user, "pw");
  EXPECT_EQ(answer.value_or("<nothing>"), gbk("loginok|登陆成功")) << "login of " << user;
  settle(*peer);  // its log line and roster refresh are done
  return peer;
}

void HubHarness::settle(testsupport::DeskPeer& desk) {
  EXPECT_TRUE(desk.send(proto::msg::buildHeartbeat("settle")));
  EXPECT_EQ(desk.nextWith("youhere|").value_or("<nothing>"), "youhere|");
}

void HubHarness::settleChanges(testsupport::DeskPeer& desk) {
  // The heartbeat is answered after the changes before it were handed to their lane.
  settle(desk);
  const auto until = std::chrono::steady_clock::now() + 30s;
  while (service_->changesPending() != 0 && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(1ms);
  EXPECT_EQ(service_->changesPending(), 0u);
}

bool HubHarness::waitHeldLogins(std::size_t count) const {
  const auto until = std::chrono::steady_clock::now() + 5s;
  while (service_->heldLogins() != count) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(2ms);
  }
  return true;
}

std::string HubHarness::exchangeText(const std::string& name) const {
  auto bytes = platform::readFile(road_ + name);
  if (!bytes) return {};
  return proto::textFromBytes(cipher_.decrypt(*bytes));
}

bool HubHarness::exchangeExists(const std::string& name) const {
  return platform::readFile(road_ + name).has_value();
}

namespace {

// Any 127/8 address works on Linux without setup, so one host can play a
// web server that is not allowed.
asio::ip::tcp::socket connectFrom(asio::io_context& io, const std::string& from, int port) {
  asio::ip::tcp::socket socket(io);
  socket.open(asio::ip::tcp::v4());
  socket.bind({asio::ip::make_address(from), 0});
  socket.connect({asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(port)});
  return socket;
}

}  // namespace

std::string HubHarness::notice(const std::string& bytes, const std::string& from) {
  return sendNotice(service_->newOrderPort(), bytes, from);
}

std::string sendNotice(int port, const std::string& bytes, const std::string& from) {
  asio::io_context io;
  auto socket = connectFrom(io, from, port);
  asio::error_code ec;
  // A hub that refused the sender may have closed before the bytes went.
  asio::write(socket, asio::buffer(bytes), ec);
  std::string answer;
  char buf[256];
  for (;;) {
    std::size_t n = socket.read_some(asio::buffer(buf), ec);
    if (ec) break;  // the hub closed the connection
    answer.append(buf, n);
  }
  return answer;
}

bool HubHarness::closedAtOnce(const std::string& from) {
  asio::io_context io;
  auto socket = connectFrom(io, from, service_->newOrderPort());
  pollfd waiting{socket.native_handle(), POLLIN, 0};
  // Well under the hub's 30-s idle limit, which would also close it.
  if (::poll(&waiting, 1, 10000) != 1) return false;
  char byte;
  asio::error_code ec;
  socket.read_some(asio::buffer(&byte, 1), ec);
  return ec == asio::error::eof || ec == asio::error::connection_reset;
}

std::vector<std::string> HubHarness::logTexts() const {
  std::vector<std::string> out;
  for (const auto& l : log_.lines()) out.push_back(l.substr(0, 19) == kStamp ? l.substr(19) : "<stamp?>" + l);
  return out;
}

}  // namespace hubtest
