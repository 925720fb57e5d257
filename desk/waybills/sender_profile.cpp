#include "desk/waybills/sender_profile.h"

#include "desk/core/gbk.h"
#include "platform/ini_file.h"

namespace desk {

SenderProfile SenderProfile::load(const std::filesystem::path& configIni) {
  const platform::IniFile ini = platform::IniFile::load(configIni);
  auto read = [&ini](const char* key) { return fromGbk(ini.value("SETUP", key)); };
  SenderProfile p;
  p.name = read("name");
  p.company = read("company");
  p.address1 = read("address1");
  p.phone1 = read("phone1");
  p.phone2 = read("phone2");
  p.quhao = read("quhao");
  return p;
}

}  // namespace desk
