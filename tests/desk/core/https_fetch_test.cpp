// ADDRESS as an https:// address: exchange files over real TLS (python3's
// HTTP server behind ssl), the server's certificate checked against the
// authorities Qt trusts (the test adds its own authority to them).
#include <gtest/gtest.h>

#include <QProcess>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTemporaryDir>

#include <cstdlib>
#include <fstream>

#include "desk/core/http_exchange_fetcher.h"
#include "protocol/payload_cipher.h"
#include "tests/support/scripted_hub.h"

namespace desk {
namespace {

using test::kTestKeyText;

constexpr const char* kServer = R"(
import functools, http.server, ssl, sys
root, cert, key = sys.argv[1:4]
handler = functools.partial(http.server.SimpleHTTPRequestHandler, directory=root)
server = http.server.ThreadingHTTPServer(('127.0.0.1', 0), handler)
context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
context.load_cert_chain(cert, key)
server.socket = context.wrap_socket(server.socket, server_side=True)
print(server.server_address[1], flush=True)
server.serve_forever()
)";

struct HttpsServer {
  QProcess process;
  int port = 0;
  HttpsServer(const QString& root, const QString& cert, const QString& key) {
    process.start("python3", {"-c", kServer, root, cert, key});
    if (process.waitForReadyRead(10000)) port = process.readLine().trimmed().toInt();
  }
  ~HttpsServer() {
    process.kill();
    process.waitForFinished();
  }
};

TEST(HttpsExchange, FilesComeOverHttpsFromAServerTheAuthoritiesVouchFor) {
  QTemporaryDir dir;
  const std::string d = dir.path().toStdString();
  const std::string made = [&] {
    std::string cmd =
        "cd '" + d + "' && mkdir www && openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -days 2 "
        "-subj /CN=test-ca -keyout ca.key -out ca.crt >/dev/null 2>&1 && "
        "openssl req -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -subj /CN=localhost -keyout shop.key "
        "-out shop.csr >/dev/null 2>&1 && printf 'subjectAltName=DNS:localhost\\n' > ext && "
        "openssl x509 -req -in shop.csr -CA ca.crt -CAkey ca.key -CAcreateserial -days 2 -extfile ext -out shop.crt "
        ">/dev/null 2>&1 && openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -days 2 "
        "-subj /CN=localhost -addext subjectAltName=DNS:localhost -keyout self.key -out self.crt >/dev/null 2>&1 "
        "&& echo made";
    FILE* p = ::popen(cmd.c_str(), "r");
    char buffer[64] = {};
    std::string out = p && std::fgets(buffer, sizeof buffer, p) ? buffer : "";
    if (p) ::pclose(p);
    return out;
  }();
  ASSERT_EQ(made, "made\n");
  proto::PayloadCipher cipher(kTestKeyText);
  std::ofstream(d + "/www/o_1.txt", std::ios::binary) << cipher.encrypt("over tls\r\n");

  const QSslConfiguration before = QSslConfiguration::defaultConfiguration();
  QSslConfiguration trusting = before;
  trusting.addCaCertificates(QSslCertificate::fromPath(dir.path() + "/ca.crt"));
  QSslConfiguration::setDefaultConfiguration(trusting);

  HttpsServer vouched(dir.path() + "/www", dir.path() + "/shop.crt", dir.path() + "/shop.key");
  ASSERT_NE(vouched.port, 0);
  HttpExchangeFetcher fetcher("https://localhost:" + std::to_string(vouched.port), "/", kTestKeyText);
  EXPECT_EQ(fetcher.fetchExchangeFile("o_1.txt"), "over tls\r\n");

  // A certificate nobody vouches for is refused: nothing is read.
  HttpsServer selfMade(dir.path() + "/www", dir.path() + "/self.crt", dir.path() + "/self.key");
  ASSERT_NE(selfMade.port, 0);
  HttpExchangeFetcher refused("https://localhost:" + std::to_string(selfMade.port), "/", kTestKeyText);
  EXPECT_EQ(refused.fetchExchangeFile("o_1.txt"), "");

  QSslConfiguration::setDefaultConfiguration(before);
}

}  // namespace
}  // namespace desk
