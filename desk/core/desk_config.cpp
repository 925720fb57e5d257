#include "desk/core/desk_config.h"

#include "platform/files.h"
#include "platform/ini_file.h"

#include <cstdlib>

namespace desk {

std::filesystem::path DeskConfig::defaultFile() { return platform::executableDir() / kFileName; }

std::optional<DeskConfig> DeskConfig::load(const std::filesystem::path& file, std::string* error) {
  const platform::IniFile ini = platform::IniFile::load(file);
  DeskConfig config = fromValues(ini.value(kSection, "SERVER"), ini.value(kSection, "ADDRESS"),
                                 ini.value(kSection, "ROAD"), ini.value(kSection, kKeyTextKey));
  config.file_ = file;
  config.tls_ = ini.value(kSection, "TLS") == "1";
  if (config.tls_) {
    const std::string port = ini.value(kSection, "TLSPORT");
    const int value = port.empty() ? kTlsPort : std::atoi(port.c_str());
    config.hubPort_ = value > 0 && value <= 65535 ? value : kTlsPort;
    config.hubCert_ = ini.value(kSection, "HUBCERT");
  }
  if (config.keyText_.empty()) {
    if (error) {
      *error = "The cipher key text is missing: set " + std::string(kKeyTextKey) + " in section [" +
               std::string(kSection) + "] of " + file.string() + " to the same value as the hub's.";
    }
    return std::nullopt;
  }
  return config;
}

std::string DeskConfig::setting(std::string_view key) const {
  return platform::IniFile::load(file_).value(kSection, key);
}

DeskConfig DeskConfig::fromValues(std::string server, std::string address, std::string road, std::string keyText) {
  DeskConfig config;
  config.server_ = std::move(server);
  config.address_ = std::move(address);
  config.road_ = std::move(road);
  config.keyText_ = std::move(keyText);
  return config;
}

std::vector<std::string> DeskConfig::settings(std::initializer_list<std::string_view> keys) const {
  const platform::IniFile ini = platform::IniFile::load(file_);
  std::vector<std::string> values;
  for (std::string_view key : keys) values.push_back(ini.value(kSection, key));
  return values;
}

DeskConfig DeskConfig::forFile(const std::filesystem::path& file) {
  DeskConfig config;
  config.file_ = file;
  return config;
}

}  // namespace desk
