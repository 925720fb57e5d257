// config.ini: GBK values, the required key text, keys read afresh.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "desk/core/desk_config.h"
#include "desk/core/gbk.h"

namespace desk {
namespace {

class DeskConfigTest : public ::testing::Test {
 protected:
  void write(const std::string& content) {
    std::ofstream(file, std::ios::binary | std::ios::trunc) << content;
  }
  std::filesystem::path file = std::filesystem::temp_directory_path() /
                               ("desk_config_test_" + std::to_string(::getpid()) + ".ini");
  void TearDown() override { std::filesystem::remove(file); }
};

TEST_F(DeskConfigTest, ReadsTheSetupSectionAsGbkBytes) {
  write("[SETUP]\r\nSERVER=10.0.0.5\r\nADDRESS=http://shop.example\r\nROAD=/temp/\r\nKEYTEXT=" +
        toGbk("青松白鹤5172") + "\r\nname=" + toGbk("小店") + "\r\n");
  std::string error;
  auto config = DeskConfig::load(file, &error);
  ASSERT_TRUE(config) << error;
  EXPECT_EQ(config->server(), "10.0.0.5");
  EXPECT_EQ(config->address(), "http://shop.example");
  EXPECT_EQ(config->road(), "/temp/");
  EXPECT_EQ(config->keyText(), "\xC7\xE0\xCB\xC9\xB0\xD7\xBA\xD7" "5172");
  EXPECT_EQ(config->setting("name"), toGbk("小店"));
  EXPECT_EQ(config->setting("AppKey"), "");
  // Other parts read their keys at each opening: an edit counts at once.
  write("[SETUP]\nAppKey=abc\n");
  EXPECT_EQ(config->setting("AppKey"), "abc");
  write("[SETUP]\nname=x\nAppKey=def\n");
  EXPECT_EQ(config->settings({"AppKey", "missing", "name"}), (std::vector<std::string>{"def", "", "x"}));
  // Handed to a window opened without the loaded settings: the same file.
  const DeskConfig forWindow = DeskConfig::forFile(file);
  EXPECT_EQ(forWindow.settings({"name"}), std::vector<std::string>{"x"});
  EXPECT_EQ(forWindow.keyText(), "");
}

TEST_F(DeskConfigTest, MissingKeyTextOrFileIsAnErrorNeverAZeroKey) {
  for (const std::string content : {"[SETUP]\nSERVER=1.2.3.4\n", "[SETUP]\nKEYTEXT=\n", "[OTHER]\nKEYTEXT=x\n"}) {
    write(content);
    std::string error;
    EXPECT_FALSE(DeskConfig::load(file, &error)) << content;
    EXPECT_NE(error.find("KEYTEXT"), std::string::npos);
  }
  std::filesystem::remove(file);
  EXPECT_FALSE(DeskConfig::load(file));
}

TEST_F(DeskConfigTest, TlsChoosesThePortAndTheExpectedCertificate) {
  const std::string fp = "AB:CD:" + std::string(58, '0');
  const struct {
    std::string lines;
    bool tls;
    int port;
    std::string cert;
  } cases[] = {
      {"", false, 3124, ""},
      {"TLS=0\nTLSPORT=4000\nHUBCERT=" + fp + "\n", false, 3124, ""},
      {"TLS=1\n", true, 3125, ""},
      {"TLS=1\nTLSPORT=4000\nHUBCERT=" + fp + "\n", true, 4000, fp},
      {"TLS=1\nTLSPORT=70000\n", true, 3125, ""},
  };
  for (const auto& c : cases) {
    write("[SETUP]\nSERVER=hub\nKEYTEXT=k\n" + c.lines);
    auto config = DeskConfig::load(file);
    ASSERT_TRUE(config) << c.lines;
    EXPECT_EQ(config->tls(), c.tls) << c.lines;
    EXPECT_EQ(config->hubPort(), c.port) << c.lines;
    EXPECT_EQ(config->hubCert(), c.cert) << c.lines;
  }
}

TEST(ShippedConfig, CarriesTheDeliveredKeyText) {
  auto config = DeskConfig::load(std::filesystem::path(OD_DESK_SOURCE_DIR) / "config.ini");
  ASSERT_TRUE(config);
  EXPECT_EQ(config->keyText(), toGbk("青松白鹤5172"));
  EXPECT_FALSE(config->server().empty());
}

}  // namespace
}  // namespace desk
