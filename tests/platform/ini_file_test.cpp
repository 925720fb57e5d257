#include "platform/ini_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using platform::IniFile;

TEST(IniFile, ReadsValuesAsRawBytesInTheirSection) {
  // GBK "青松白鹤5172" must come back byte for byte.
  const std::string gbkKey = "\xC7\xE0\xCB\xC9\xB0\xD7\xBA\xD7" "5172";
  auto ini = IniFile::parse("; comment\r\n[DATABASE]\r\nDATA = ecshop \r\nKEY=" + gbkKey +
                            "\r\n[OTHER]\r\nDATA=wrong\r\n");
  EXPECT_EQ(ini.value("DATABASE", "DATA"), "ecshop");
  EXPECT_EQ(ini.value("DATABASE", "KEY"), gbkKey);
  EXPECT_EQ(ini.value("OTHER", "DATA"), "wrong");
}

TEST(IniFile, NamesIgnoreCaseAndMissingGivesEmpty) {
  auto ini = IniFile::parse("[Setup]\nserver=1.2.3.4\nEMPTY=\n");
  struct Case { const char* section; const char* key; const char* want; bool has; };
  for (const Case& c : {Case{"SETUP", "SERVER", "1.2.3.4", true}, Case{"setup", "Server", "1.2.3.4", true},
                        Case{"SETUP", "EMPTY", "", true}, Case{"SETUP", "MISSING", "", false},
                        Case{"NOSECTION", "SERVER", "", false}}) {
    EXPECT_EQ(ini.value(c.section, c.key), c.want) << c.section << "/" << c.key;
    EXPECT_EQ(ini.has(c.section, c.key), c.has) << c.section << "/" << c.key;
  }
}

TEST(IniFile, KeysOutsideSectionsAndBrokenLinesAreIgnored) {
  auto ini = IniFile::parse("TOP=1\n[A\nX=1\n[B]\nnoequals\nY=\"quoted\"\nY=second\n");
  EXPECT_EQ(ini.value("", "TOP"), "");
  EXPECT_EQ(ini.value("B", "Y"), "quoted");  // first occurrence wins
  EXPECT_FALSE(ini.has("B", "noequals"));
}

TEST(IniFile, MissingFileLoadsEmpty) {
  auto ini = IniFile::load("/nonexistent/dir/setup.ini");
  EXPECT_EQ(ini.value("DATABASE", "DATA"), "");
}

TEST(IniFile, AFileSavedAsUtf8WithItsMarkGivesTheSameGbkValues) {
  // "青松白鹤5172" and "杭州市西湖区" as GBK and as UTF-8 with a byte order mark.
  const std::string gbk = "[SETUP]\r\nKEYTEXT=\xC7\xE0\xCB\xC9\xB0\xD7\xBA\xD7" "5172\r\n"
                          "address1=\xBA\xBC\xD6\xDD\xCA\xD0\xCE\xF7\xBA\xFE\xC7\xF8\r\n";
  const std::string utf8 = "\xEF\xBB\xBF[SETUP]\r\nKEYTEXT=青松白鹤5172\r\naddress1=杭州市西湖区\r\n";
  for (const char* key : {"KEYTEXT", "address1"})
    EXPECT_EQ(IniFile::parse(utf8).value("SETUP", key), IniFile::parse(gbk).value("SETUP", key)) << key;
  EXPECT_FALSE(IniFile::parse(gbk).value("SETUP", "KEYTEXT").empty());
  // Without the mark the bytes are GBK's, as ever: UTF-8 text comes back raw.
  EXPECT_EQ(IniFile::parse(utf8.substr(3)).value("SETUP", "address1"), "杭州市西湖区");
}

TEST(IniFile, LoadsFromDiskWithByteOrderMark) {
  auto path = std::filesystem::temp_directory_path() / "od_ini_test.ini";
  {
    std::ofstream out(path, std::ios::binary);
    out << "\xEF\xBB\xBF[SETUP]\r\nROAD=tmp/\r\n";
  }
  EXPECT_EQ(IniFile::load(path).value("SETUP", "ROAD"), "tmp/");
  std::filesystem::remove(path);
}
