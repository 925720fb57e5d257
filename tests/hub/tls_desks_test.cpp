// Desks over the hub's TLS port beside original desks on the plain port:
// the whole protocol inside TLS, the certificate kept across restarts and
// its fingerprint in the log, a desk expecting another certificate refused
// before any byte of its login.
#include <gtest/gtest.h>

#include "protocol/messages.h"
#include "protocol/tls_stream.h"
#include "tests/support/hub_harness.h"

namespace {

using hubtest::gbk;
using hubtest::HubHarness;
namespace msg = proto::msg;

void insertOrder(HubHarness& h) {
  h.db().insert("ecs_order_info",
                {{"order_id", "12"}, {"order_sn", "2012010312"}, {"consignee", gbk("王五")}, {"province", "2"},
                 {"city", "52"}, {"district", "501"}, {"address", "road 1"}, {"zipcode", ""}, {"tel", "010"},
                 {"mobile", ""}, {"goods_amount", "99.00"}, {"add_time", "1325581507"}});
}

struct TlsDesks : ::testing::Test {
  void SetUp() override {
    OD_REQUIRE_MYSQL();
    h = std::make_unique<HubHarness>(/*startHub=*/false);
    h->enableTls();
    h->start(h->params());
  }
  std::unique_ptr<HubHarness> h;
};

TEST_F(TlsDesks, LoginListNewOrderChangeAndChatBesideAnOriginalPlainDesk) {
  insertOrder(*h);
  auto secure = h->loggedIn("kefu1", h->connectTls());
  auto plain = h->loggedIn("kefu2");  // the original port, as an installed desk
  EXPECT_TRUE(h->log().waitForLine("  kefu1" + gbk("  登陆成功")));

  ASSERT_TRUE(secure->send(msg::buildCheckOrders(1325520000, 1325606399, "-1")));
  const auto list = secure->nextWith(std::string(msg::kOrdersList));
  ASSERT_TRUE(list);
  EXPECT_NE(h->exchangeText(list->substr(msg::kOrdersList.size())).find("2012010312"), std::string::npos);

  EXPECT_EQ(h->notice("neworder|2012010312"), "ok");
  for (auto* desk : {secure.get(), plain.get()}) {
    const auto order = desk->nextWith(std::string(msg::kNewOrder));
    ASSERT_TRUE(order);
    EXPECT_NE(order->find("2012010312"), std::string::npos);
  }

  // A confirm over TLS is written, and both desks hear of it.
  ASSERT_TRUE(secure->send(msg::buildConfirm("12")));
  EXPECT_TRUE(plain->nextWith("orderchanged|kefu1|"));
  EXPECT_TRUE(secure->nextWith("orderchanged|kefu1|"));
  EXPECT_EQ(h->db().sql().scalar("SELECT order_status FROM ecs_order_info WHERE order_id = 12"), "5");

  ASSERT_TRUE(secure->send(msg::buildChat(gbk("你好"))));
  EXPECT_EQ(plain->nextWith("chat|").value_or(""), "chat|[09:05:07]|kefu1|" + gbk("你好"));
  ASSERT_TRUE(plain->send(msg::buildChat("hi")));
  EXPECT_TRUE(secure->nextWith("chat|[09:05:07]|kefu2|hi"));
}

TEST_F(TlsDesks, AnotherFingerprintIsRefusedBeforeAnyByteOfALoginAndNothingIsLogged) {
  const std::string wrong = proto::tls::normalizedFingerprint(std::string(64, 'A'));
  testsupport::DeskPeer desk(hubtest::keyText());
  std::string error;
  auto layers = proto::tls::clientLayers("127.0.0.1", wrong, &error);
  ASSERT_TRUE(layers) << error;
  desk.useLayers(*layers);
  h->log().clear();
  EXPECT_FALSE(desk.connect(h->service().tlsPort()));
  EXPECT_EQ(desk.lastFailure(), proto::HubLink::Failure::kPeerRefused);
  EXPECT_FALSE(desk.send(msg::buildLogin("kefu1", "pw")));
  // A later desk's login is the first thing the hub logs: nothing came before it.
  auto later = h->loggedIn("kefu1", h->connectTls());
  ASSERT_TRUE(h->log().waitForLine("  kefu1" + gbk("  登陆成功")));
  EXPECT_EQ(h->logTexts().size(), 1u) << h->logTexts().front();
}

TEST_F(TlsDesks, TheCertificateIsKeptAcrossRestartsAndItsFingerprintLoggedAtEachStart) {
  const std::string fingerprint = h->tlsFingerprint();
  ASSERT_EQ(fingerprint.size(), 95u);
  const auto texts = h->logTexts();
  EXPECT_NE(std::find(texts.begin(), texts.end(), gbk("  TLS 证书 SHA-256 指纹: ") + fingerprint), texts.end());
  EXPECT_NE(std::find(texts.begin(), texts.end(), gbk("  已生成 TLS 证书: ") + h->tlsCert().string()), texts.end());

  h->log().clear();
  h->start(h->params());
  EXPECT_EQ(h->tlsFingerprint(), fingerprint);
  const auto again = h->logTexts();
  EXPECT_NE(std::find(again.begin(), again.end(), gbk("  TLS 证书 SHA-256 指纹: ") + fingerprint), again.end());
  for (const auto& line : again) EXPECT_EQ(line.find(gbk("已生成")), std::string::npos) << line;
  // A desk pinned to the first start's fingerprint logs in after the restart.
  auto desk = h->loggedIn("kefu1", h->connectTls(fingerprint));
}

TEST(TlsPorts, ThePlainPortClosedLeavesOnlyTheTlsPort) {
  OD_REQUIRE_MYSQL();
  HubHarness h(/*startHub=*/false);
  h.enableTls();
  h.tweakOptions([](hub::HubOptions& o) { o.plainDesks = false; });
  h.start(h.params());
  EXPECT_EQ(h.service().deskPort(), 0);
  ASSERT_NE(h.service().tlsPort(), 0);
  auto desk = h.loggedIn("kefu1", h.connectTls());
}

}  // namespace
