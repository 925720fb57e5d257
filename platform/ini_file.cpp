#include "platform/ini_file.h"

#include "platform/files.h"
#include "platform/gbk.h"

namespace platform {
namespace {

std::string lowerAscii(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

std::string mapKey(std::string_view section, std::string_view key) {
  return lowerAscii(trim(section)) + '\n' + lowerAscii(trim(key));
}

}  // namespace

IniFile IniFile::load(const std::filesystem::path& file) { return parse(readFile(file).value_or(std::string())); }

IniFile IniFile::parse(std::string_view content) {
  // A file that starts with UTF-8's byte order mark was saved as UTF-8 (an
  // editor on a UTF-8 system): its values become GBK like any other file's.
  if (content.substr(0, 3) == "\xEF\xBB\xBF") {
    const std::string gbk = utf8ToGbk(content.substr(3));
    return parseGbk(gbk);
  }
  return parseGbk(content);
}

IniFile IniFile::parseGbk(std::string_view content) {
  IniFile ini;
  std::string section;
  bool inSection = false;
  while (!content.empty()) {
    auto eol = content.find('\n');
    std::string_view line = trim(content.substr(0, eol));
    content = eol == std::string_view::npos ? std::string_view{} : content.substr(eol + 1);
    if (line.empty() || line.front() == ';' || line.front() == '#') continue;
    if (line.front() == '[') {
      auto close = line.find(']');
      if (close == std::string_view::npos) continue;
      section = std::string(line.substr(1, close - 1));
      inSection = true;
      continue;
    }
    auto eq = line.find('=');
    if (!inSection || eq == std::string_view::npos) continue;
    std::string k = mapKey(section, line.substr(0, eq));
    std::string_view v = trim(line.substr(eq + 1));
    // Quotes around a whole value are dropped, as the profile API does.
    if (v.size() >= 2 && v.front() == '"' && v.back() == '"') v = v.substr(1, v.size() - 2);
    // The first occurrence of a key wins, as with GetPrivateProfileString.
    ini.values_.emplace(std::move(k), std::string(v));
  }
  return ini;
}

std::string IniFile::value(std::string_view section, std::string_view key) const {
  auto it = values_.find(mapKey(section, key));
  return it == values_.end() ? std::string{} : it->second;
}

bool IniFile::has(std::string_view section, std::string_view key) const {
  return values_.count(mapKey(section, key)) != 0;
}

}  // namespace platform
