#include "tests/support/running_hub.h"

#include <fstream>

#include <QtGlobal>
#include <asio/io_context.hpp>
#include <asio/ip/tcp.hpp>
#include <asio/write.hpp>

#include "tests/support/gbk_text.h"

namespace hubwindowtest {

const std::string& keyText() {
  // A shop's own, not the shipped sample (which the hub warns of).
  static const std::string k = testsupport::gbk("本店自己的密钥5172");
  return k;
}

bool RunningHub::start(const std::string& database) {
  auto server = testsupport::MysqlServer::fromEnvironment();
  if (!server) return false;
  std::string error;
  db = testsupport::TestDatabase::create(*server, &error);
  if (!db) {
    qWarning("test database: %s", error.c_str());
    return false;
  }
  const auto settings = dir.path() / "setup.ini";
  std::ofstream(settings) << "[DATABASE]\nDATA=" << (database.empty() ? db->name() : database)
                          << "\nSERVER=" << server->host << "\nNAME=" << server->user << "\nPASS=" << server->password
                          << "\nROAD=" << dir.road() << "\nPORT=" << server->port << "\nKEYTEXT=" << keyText()
                          << "\n";
  hub::WindowedHubOptions options;
  options.settingsFile = settings;
  options.listen.deskPort = 0;
  options.listen.newOrderPort = 0;
  options.listen.address = "127.0.0.1";
  options.seams.confirmQuit = [this](QWidget*) {
    ++askedQuit;
    return answerQuit;
  };
  options.seams.trimWorkingSet = [] {};
  options.endProcess = [this] { ++ended; };
  hub = std::make_unique<hub::WindowedHub>(std::move(options));
  if (!hub->start(&error)) {
    qWarning("hub start: %s", error.c_str());
    return false;
  }
  return true;
}

std::unique_ptr<testsupport::DeskPeer> RunningHub::desk(const std::string& user) {
  db->addAdmin(user, "pw");
  auto peer = std::make_unique<testsupport::DeskPeer>(keyText());
  if (!peer->connect(hub->service()->deskPort())) return nullptr;
  if (peer->login(user, "pw").value_or("") != testsupport::gbk("loginok|登陆成功")) return nullptr;
  return peer;
}

std::string RunningHub::notice(const std::string& bytes) {
  asio::io_context io;
  asio::ip::tcp::socket socket(io);
  asio::error_code ec;
  socket.connect({asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(hub->service()->newOrderPort())},
                 ec);
  if (ec) return {};
  asio::write(socket, asio::buffer(bytes), ec);
  std::string answer;
  char buf[256];
  while (!ec) answer.append(buf, socket.read_some(asio::buffer(buf), ec));
  return answer;
}

int RunningHub::hubSessions() {
  return std::stoi(db->sql().scalar("SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE DB = " +
                                    db->sql().quote(db->name()) + " AND ID <> CONNECTION_ID()"));
}

}  // namespace hubwindowtest
