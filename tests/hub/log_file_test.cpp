// The hub's daily log files: one per day of the lines' stamps, UTF-8, the
// oldest removed beyond the days kept.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "hub/core/log_file.h"
#include "tests/support/gbk_text.h"
#include "tests/support/temp_dir.h"

namespace {

using testsupport::gbk;

std::string read(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(LogFile, OneFilePerDayInUtf8AndOldDaysRemoved) {
  testsupport::TempDir dir;
  std::ofstream(dir.path() / "orderhub-2027-01-01.log") << "kept\n";
  std::ofstream(dir.path() / "orderhub-2026-12-19.log") << "3 days too old\n";
  std::ofstream(dir.path() / "orderhub-2026-12-20.log") << "14 days old: its last day\n";
  std::ofstream(dir.path() / "orderhub-notes.log") << "not the hub's\n";
  std::ofstream(dir.path() / "setup.ini") << "[DATABASE]\n";
  {
    hub::LogFile log(dir.path(), 14);
    log.logLine("2027-01-02 23:59:59" + gbk("  kefu1  登陆成功"));
    log.logLine("2027-01-03 00:00:01" + gbk("  数据库连接成功"));
    log.logLine("2027-01-03 00:00:02  second");
  }
  EXPECT_EQ(read(dir.path() / "orderhub-2027-01-02.log"), "2027-01-02 23:59:59  kefu1  登陆成功\n");
  EXPECT_EQ(read(dir.path() / "orderhub-2027-01-03.log"),
            "2027-01-03 00:00:01  数据库连接成功\n2027-01-03 00:00:02  second\n");
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "orderhub-2026-12-19.log"));
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "orderhub-2026-12-20.log"));  // 14 days before the 3rd
  EXPECT_TRUE(std::filesystem::exists(dir.path() / "orderhub-2027-01-01.log"));
  EXPECT_TRUE(std::filesystem::exists(dir.path() / "orderhub-notes.log"));
  EXPECT_TRUE(std::filesystem::exists(dir.path() / "setup.ini"));

  // A restart the same day appends.
  {
    hub::LogFile log(dir.path(), 14);
    log.logLine("2027-01-03 08:00:00  again");
  }
  EXPECT_EQ(read(dir.path() / "orderhub-2027-01-03.log"),
            "2027-01-03 00:00:01  数据库连接成功\n2027-01-03 00:00:02  second\n2027-01-03 08:00:00  again\n");
}

}  // namespace
