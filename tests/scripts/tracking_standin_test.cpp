// The desk's own tracking client against scripts/tracking-standin: the
// stand-in's replies must read as the service's, so the demo's tracking
// window shows a route.
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <optional>
#include <QTcpSocket>
#include <QThread>
#include <string>

#include <gtest/gtest.h>

#include "desk/orders/tracking_reply.h"
#include "desk/orders/tracking_service.h"

extern char** environ;

namespace {

// A port the kernel hands out, let go again.
int freePort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  socklen_t len = sizeof addr;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  ::close(fd);
  return ntohs(addr.sin_port);
}

class StandIn {
 public:
  explicit StandIn(std::vector<std::string> extra = {}) : port_(freePort()) {
    std::vector<std::string> args{"/usr/bin/python3", OD_SOURCE_DIR "/scripts/tracking-standin", "--port",
                                  std::to_string(port_)};
    args.insert(args.end(), extra.begin(), extra.end());
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    EXPECT_EQ(posix_spawn(&pid_, argv[0], nullptr, nullptr, argv.data(), environ), 0);
    for (int i = 0; i < 100; ++i) {
      QTcpSocket s;
      s.connectToHost("127.0.0.1", port_);
      if (s.waitForConnected(100)) return;
      QThread::msleep(50);
    }
    ADD_FAILURE() << "the stand-in did not start";
  }
  ~StandIn() {
    ::kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
  // A query of the stand-in, its answer waited for.
  desk::TrackingReply track(const QString& courier, const QString& number, const std::string& key = "demo") const {
    desk::TrackingSettings settings;
    settings.appKey = key;
    settings.service = QString("http://127.0.0.1:%1").arg(port_);
    desk::TrackingService service(settings);
    std::optional<desk::TrackingReply> reply;
    service.track(courier, number, [&reply](desk::TrackingReply r) { reply = std::move(r); });
    while (!reply) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return *reply;
  }

 private:
  int port_;
  pid_t pid_ = -1;
};

TEST(TrackingStandIn, AnyNumberHasARouteInTheServicesForm) {
  StandIn standIn;
  for (const char* number : {"123456789012", "E123456789CN", "668800112233"}) {
    const desk::TrackingReply reply = standIn.track(QString::fromUtf8("顺丰速运"), QString::fromLatin1(number));
    EXPECT_EQ(reply.status, "1") << number;
    EXPECT_GE(reply.events.size(), 2) << number;
    EXPECT_TRUE(reply.state == "0" || reply.state == "3") << reply.state.toStdString();
    // Each line: the time, one space, the event; oldest first.
    QString previous;
    for (const QString& line : reply.events) {
      EXPECT_EQ(line.indexOf(' '), 10) << line.toStdString();
      EXPECT_TRUE(line.mid(20).startsWith(QString::fromUtf8("【"))) << line.toStdString();
      EXPECT_GE(line.left(19), previous);
      previous = line.left(19);
    }
    // The same parcel, the same route (its times follow the clock).
    const auto places = [](const QStringList& events) {
      QStringList out;
      for (const QString& e : events) out << e.mid(20);
      return out;
    };
    EXPECT_EQ(places(standIn.track(QString::fromUtf8("顺丰速运"), QString::fromLatin1(number)).events),
              places(reply.events));
  }
  // A number ending in 4: a problem parcel.
  EXPECT_EQ(standIn.track(QString::fromUtf8("申通快递"), "100000000004").state, "2");
}

TEST(TrackingStandIn, UnknownCourierOrWrongKeyGetsNoRoute) {
  StandIn standIn({"--key", "shopkey"});
  struct Case {
    const char* courier;
    const char* key;
    const char* status;
  };
  const Case cases[] = {
      {"顺丰速运", "shopkey", "1"},
      {"顺丰快递", "shopkey", "0"},  // not in the courier table: empty code
      {"顺丰速运", "other", "0"},
  };
  for (const auto& c : cases) {
    const desk::TrackingReply reply =
        standIn.track(QString::fromUtf8(c.courier), "123456789012", c.key);
    EXPECT_EQ(reply.status, c.status) << c.courier << " " << c.key;
    EXPECT_EQ(reply.events.isEmpty(), QString(c.status) != "1");
  }
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
