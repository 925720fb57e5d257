// The orderhub program itself, headless: a missing key text or a malformed
// NOTICEFROM stops it with a clear message; otherwise it logs on standard
// output in UTF-8, refuses notices from senders not allowed, and ends
// cleanly on SIGTERM and SIGINT.
#include <signal.h>

#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "platform/files.h"
#include "tests/support/hub_harness.h"
#include "tests/support/network_namespace.h"
#include "tests/support/child_process.h"
#include "tests/support/gbk_text.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using testsupport::gbk;

// A copy of the program beside its own setup.ini in `dir`, started headless;
// its standard error goes to `dir`/errors.
bool startHeadless(testsupport::ChildProcess& hub, const testsupport::TempDir& dir, const std::string& setupIni) {
  fs::copy_file(OD_ORDERHUB_BINARY, dir.path() / "orderhub");
  return platform::writeFileAtomically(dir.path() / "setup.ini", setupIni) &&
         hub.start({(dir.path() / "orderhub").string(), "--headless"}, (dir.path() / "errors").string());
}

// What the program said on standard error when it ended with code 1.
std::string refusalOf(const std::string& setupIni) {
  testsupport::TempDir dir;
  testsupport::ChildProcess hub;
  EXPECT_TRUE(startHeadless(hub, dir, setupIni));
  EXPECT_EQ(hub.exitCode(), 1) << setupIni;
  return platform::readFile(dir.path() / "errors").value_or("");
}

TEST(Headless, WithoutKeyTextItRefusesToStartAndSaysWhy) {
  const std::string errors = refusalOf("[DATABASE]\nDATA=shop\n");
  EXPECT_NE(errors.find("KEYTEXT"), std::string::npos) << errors;
}

TEST(Headless, AMalformedNoticeFromStopsTheStartNamingTheEntry) {
  const std::string errors = refusalOf("[DATABASE]\nKEYTEXT=k\nNOTICEFROM=127.0.0.1, 192.168.1.300\n");
  EXPECT_NE(errors.find("NOTICEFROM"), std::string::npos) << errors;
  EXPECT_NE(errors.find("192.168.1.300"), std::string::npos) << errors;
}

// In a network of its own the program has its fixed port 3123; 127.0.0.2
// plays the web server, 127.0.0.1 a stranger.
TEST(Headless, NoticesComeOnlyFromTheSendersOfNoticeFrom) {
  std::string why;
  if (!reliability::enterPrivateNetwork(&why)) GTEST_SKIP() << "no network namespace: " << why;
  testsupport::TempDir dir;
  testsupport::ChildProcess hub;
  ASSERT_TRUE(startHeadless(hub, dir,
                            "[DATABASE]\nSERVER=127.0.0.1\nPORT=1\nROAD=" + dir.road() +
                                "\nNOTICEFROM=127.0.0.2\nKEYTEXT=k\n"));
  ASSERT_TRUE(hub.waitForText("数据库连接"));  // the notice port is open by then
  EXPECT_EQ(hub.output().find("KEYTEXT"), std::string::npos) << "a key text of its own is not warned of";
  EXPECT_EQ(hubtest::sendNotice(3123, "neworder|2012010001"), "");
  EXPECT_FALSE(platform::readFile(dir.path() / "neworders.txt"));
  EXPECT_EQ(hubtest::sendNotice(3123, "neworder|2012010002", "127.0.0.2"), "ok");
  EXPECT_TRUE(hub.readLine().value_or("").ends_with("  拒绝新订单通知: 127.0.0.1"));
  EXPECT_TRUE(hub.readLine().value_or("").ends_with("新订单：2012010002"));
  hub.kill(SIGTERM);
  EXPECT_EQ(hub.exitCode(), 0);
}

// Started with a soft limit of 256 descriptors (what a shell or service
// manager may leave), the hub takes all the hard limit allows.
TEST(Headless, RaisesItsSoftDescriptorLimitToTheHardOne) {
  testsupport::TempDir dir;
  testsupport::ChildProcess hub;
  fs::copy_file(OD_ORDERHUB_BINARY, dir.path() / "orderhub");
  ASSERT_TRUE(platform::writeFileAtomically(dir.path() / "setup.ini",
                                            "[DATABASE]\nSERVER=127.0.0.1\nPORT=1\nROAD=/tmp/\nKEYTEXT=k\n"));
  ASSERT_TRUE(hub.start({"/usr/bin/prlimit", "--nofile=256:4096", "--", (dir.path() / "orderhub").string(), "--headless"},
                        (dir.path() / "errors").string()));
  ASSERT_TRUE(hub.waitForText("数据库连接"));  // started by then
  // "Max open files  <soft>  <hard>  files"
  std::istringstream limits(platform::readFile("/proc/" + std::to_string(hub.pid()) + "/limits").value_or(""));
  std::string line, soft, hard;
  while (std::getline(limits, line) && !line.starts_with("Max open files")) {
  }
  std::istringstream(line.substr(14)) >> soft >> hard;
  EXPECT_EQ(soft + " " + hard, "4096 4096") << line;
  hub.kill(SIGTERM);
  EXPECT_EQ(hub.exitCode(), 0);
}

TEST(Headless, LogsInUtf8AndStopsCleanlyOnTerminationSignals) {
  for (int stopSignal : {SIGTERM, SIGINT}) {
    testsupport::TempDir dir;
    testsupport::ChildProcess hub;
    // Port 1 refuses at once: the start-up line is the failure line.
    ASSERT_TRUE(startHeadless(
        hub, dir, "[DATABASE]\nSERVER=127.0.0.1\nPORT=1\nROAD=/tmp/\nKEYTEXT=" + gbk("青松白鹤5172") + "\n"));
    // The shipped sample key text is said at every start, first.
    const std::string warning = hub.readLine().value_or("<nothing>");
    EXPECT_EQ(warning.substr(19, 25), "  KEYTEXT 仍是示例值") << warning;
    // Then the TLS port's certificate, made at this first start beside setup.ini, and its fingerprint.
    const std::string made = hub.readLine().value_or("<nothing>");
    EXPECT_TRUE(made.ends_with("  已生成 TLS 证书: " + (dir.path() / "orderhub.crt").string())) << made;
    const std::string fingerprint = hub.readLine().value_or("<nothing>");
    EXPECT_EQ(fingerprint.substr(19, 29), "  TLS 证书 SHA-256 指纹: ") << fingerprint;
    EXPECT_EQ(fingerprint.size(), 19u + 29u + 95u) << fingerprint;
    const std::string line = hub.readLine().value_or("<nothing>");
    EXPECT_TRUE(line.ends_with("  数据库连接失败,20秒后重新连接")) << line;
    EXPECT_EQ(line[4], '-') << "time stamp first: " << line;
    hub.kill(stopSignal);
    EXPECT_EQ(hub.exitCode(), 0) << strsignal(stopSignal);
  }
}

}  // namespace
