#pragma once
// INI reading as the Windows profile API does it: section and key names
// compared without regard to ASCII case, values returned as raw bytes (GBK),
// surrounding blanks trimmed, a missing file/section/key giving empty text.
// A file that begins with a UTF-8 byte order mark is read as UTF-8 and its
// values given as GBK all the same (a character GBK lacks becomes "?").
#include <filesystem>
#include <map>
#include <string>
#include <string_view>

namespace platform {

class IniFile {
 public:
  // A file that cannot be read loads as empty.
  static IniFile load(const std::filesystem::path& file);
  static IniFile parse(std::string_view content);

  std::string value(std::string_view section, std::string_view key) const;
  bool has(std::string_view section, std::string_view key) const;

 private:
  static IniFile parseGbk(std::string_view content);

  std::map<std::string, std::string> values_;  // "section\nkey" folded to lower case
};

}  // namespace platform
