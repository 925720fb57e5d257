#include <gtest/gtest.h>

#include <mutex>

#include "hub/core/hub_config.h"
#include "hub/core/hub_log.h"
#include "hub/core/hub_texts.h"
#include "platform/files.h"
#include "platform/ini_file.h"
#include "tests/support/gbk_text.h"
#include "tests/support/temp_dir.h"

namespace {

using testsupport::gbk;

std::optional<hub::HubConfig> loadText(const std::string& content, std::string* error = nullptr) {
  testsupport::TempDir dir;
  auto file = dir.path() / "setup.ini";
  EXPECT_TRUE(platform::writeFileAtomically(file, content));
  return hub::HubConfig::load(file, error);
}

TEST(HubConfig, ReadsEveryKeyOfTheDatabaseSectionAsGbkBytes) {
  auto c = loadText("[other]\nDATA=wrong\n[DATABASE]\nDATA=shop\nSERVER=db.local\nNAME=" + gbk("店主") +
                    "\nPASS=p w\nROAD=/var/www/temp/\nPORT=3307\nKEYTEXT=" + gbk("青松白鹤5172") + "\n");
  ASSERT_TRUE(c);
  EXPECT_EQ(c->data, "shop");
  EXPECT_EQ(c->server, "db.local");
  EXPECT_EQ(c->name, gbk("店主"));
  EXPECT_EQ(c->pass, "p w");
  EXPECT_EQ(c->road, "/var/www/temp/");
  EXPECT_EQ(c->port, 3307);
  EXPECT_EQ(c->keyText, "\xc7\xe0\xcb\xc9\xb0\xd7\xba\xd7" "5172");
}

TEST(HubConfig, MissingKeysAreEmptyAndPortZero) {
  auto c = loadText("[DATABASE]\nKEYTEXT=k\nPORT=\n");
  ASSERT_TRUE(c);
  EXPECT_EQ(c->data, "");
  EXPECT_EQ(c->server, "");
  EXPECT_EQ(c->road, "");
  EXPECT_EQ(c->port, 0);
}

TEST(HubConfig, ReadLinksDefaultToFourAndStayWithinOneToTheCap) {
  const std::pair<std::string, int> cases[] = {
      {"", 4}, {"READLINKS=\n", 4}, {"READLINKS=8\n", 8}, {"READLINKS=0\n", 1}, {"READLINKS=-3\n", 1},
      {"READLINKS=x\n", 1}, {"READLINKS=100000\n", hub::HubConfig::kMaxReadLinks}};
  for (const auto& [line, links] : cases) {
    auto c = loadText("[DATABASE]\nKEYTEXT=k\n" + line);
    ASSERT_TRUE(c) << line;
    EXPECT_EQ(c->readLinks, links) << line;
  }
}

TEST(HubConfig, TlsStatusLogAndReplicaKeysWithTheirDefaults) {
  testsupport::TempDir dir;
  auto file = dir.path() / "setup.ini";
  ASSERT_TRUE(platform::writeFileAtomically(file, "[DATABASE]\nKEYTEXT=k\nPORT=3307\nNAME=shop\nPASS=pw\n"));
  auto c = hub::HubConfig::load(file);
  ASSERT_TRUE(c);
  EXPECT_EQ(c->tlsPort, 3125);
  EXPECT_EQ(c->plainPort, 3124);
  EXPECT_EQ(c->tlsCert, dir.path() / "orderhub.crt");
  EXPECT_EQ(c->tlsKey, dir.path() / "orderhub.key");
  EXPECT_EQ(c->statusPort, 0);
  EXPECT_TRUE(c->statusFrom.allows(asio::ip::make_address("127.0.0.1")));
  EXPECT_FALSE(c->statusFrom.allows(asio::ip::make_address("192.168.1.5")));
  EXPECT_EQ(c->logDays, 14);
  EXPECT_EQ(c->readServer, "");
  EXPECT_EQ(c->readPort, 3307);
  EXPECT_EQ(c->readName, "shop");
  EXPECT_EQ(c->readPass, "pw");

  ASSERT_TRUE(platform::writeFileAtomically(
      file, "[DATABASE]\nKEYTEXT=k\nTLSPORT=0\nPLAINPORT=4124\nTLSCERT=/etc/hub.pem\nTLSKEY=k.pem\n"
            "STATUSPORT=3126\nSTATUSFROM=10.0.0.0/8\nLOGDAYS=3\nREADSERVER=replica\nREADPORT=3310\n"
            "READNAME=reader\nREADPASS=r\n"));
  c = hub::HubConfig::load(file);
  ASSERT_TRUE(c);
  EXPECT_EQ(c->tlsPort, 0);
  EXPECT_EQ(c->plainPort, 4124);
  EXPECT_EQ(c->tlsCert, "/etc/hub.pem");
  EXPECT_EQ(c->tlsKey, dir.path() / "k.pem");
  EXPECT_EQ(c->statusPort, 3126);
  EXPECT_TRUE(c->statusFrom.allows(asio::ip::make_address("10.1.2.3")));
  EXPECT_EQ(c->logDays, 3);
  EXPECT_EQ(c->readServer, "replica");
  EXPECT_EQ(c->readPort, 3310);
  EXPECT_EQ(c->readName, "reader");
  EXPECT_EQ(c->readPass, "r");
}

TEST(HubConfig, UnusableDeskPortsOrStatusSendersStopTheStart) {
  for (const std::string lines : {"TLSPORT=0\nPLAINPORT=0\n", "STATUSFROM=my-laptop\n", "TLSPORT=70000\n"}) {
    std::string error;
    EXPECT_FALSE(loadText("[DATABASE]\nKEYTEXT=k\n" + lines, &error)) << lines;
    EXPECT_FALSE(error.empty());
  }
}

TEST(HubConfig, NoKeyTextIsAStartUpErrorNamingTheSetting) {
  for (const std::string content : {"", "[DATABASE]\nDATA=shop\n", "[DATABASE]\nKEYTEXT=\n"}) {
    std::string error;
    EXPECT_FALSE(loadText(content, &error)) << content;
    EXPECT_NE(error.find("KEYTEXT"), std::string::npos) << error;
  }
}

TEST(HubConfig, NoticeSendersAreReadAndDefaultToLoopback) {
  const auto local = asio::ip::make_address("127.0.0.1");
  const auto web = asio::ip::make_address("192.168.1.20");
  for (const std::string content : {"[DATABASE]\nKEYTEXT=k\n", "[DATABASE]\nKEYTEXT=k\nNOTICEFROM=\n"}) {
    auto c = loadText(content);
    ASSERT_TRUE(c) << content;
    EXPECT_TRUE(c->noticeFrom.allows(local)) << content;
    EXPECT_FALSE(c->noticeFrom.allows(web)) << content;
  }
  auto c = loadText("[DATABASE]\nKEYTEXT=k\nnoticefrom = 192.168.1.0/24, 10.0.0.9\n");
  ASSERT_TRUE(c);
  EXPECT_TRUE(c->noticeFrom.allows(web));
  EXPECT_FALSE(c->noticeFrom.allows(local));
}

TEST(HubConfig, AMalformedNoticeSenderIsAStartUpErrorNamingSettingAndEntry) {
  for (const char* entry : {"192.168.1.300", "web.example.com", "192.168.1.5/24"}) {
    std::string error;
    EXPECT_FALSE(loadText(std::string("[DATABASE]\nKEYTEXT=k\nNOTICEFROM=127.0.0.1 ") + entry + "\n", &error));
    EXPECT_NE(error.find("NOTICEFROM"), std::string::npos) << error;
    EXPECT_NE(error.find(entry), std::string::npos) << error;
  }
}

TEST(HubConfig, OnlyShopLogZeroLeavesTheShopsHistoryAlone) {
  const std::pair<const char*, bool> cases[] = {{"", true}, {"SHOPLOG=\n", true}, {"SHOPLOG=1\n", true},
                                                {"SHOPLOG=0\n", false}, {"shoplog = 0\n", false}};
  for (const auto& [line, on] : cases) {
    auto c = loadText(std::string("[DATABASE]\nKEYTEXT=k\n") + line);
    ASSERT_TRUE(c) << line;
    EXPECT_EQ(c->shopLog, on) << line;
  }
}

TEST(HubConfig, OnlyShopShipZeroWritesAShipmentsOrderAlone) {
  const std::pair<const char*, bool> cases[] = {{"", true}, {"SHOPSHIP=\n", true}, {"SHOPSHIP=1\n", true},
                                                {"SHOPSHIP=0\n", false}, {"shopship = 0\n", false}};
  for (const auto& [line, on] : cases) {
    auto c = loadText(std::string("[DATABASE]\nKEYTEXT=k\nSHOPLOG=0\n") + line);
    ASSERT_TRUE(c) << line;
    EXPECT_EQ(c->shopShip, on) << line;
    EXPECT_FALSE(c->shopLog);
  }
}

TEST(HubConfig, PortTextReadsItsLeadingNumber) {
  EXPECT_EQ(hub::parsePortSetting(""), 0);
  EXPECT_EQ(hub::parsePortSetting("3306"), 3306);
  EXPECT_EQ(hub::parsePortSetting("3306x"), 3306);
  EXPECT_EQ(hub::parsePortSetting("abc"), 0);
  EXPECT_EQ(hub::parsePortSetting("99999999999999"), INT_MAX);
}

TEST(HubConfig, ShippedSetupIniCarriesTheDeliveredKeyText) {
  auto c = hub::HubConfig::load(OD_SHIPPED_SETUP_INI);
  ASSERT_TRUE(c);
  EXPECT_EQ(c->keyText, gbk("青松白鹤5172"));
  EXPECT_EQ(c->road.back(), '/');
  EXPECT_TRUE(c->noticeFrom.allows(asio::ip::make_address("127.0.0.1")));
  EXPECT_FALSE(c->noticeFrom.allows(asio::ip::make_address("192.168.1.20")));
  EXPECT_TRUE(c->shopLog);
  EXPECT_TRUE(c->shopShip);
}

// The shipped hub and desk name the same exchange directory, the folder of
// its own that the deployment guide has the shop make.
TEST(HubConfig, ShippedSettingsNameTheExchangeDirectoryOfTheGuide) {
  auto c = hub::HubConfig::load(OD_SHIPPED_SETUP_INI);
  ASSERT_TRUE(c);
  EXPECT_EQ(c->road, "/var/www/ecshop/temp/orderdesk/");
  const auto desk = platform::IniFile::load(OD_SHIPPED_CONFIG_INI);
  EXPECT_EQ(desk.value("SETUP", "ROAD"), "/temp/orderdesk/");
  EXPECT_EQ("/var/www/ecshop" + desk.value("SETUP", "ROAD"), c->road);
}

TEST(HubTexts, AreTheGbkFormsOfTheSystemTexts) {
  const std::pair<std::string_view, const char*> table[] = {
      {hub::text::kDbConnected, "  数据库连接成功"},
      {hub::text::kDbFailed, "  数据库连接失败,20秒后重新连接"},
      {hub::text::kLoginPiecesClosed, "  验证失败,已断开"},
      {hub::text::kLoginDigestClosed, "  数据不完整,已断开"},
      {hub::text::kWrongPasswordLog, "  密码错误"},
      {hub::text::kNoSuchUserLog, "  无此用户"},
      {hub::text::kLoggedInSuffix, "  登陆成功"},
      {hub::text::kLeftSuffix, "  离开"},
      {hub::text::kIncompleteLog, "  数据不完整"},
      {hub::text::kNewOrderPrefix, "新订单："},
      {hub::text::kIncomplete, "数据不完整"},
      {hub::text::kWrongPassword, "密码错误"},
      {hub::text::kNoSuchUser, "无此用户"},
      {hub::text::kNotShipped, "未发货"},
      {hub::text::kNone, "无"},
      {hub::text::kFullWidthBar, "｜"},
      {hub::text::kInvoiceNameMissing, "  数据库缺少字段 invoice_name, 请运行 add_invoice_name.sql"},
      {hub::text::kNoticeRefusedPrefix, "  拒绝新订单通知: "},
      {hub::text::kOrderHistoryMissing, "  数据库缺少表 ecs_order_action, 订单操作未记入订单历史"},
      {hub::text::kConfirmNote, "订单台确认"},
      {hub::text::kShipNote, "订单台发货"},
      {hub::text::kReceiptNote, "订单台签收"},
  };
  for (const auto& [bytes, utf8] : table) EXPECT_EQ(std::string(bytes), gbk(utf8)) << utf8;
}

TEST(QueuedLogSink, DeliversEveryLineInOrderWithoutHoldingUpTheWriter) {
  std::vector<std::string> got;
  std::mutex gate;
  std::unique_lock held(gate);  // the consumer is stuck until released
  {
    hub::QueuedLogSink sink([&](const std::string& line) {
      std::lock_guard wait(gate);
      got.push_back(line);
    });
    for (int i = 0; i < 1000; ++i) sink.logLine(std::to_string(i));  // returns although nothing is consumed
    held.unlock();
  }  // the destructor delivers what waits
  ASSERT_EQ(got.size(), 1000u);
  EXPECT_EQ(got.front(), "0");
  EXPECT_EQ(got.back(), "999");
}

}  // namespace
