#pragma once
// The login check against the shop's administrator accounts
// (ecs_admin_user), with ECSHOP's salted passwords where the shop has them.
#include <string>
#include <string_view>

namespace hub {

class DatabaseLink;

enum class LoginVerdict { Accepted, WrongPassword, NoSuchUser, DatabaseDown };

class LoginCheck {
 public:
  explicit LoginCheck(DatabaseLink& db) : db_(db) {}
  // No row or several rows: NoSuchUser; no database link: DatabaseDown.
  LoginVerdict check(std::string_view userName, std::string_view typedPassword);

  // The stored form of a typed password: md5, or md5(md5 + salt) once
  // ECSHOP's back office has salted the account.
  static std::string storedForm(std::string_view typedPassword, std::string_view salt);

 private:
  DatabaseLink& db_;
  bool saltColumn_ = true;  // until the shop's table shows it has none
};

}  // namespace hub
