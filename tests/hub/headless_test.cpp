// The orderhub program itself, headless: a missing key text stops it with a
// clear message; otherwise it logs on standard output in UTF-8 and ends
// cleanly on SIGTERM and SIGINT.
#include <signal.h>

#include <cstring>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "platform/files.h"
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

TEST(Headless, WithoutKeyTextItRefusesToStartAndSaysWhy) {
  testsupport::TempDir dir;
  testsupport::ChildProcess hub;
  ASSERT_TRUE(startHeadless(hub, dir, "[DATABASE]\nDATA=shop\n"));
  EXPECT_EQ(hub.exitCode(), 1);
  const std::string errors = platform::readFile(dir.path() / "errors").value_or("");
  EXPECT_NE(errors.find("KEYTEXT"), std::string::npos) << errors;
}

TEST(Headless, LogsInUtf8AndStopsCleanlyOnTerminationSignals) {
  for (int stopSignal : {SIGTERM, SIGINT}) {
    testsupport::TempDir dir;
    testsupport::ChildProcess hub;
    // Port 1 refuses at once: the start-up line is the failure line.
    ASSERT_TRUE(startHeadless(
        hub, dir, "[DATABASE]\nSERVER=127.0.0.1\nPORT=1\nROAD=/tmp/\nKEYTEXT=" + gbk("青松白鹤5172") + "\n"));
    const std::string line = hub.readLine().value_or("<nothing>");
    EXPECT_TRUE(line.ends_with("  数据库连接失败,20秒后重新连接")) << line;
    EXPECT_EQ(line[4], '-') << "time stamp first: " << line;
    hub.kill(stopSignal);
    EXPECT_EQ(hub.exitCode(), 0) << strsignal(stopSignal);
  }
}

}  // namespace
