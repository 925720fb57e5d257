#include "desk/waybills/sender_profile.h"

#include "desk/core/gbk.h"

namespace desk {

SenderProfile SenderProfile::from(const DeskConfig& config) {
  const std::vector<std::string> v = config.settings({"name", "company", "address1", "phone1", "phone2", "quhao"});
  return SenderProfile{fromGbk(v[0]), fromGbk(v[1]), fromGbk(v[2]), fromGbk(v[3]), fromGbk(v[4]), fromGbk(v[5])};
}

}  // namespace desk
