// FetchExchangeFile against a real HTTP server (python3 -m http.server) and,
// for what the server is sent, a one-shot raw TCP responder.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <thread>

#include "desk/core/gbk.h"
#include "desk/core/http_exchange_fetcher.h"
#include "tests/support/http_root.h"
#include "protocol/payload_cipher.h"
#include "tests/support/scripted_hub.h"

namespace desk {
namespace {

using test::kTestKeyText;

class ExchangeFetchTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(http.ready()) << "no HTTP server"; }
  test::HttpRoot http;
  proto::PayloadCipher cipher{kTestKeyText};
  HttpExchangeFetcher fetcher{http.address(), http.road(), kTestKeyText};
};

TEST_F(ExchangeFetchTest, DecryptsTheFileAndSeesItRewrittenUnderTheSameName) {
  http.put("o_1.txt", cipher.encrypt("first\r\n"));
  EXPECT_EQ(fetcher.fetchExchangeFile("o_1.txt"), "first\r\n");
  http.put("o_1.txt", cipher.encrypt("second\r\n"));
  EXPECT_EQ(fetcher.fetchExchangeFile("o_1.txt"), "second\r\n");
}

TEST_F(ExchangeFetchTest, AFileManyTimesTheReadBufferArrivesWhole) {
  // 24 MiB of every byte value, so each part is deciphered in its place.
  std::string plain(24u << 20, '\0');
  for (std::size_t i = 0; i < plain.size(); ++i) plain[i] = static_cast<char>(i * 7 % 251 + 1);
  http.put("big.txt", cipher.encrypt(plain));
  EXPECT_TRUE(fetcher.fetchExchangeFile("big.txt") == plain);
}

TEST_F(ExchangeFetchTest, FailuresGiveEmptyText) {
  EXPECT_EQ(fetcher.fetchExchangeFile("absent.txt"), "");  // 404 page does not decrypt
  http.put("plain.txt", "not a ciphertext");
  EXPECT_EQ(fetcher.fetchExchangeFile("plain.txt"), "");
  http.put("other.txt", proto::PayloadCipher("another key").encrypt("secret"));
  EXPECT_EQ(fetcher.fetchExchangeFile("other.txt"), "");
  http.put("zero.txt", cipher.encrypt(std::string("ab\0cd", 5)));
  EXPECT_EQ(fetcher.fetchExchangeFile("zero.txt"), "ab");  // cut at the first zero byte

  HttpExchangeFetcher dead("http://127.0.0.1:" + std::to_string(test::deadPort()), "/", kTestKeyText);
  EXPECT_EQ(dead.fetchExchangeFile("o_1.txt"), "");
}

TEST_F(ExchangeFetchTest, WorksFromTheLinksDeliveryThread) {
  http.put("t.txt", cipher.encrypt("from a thread"));
  std::string got;
  std::thread worker([&] { got = fetcher.fetchExchangeFile("t.txt"); });
  worker.join();
  EXPECT_EQ(got, "from a thread");
}

// Accepts one connection, records the request head, answers `status` with
// `body`, or answers nothing at all when `silent`.
struct RawServer {
  QTcpServer server;
  QByteArray request;
  QByteArray response;
  bool silent = false;
  RawServer() {
    server.listen(QHostAddress::LocalHost, 0);
    QObject::connect(&server, &QTcpServer::newConnection, [this] {
      QTcpSocket* socket = server.nextPendingConnection();
      QObject::connect(socket, &QTcpSocket::readyRead, [this, socket] {
        request += socket->readAll();
        if (!silent && request.contains("\r\n\r\n")) {
          socket->write(response);
          socket->disconnectFromHost();
        }
      });
    });
  }
  std::string address() const { return "http://127.0.0.1:" + std::to_string(server.serverPort()); }
};

TEST(ExchangeFetchRequest, GbkNamePercentEncodedNoCacheAndBodyWhateverTheStatus) {
  proto::PayloadCipher cipher(kTestKeyText);
  const std::string body = cipher.encrypt("rows");
  RawServer raw;
  raw.response = "HTTP/1.1 500 Oops\r\nContent-Length: " + QByteArray::number(static_cast<int>(body.size())) +
                 "\r\nConnection: close\r\n\r\n" + QByteArray::fromStdString(body);
  HttpExchangeFetcher fetcher(raw.address(), "/ex/", kTestKeyText);
  EXPECT_EQ(fetcher.fetchExchangeFile(toGbk("张三_o 1.txt")), "rows");
  EXPECT_TRUE(raw.request.startsWith("GET /ex/%D5%C5%C8%FD_o%201.txt HTTP/1.1\r\n")) << raw.request.toStdString();
  EXPECT_TRUE(raw.request.toLower().contains("cache-control: no-cache")) << raw.request.toStdString();
}

TEST(ExchangeFetchRequest, ASilentServerTimesOut) {
  RawServer raw;
  raw.silent = true;
  HttpExchangeFetcher fetcher(raw.address(), "/", kTestKeyText);
  fetcher.setSilenceTimeoutMs(300);
  QElapsedTimer clock;
  clock.start();
  EXPECT_EQ(fetcher.fetchExchangeFile("x.txt"), "");
  EXPECT_LT(clock.elapsed(), 5000);
}

TEST(ExchangeFileUrl, JoinsTheSettingsAsTheyStand) {
  EXPECT_EQ(exchangeFileUrl("http://shop", "/temp/", "o.txt").toString(), "http://shop/temp/o.txt");
  EXPECT_EQ(exchangeFileUrl("http://shop/", "temp", "o.txt").toString(), "http://shop/tempo.txt");
  // A name stays one path segment.
  EXPECT_EQ(exchangeFileUrl("http://shop", "/t/", "../a?b#c").toEncoded(), "http://shop/t/..%2Fa%3Fb%23c");
}

}  // namespace
}  // namespace desk
