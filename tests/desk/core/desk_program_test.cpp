// The orderdesk program itself: what it says on standard error at start.
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "platform/files.h"
#include "tests/support/child_process.h"
#include "tests/support/gbk_text.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testsupport::gbk;

// A copy of the program beside a config.ini with `keyText`, started under
// the offscreen platform; gives its standard error once it holds `until`
// (or after 20 s).
std::string errorsAtStart(const std::string& keyText, const std::string& until) {
  testsupport::TempDir dir;
  fs::copy_file(OD_ORDERDESK_BINARY, dir.path() / "orderdesk");
  EXPECT_TRUE(platform::writeFileAtomically(dir.path() / "config.ini",
                                            "[SETUP]\nSERVER=127.0.0.1\nADDRESS=http://127.0.0.1\nROAD=/temp/\nKEYTEXT=" +
                                                keyText + "\n"));
  testsupport::ChildOptions options;
  options.errFile = (dir.path() / "errors").string();
  options.env = std::vector<std::string>{"QT_QPA_PLATFORM=offscreen", "HOME=" + dir.path().string()};
  testsupport::ChildProcess desk;
  EXPECT_TRUE(desk.start({(dir.path() / "orderdesk").string()}, options));
  std::string errors;
  for (auto end = std::chrono::steady_clock::now() + 20s; std::chrono::steady_clock::now() < end;) {
    errors = platform::readFile(dir.path() / "errors").value_or("");
    if (errors.find(until) != std::string::npos) break;
    std::this_thread::sleep_for(20ms);
  }
  desk.kill(SIGKILL);
  desk.wait();
  return errors;
}

TEST(DeskProgram, TheSampleKeyTextIsWarnedOfAtEveryStart) {
  const std::string warning = "KEYTEXT 仍是示例值，";
  const std::string errors = errorsAtStart(gbk("青松白鹤5172"), warning);
  // A line of its own (Qt may say something before it).
  EXPECT_TRUE(errors.starts_with(warning) || errors.find("\n" + warning) != std::string::npos) << errors;
}

}  // namespace
