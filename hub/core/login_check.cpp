#include "hub/core/login_check.h"

#include <mysqld_error.h>

#include <string>

#include "hub/core/database_link.h"
#include "protocol/digest.h"

namespace hub {

std::string LoginCheck::storedForm(std::string_view typed, std::string_view salt) {
  std::string digest = proto::md5Hex(typed);
  if (salt.empty()) return digest;
  return proto::md5Hex(digest + std::string(salt));
}

LoginVerdict LoginCheck::check(std::string_view userName, std::string_view typed) {
  std::optional<db::Rows> rows;
  if (saltColumn_) {
    rows = db_.query("SELECT password, ec_salt FROM ecs_admin_user WHERE user_name = ?", {userName});
    if (!rows && db_.lastError() == ER_BAD_FIELD_ERROR) saltColumn_ = false;
  }
  if (!saltColumn_) rows = db_.query("SELECT password FROM ecs_admin_user WHERE user_name = ?", {userName});
  if (!rows && db_.lastFailedForLink()) return LoginVerdict::DatabaseDown;
  if (!rows || rows->count() != 1 || !rows->next()) return LoginVerdict::NoSuchUser;
  std::string_view salt = rows->text(rows->column("ec_salt"));
  return storedForm(typed, salt) == rows->text(rows->column("password")) ? LoginVerdict::Accepted
                                                                          : LoginVerdict::WrongPassword;
}

}  // namespace hub
