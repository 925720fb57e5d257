#pragma once
// INI reading as the Windows profile API does it: section and key names
// compared without regard to ASCII case, values returned as raw bytes (GBK),
// surrounding blanks trimmed, a missing file/section/key giving empty text.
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
  std::map<std::string, std::string> values_;  // "section\nkey" folded to lower case
};

}  // namespace platform
