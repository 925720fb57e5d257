#include "hub/core/hub_config.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

#include "platform/ini_file.h"

namespace hub {

int parsePortSetting(const std::string& text) {
  // atoi semantics, clamped so that an absurd value cannot overflow.
  long long v = std::strtoll(text.c_str(), nullptr, 10);
  if (v > INT_MAX) return INT_MAX;
  if (v < INT_MIN) return INT_MIN;
  return static_cast<int>(v);
}

std::optional<HubConfig> HubConfig::load(const std::filesystem::path& file, std::string* error) {
  auto ini = platform::IniFile::load(file);
  auto get = [&](const char* key) { return ini.value(kSection, key); };
  HubConfig c;
  c.data = get("DATA");
  c.server = get("SERVER");
  c.name = get("NAME");
  c.pass = get("PASS");
  c.road = get("ROAD");
  c.port = parsePortSetting(get("PORT"));
  if (const std::string links = get(kReadLinksKey); !links.empty())
    c.readLinks = std::clamp(parsePortSetting(links), 1, kMaxReadLinks);
  c.keyText = get(kKeyTextKey);
  c.shopLog = get(kShopLogKey) != "0";
  c.shopShip = get(kShopShipKey) != "0";
  if (c.keyText.empty()) {
    // An empty key text would give an all-zero DES key that no desk shares.
    if (error)
      *error = "no cipher key text: set " + std::string(kKeyTextKey) + "= in section [" + kSection + "] of " +
               file.string();
    return std::nullopt;
  }
  std::string why;
  auto noticeFrom = AddressAllowlist::parse(get(kNoticeFromKey), &why);
  if (!noticeFrom) {
    if (error)
      *error = std::string(kNoticeFromKey) + "= in section [" + kSection + "] of " + file.string() + ": " + why;
    return std::nullopt;
  }
  c.noticeFrom = std::move(*noticeFrom);

  auto portOr = [&](const char* key, int fallback, int& out) {
    const std::string text = get(key);
    out = text.empty() ? fallback : parsePortSetting(text);
    if (out >= 0 && out <= 65535) return true;
    if (error) *error = std::string(key) + "= in section [" + kSection + "] of " + file.string() + ": not a port";
    return false;
  };
  if (!portOr("TLSPORT", kDefaultTlsPort, c.tlsPort) || !portOr("PLAINPORT", kDefaultPlainPort, c.plainPort) ||
      !portOr("STATUSPORT", 0, c.statusPort) || !portOr("READPORT", c.port, c.readPort))
    return std::nullopt;
  if (c.tlsPort == 0 && c.plainPort == 0) {
    if (error) *error = "TLSPORT= and PLAINPORT= are both 0 in " + file.string() + ": no desk could connect";
    return std::nullopt;
  }
  const auto beside = [&](const char* key, const char* fallback) {
    std::filesystem::path p = get(key);
    if (p.empty()) p = fallback;
    return p.is_absolute() ? p : file.parent_path() / p;
  };
  c.tlsCert = beside("TLSCERT", kTlsCertFile);
  c.tlsKey = beside("TLSKEY", kTlsKeyFile);
  auto statusFrom = AddressAllowlist::parse(get("STATUSFROM"), &why);
  if (!statusFrom) {
    if (error) *error = "STATUSFROM= in section [" + std::string(kSection) + "] of " + file.string() + ": " + why;
    return std::nullopt;
  }
  c.statusFrom = std::move(*statusFrom);
  if (const std::string days = get("LOGDAYS"); !days.empty()) c.logDays = std::max(1, parsePortSetting(days));
  c.readServer = get("READSERVER");
  c.readName = get("READNAME");
  if (c.readName.empty()) c.readName = c.name;
  c.readPass = get("READPASS");
  if (c.readPass.empty()) c.readPass = c.pass;
  return c;
}

}  // namespace hub
