// The desk protocol inside TLS: DeskListener's second port and HubLink with
// the TLS layers, over loopback with real OpenSSL handshakes; the hub's
// certificate made, kept and read back by an independent reader (the
// openssl program).
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include "protocol/desk_listener.h"
#include "protocol/hub_link.h"
#include "protocol/tls_certificate.h"
#include "protocol/tls_stream.h"
#include "tests/support/link_recorder.h"
#include "tests/support/temp_dir.h"

using namespace proto;
using namespace std::chrono_literals;

namespace {

using Events = testsupport::LinkRecorder;

std::string run(const std::string& command) {
  std::string out;
  FILE* p = ::popen(command.c_str(), "r");
  if (!p) return out;
  char buffer[512];
  while (std::fgets(buffer, sizeof buffer, p)) out += buffer;
  ::pclose(p);
  return out;
}

std::optional<tls::Credentials> credentialsIn(const testsupport::TempDir& dir) {
  std::string error;
  auto c = tls::ensureCredentials(dir.path() / "orderhub.crt", dir.path() / "orderhub.key", "hub.test", &error);
  EXPECT_TRUE(c) << error;
  return c;
}

// A listener with a plain and a TLS port over `credentials`.
struct TlsHub {
  Events events;
  DeskListener listener;
  explicit TlsHub(const tls::Credentials& credentials, bool plainToo = true) {
    std::string error;
    auto layers = tls::serverLayers(credentials, &error);
    EXPECT_TRUE(layers) << error;
    if (layers) listener.setSecurePort(0, *layers);
    listener.setSilenceLimitMs(1000);  // acknowledgements looked at every 250 ms
    EXPECT_TRUE(listener.listen(plainToo ? 0 : DeskListener::kNoPort, events.handler(), "127.0.0.1"));
  }
};

detail::StreamLayerMaker clientFor(const std::string& host, const std::string& fingerprint) {
  std::string error;
  auto layers = tls::clientLayers(host, fingerprint, &error);
  EXPECT_TRUE(layers) << error;
  return layers ? *layers : detail::StreamLayerMaker();
}

TEST(TlsTransport, MessagesBothWaysWholeBesideAPlainDeskAndTagsAcknowledged) {
  testsupport::TempDir dir;
  auto credentials = credentialsIn(dir);
  ASSERT_TRUE(credentials);
  TlsHub hub(*credentials);
  Events secureEvents, plainEvents;
  HubLink secure, plain;
  secure.setLayerMaker(clientFor("127.0.0.1", credentials->fingerprint));
  ASSERT_TRUE(secure.connect(hub.listener.securePort(), "127.0.0.1", secureEvents.handler()));
  ASSERT_TRUE(plain.connect(hub.listener.port(), "127.0.0.1", plainEvents.handler()));

  // Several TLS records in one message, then a small one behind it.
  std::string big(3 * 1024 * 1024 + 7, '\0');
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 131 % 251);
  // Strangers may send 16 KiB at most: the hub trusts both first, as after a login.
  ASSERT_TRUE(hub.events.waitKindCount(DeskListener::kConnected, 2));
  for (const auto& e : hub.events.of(DeskListener::kConnected)) ASSERT_TRUE(hub.listener.trust(e.connection));
  ASSERT_TRUE(secure.send(big));
  ASSERT_TRUE(secure.send("after"));
  ASSERT_TRUE(plain.send("plain desk"));
  ASSERT_TRUE(hub.events.waitKindCount(DeskListener::kMessage, 3));
  long long secureConnection = -1, plainConnection = -1;
  std::vector<std::string> fromSecure;
  for (const auto& m : hub.events.of(DeskListener::kMessage)) {
    if (m.data == "plain desk") {
      plainConnection = m.connection;
    } else {
      secureConnection = m.connection;
      fromSecure.push_back(m.data);
    }
  }
  ASSERT_EQ(fromSecure.size(), 2u);
  EXPECT_TRUE(fromSecure[0] == big) << "the large message came changed";
  EXPECT_EQ(fromSecure[1], "after");
  ASSERT_NE(plainConnection, secureConnection);

  // Answers, the TLS desk's tagged: its peer's TCP acknowledgement is
  // reported as on the plain port (the hub redelivers new orders by it).
  ASSERT_TRUE(hub.listener.send(secureConnection, "neworder|x", 42));
  ASSERT_TRUE(hub.listener.send(plainConnection, "hello plain"));
  ASSERT_TRUE(secureEvents.waitKindCount(HubLink::kMessage, 1));
  ASSERT_TRUE(plainEvents.waitKindCount(HubLink::kMessage, 1));
  EXPECT_EQ(secureEvents.of(HubLink::kMessage)[0].data, "neworder|x");
  EXPECT_EQ(plainEvents.of(HubLink::kMessage)[0].data, "hello plain");
  ASSERT_TRUE(hub.events.waitKindCount(DeskListener::kAcknowledged, 1));
  EXPECT_EQ(hub.events.of(DeskListener::kAcknowledged)[0].tags, std::vector<std::uint64_t>{42});
  EXPECT_TRUE(hub.events.of(DeskListener::kUnacknowledged).empty());

  // The hub's disconnect reaches the TLS desk as on the plain port.
  hub.listener.disconnect(secureConnection);
  ASSERT_TRUE(secureEvents.waitKindCount(HubLink::kDisconnected, 1));
}

TEST(TlsTransport, AnotherCertificateIsRefusedInTheHandshakeBeforeAnyByteOfTheDesks) {
  testsupport::TempDir dir, otherDir;
  auto credentials = credentialsIn(dir);
  auto other = credentialsIn(otherDir);
  ASSERT_TRUE(credentials && other);
  ASSERT_NE(credentials->fingerprint, other->fingerprint);
  TlsHub hub(*credentials, /*plainToo=*/false);
  EXPECT_EQ(hub.listener.port(), 0);  // no plain port at all

  Events events;
  HubLink desk;
  desk.setLayerMaker(clientFor("127.0.0.1", other->fingerprint));
  EXPECT_FALSE(desk.connect(hub.listener.securePort(), "127.0.0.1", events.handler()));
  EXPECT_EQ(desk.lastFailure(), HubLink::Failure::kPeerRefused);
  EXPECT_FALSE(desk.isOpen());
  EXPECT_FALSE(desk.send("velmorlogin|kefu1|secret|digest"));
  // The hub saw the connection end without a single message.
  ASSERT_TRUE(hub.events.waitKindCount(DeskListener::kGone, 1));
  EXPECT_TRUE(hub.events.of(DeskListener::kMessage).empty());

  // The right fingerprint, typed in lower case with blanks, connects.
  std::string typed = credentials->fingerprint;
  std::transform(typed.begin(), typed.end(), typed.begin(), [](char c) { return c == ':' ? ' ' : std::tolower(c); });
  desk.setLayerMaker(clientFor("127.0.0.1", tls::normalizedFingerprint(typed)));
  EXPECT_TRUE(desk.connect(hub.listener.securePort(), "127.0.0.1", events.handler()));
  EXPECT_EQ(desk.lastFailure(), HubLink::Failure::kNone);
}

// An original hub reads a ClientHello as damaged frames and answers
// nothing: the desk gives up within its connect time-out.
TEST(TlsTransport, ATlsDeskAtAPlainPortGivesUpWithinItsConnectTimeOut) {
  Events events;
  DeskListener original;  // as an original hub: its one plain port
  ASSERT_TRUE(original.listen(0, events.handler(), "127.0.0.1"));
  HubLink desk;
  desk.setConnectTimeoutMs(1000);
  desk.setLayerMaker(clientFor("127.0.0.1", tls::normalizedFingerprint(std::string(64, 'A'))));
  const auto began = std::chrono::steady_clock::now();
  EXPECT_FALSE(desk.connect(original.port(), "127.0.0.1", events.handler()));
  EXPECT_EQ(desk.lastFailure(), HubLink::Failure::kHandshake);
  EXPECT_LT(std::chrono::steady_clock::now() - began, 3s);
  EXPECT_TRUE(events.of(DeskListener::kMessage).empty());
  // And no port at all: unreachable, as a hub that is not running.
  const int port = original.port();
  original.stop();
  EXPECT_FALSE(desk.connect(port, "127.0.0.1", events.handler()));
  EXPECT_EQ(desk.lastFailure(), HubLink::Failure::kUnreachable);
}

TEST(TlsCertificate, MadeOnceWithAPrivateKeyAndKeptWithItsFingerprint) {
  testsupport::TempDir dir;
  const auto cert = dir.path() / "orderhub.crt", key = dir.path() / "orderhub.key";
  std::string error;
  auto first = tls::ensureCredentials(cert, key, "hub.example.com", &error);
  ASSERT_TRUE(first) << error;
  EXPECT_TRUE(first->made);
  struct stat st {};
  ASSERT_EQ(::stat(key.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  auto again = tls::ensureCredentials(cert, key, "other-name", &error);
  ASSERT_TRUE(again) << error;
  EXPECT_FALSE(again->made);
  EXPECT_EQ(again->fingerprint, first->fingerprint);

  // What openssl itself reads from the file.
  const std::string text = run("openssl x509 -noout -text -fingerprint -sha256 -in '" + cert.string() + "'");
  EXPECT_NE(text.find("sha256 Fingerprint=" + first->fingerprint), std::string::npos) << text;
  EXPECT_NE(text.find("ASN1 OID: prime256v1"), std::string::npos) << text;
  EXPECT_NE(text.find("Subject: CN = hub.example.com"), std::string::npos) << text;
  EXPECT_NE(text.find("DNS:hub.example.com"), std::string::npos) << text;
  const std::string dates = run("openssl x509 -noout -checkend " + std::to_string(3650L * 86400) + " -in '" +
                                cert.string() + "'");
  EXPECT_NE(dates.find("will not expire"), std::string::npos) << dates;
  EXPECT_EQ(first->fingerprint.size(), 32u * 3 - 1);
}

TEST(TlsCertificate, OneFileWithoutTheOtherOrAForeignKeyIsAnError) {
  testsupport::TempDir dir, other;
  ASSERT_TRUE(credentialsIn(dir) && credentialsIn(other));
  std::string error;
  EXPECT_FALSE(tls::ensureCredentials(dir.path() / "orderhub.crt", dir.path() / "missing.key", "h", &error));
  EXPECT_NE(error.find("missing.key"), std::string::npos) << error;
  EXPECT_FALSE(tls::ensureCredentials(dir.path() / "orderhub.crt", other.path() / "orderhub.key", "h", &error));
  EXPECT_NE(error.find("is not the key"), std::string::npos) << error;
}

TEST(TlsCertificate, FingerprintsAsTyped) {
  const std::string hex64(64, 'a');
  const std::pair<std::string, bool> cases[] = {
      {hex64, true}, {"AB:" + std::string(60, 'C'), false}, {"", false}, {std::string(64, 'g'), false},
      {std::string(66, '0'), false}};
  for (const auto& [text, ok] : cases) EXPECT_EQ(!tls::normalizedFingerprint(text).empty(), ok) << text;
  EXPECT_EQ(tls::normalizedFingerprint("0a1B" + std::string(60, 'f')).substr(0, 6), "0A:1B:");
}

// Without HUBCERT: a certificate valid for the system's authorities and the
// host name. The test's own authority stands in for the system's.
TEST(TlsTransport, WithoutAFingerprintTheAuthoritiesAndTheHostNameDecide) {
  testsupport::TempDir dir;
  const std::string d = dir.path().string();
  const std::string made = run(
      "cd '" + d + "' && openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -days 2 "
      "-subj /CN=test-ca -keyout ca.key -out ca.crt 2>&1 && "
      "openssl req -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -subj /CN=localhost "
      "-keyout orderhub.key -out hub.csr 2>&1 && "
      "printf 'subjectAltName=DNS:localhost\\n' > ext && "
      "openssl x509 -req -in hub.csr -CA ca.crt -CAkey ca.key -CAcreateserial -days 2 -extfile ext "
      "-out orderhub.crt 2>&1 && echo made");
  ASSERT_NE(made.find("made"), std::string::npos) << made;
  std::string error;
  auto credentials = tls::ensureCredentials(dir.path() / "orderhub.crt", dir.path() / "orderhub.key", "", &error);
  ASSERT_TRUE(credentials) << error;
  TlsHub hub(*credentials, false);

  ::setenv("SSL_CERT_FILE", (dir.path() / "ca.crt").c_str(), 1);
  Events events;
  HubLink byName, byWrongName;
  byName.setLayerMaker(clientFor("localhost", ""));
  byWrongName.setLayerMaker(clientFor("hub.elsewhere", ""));
  ::unsetenv("SSL_CERT_FILE");
  EXPECT_TRUE(byName.connect(hub.listener.securePort(), "localhost", events.handler()));
  EXPECT_FALSE(byWrongName.connect(hub.listener.securePort(), "127.0.0.1", events.handler()));
  EXPECT_EQ(byWrongName.lastFailure(), HubLink::Failure::kPeerRefused);

  // The hub's own self-made certificate is no authority's.
  testsupport::TempDir own;
  auto selfMade = tls::ensureCredentials(own.path() / "a.crt", own.path() / "a.key", "localhost", &error);
  ASSERT_TRUE(selfMade);
  TlsHub selfHub(*selfMade, false);
  HubLink desk;
  ::setenv("SSL_CERT_FILE", (dir.path() / "ca.crt").c_str(), 1);
  desk.setLayerMaker(clientFor("localhost", ""));
  ::unsetenv("SSL_CERT_FILE");
  EXPECT_FALSE(desk.connect(selfHub.listener.securePort(), "localhost", events.handler()));
  EXPECT_EQ(desk.lastFailure(), HubLink::Failure::kPeerRefused);
}

}  // namespace
