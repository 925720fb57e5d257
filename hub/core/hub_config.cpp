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
  return c;
}

}  // namespace hub
