#include "tests/support/http_root.h"

#include <QCoreApplication>
#include <QDir>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <atomic>
#include <filesystem>
#include <fstream>

namespace desk::test {
namespace {

std::filesystem::path nativePath(const std::string& dir, const std::string& gbkName) {
  // The file name on disk is the GBK bytes, as the hub writes them.
  return std::filesystem::path(dir) / std::filesystem::path(gbkName);
}

}  // namespace

int freePort() {
  QTcpServer server;
  server.listen(QHostAddress::LocalHost, 0);
  return server.serverPort();  // closed again when `server` goes
}

int deadPort() {
  // Bound but never listening, and kept so for the whole test program: a
  // connect is refused at once, and no other test running meanwhile can be
  // given the port (a port only closed again could be, and the desk would
  // then wait on a server that never answers it).
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
    return 1;  // tcpmux: nothing listens there either
  return ntohs(address.sin_port);
}

HttpRoot::HttpRoot() {
  static std::atomic<int> counter{0};
  subdir_ = "desk" + std::to_string(QCoreApplication::applicationPid()) + "_" + std::to_string(counter++);
  const QByteArray root = qgetenv("OD_TEST_HTTP_ROOT");
  const QByteArray port = qgetenv("OD_TEST_HTTP_PORT");
  if (!root.isEmpty() && !port.isEmpty()) {
    root_ = root.toStdString();
    port_ = port.toInt();
  } else {
    root_ = QDir::tempPath().toStdString() + "/od_desk_http_" + subdir_;
    std::filesystem::create_directories(root_);
    ownRoot_ = true;
    startOwn();
  }
  std::filesystem::create_directories(std::filesystem::path(root_) / subdir_);
}

HttpRoot::HttpRoot(const std::string& servedDir) : root_(servedDir) { startOwn(); }

void HttpRoot::startOwn() {
  QTcpServer probe;
  probe.listen(QHostAddress::LocalHost, 0);
  const int free = probe.serverPort();
  probe.close();
  own_ = std::make_unique<QProcess>();
  own_->setProgram(QStringLiteral("python3"));
  own_->setArguments({"-m", "http.server", QString::number(free), "--bind", "127.0.0.1", "--directory",
                      QString::fromStdString(root_)});
  own_->setStandardOutputFile(QProcess::nullDevice());
  own_->setStandardErrorFile(QProcess::nullDevice());
  own_->start();
  const bool up = QTest::qWaitFor(
      [&] {
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, static_cast<quint16>(free));
        return socket.waitForConnected(100);
      },
      10000);
  if (up) port_ = free;
}

HttpRoot::~HttpRoot() {
  std::error_code ignored;
  if (!subdir_.empty()) std::filesystem::remove_all(std::filesystem::path(root_) / subdir_, ignored);
  if (own_) {
    own_->kill();
    own_->waitForFinished(3000);
  }
  if (ownRoot_) std::filesystem::remove_all(root_, ignored);
}

std::string HttpRoot::address() const { return "http://127.0.0.1:" + std::to_string(port_); }

void HttpRoot::put(const std::string& gbkName, const std::string& bytes) const {
  const auto path = nativePath(root_ + "/" + subdir_, gbkName);
  const auto temp = path.string() + ".part";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  std::filesystem::rename(temp, path);
}

bool HttpRoot::exists(const std::string& gbkName) const {
  return std::filesystem::exists(nativePath(root_ + "/" + subdir_, gbkName));
}

}  // namespace desk::test
