/*
 * Reads the account's row, hashes the typed password as the row's salt asks and compares the two
 * texts. Whether the table has a salt column is learned from the first query that fails for it and
 * remembered in the object.
 */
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
    rows = db_.query("SELECT user_name, password, ec_salt FROM ecs_admin_user WHERE user_name = ?", {userName});
    // The flag turned off here also sends this same call on to the query without the column.
    if (!rows && db_.lastError() == ER_BAD_FIELD_ERROR) saltColumn_ = false;
  }
  if (!saltColumn_) rows = db_.query("SELECT user_name, password FROM ecs_admin_user WHERE user_name = ?", {userName});
  if (!rows && db_.lastFailedForLink()) return LoginVerdict::DatabaseDown;
  if (!rows) return LoginVerdict::NoSuchUser;
  // The server's comparison ignores case and trailing blanks ("KEFU1",
  // "kefu1 "): only a name stored exactly as sent is that user.
  const int name = rows->column("user_name");
  std::size_t matches = 0;
  bool passwordMatches = false;
  while (rows->next()) {
    if (rows->text(name) != userName) continue;
    ++matches;
    // Without the salt column, column() gives -1 and text() an empty view, so storedForm() falls
    // back to the plain md5.
    passwordMatches = storedForm(typed, rows->text(rows->column("ec_salt"))) == rows->text(rows->column("password"));
  }
  if (matches != 1) return LoginVerdict::NoSuchUser;
  return passwordMatches ? LoginVerdict::Accepted : LoginVerdict::WrongPassword;
}

}  // namespace hub
