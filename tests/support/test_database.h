#pragma once
// The private MariaDB server of the tests (scripts/lib/services.sh exports
// OD_TEST_MYSQL_*) and a database of the test's own, created from the ECSHOP
// fixture in tests/support/ecshop/ and dropped again at the end.
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

struct st_mysql;

namespace testsupport {

struct MysqlServer {
  std::string host, user, password, socket;
  int port = 0;
  // Nothing when OD_TEST_MYSQL_HOST / _PORT / _USER are not set.
  static std::optional<MysqlServer> fromEnvironment();
};

// OD_REQUIRE_SERVICES=1: a missing service fails the test instead of skipping it.
bool servicesRequired();

// Skips (or fails, see servicesRequired) the current test when there is no
// test server; use as the first statement of a test or SetUp().
#define OD_REQUIRE_MYSQL()                                                               \
  do {                                                                                   \
    if (!::testsupport::MysqlServer::fromEnvironment()) {                                \
      if (::testsupport::servicesRequired()) FAIL() << "OD_TEST_MYSQL_* not set";       \
      GTEST_SKIP() << "no test MariaDB (OD_TEST_MYSQL_* not set)";                       \
    }                                                                                    \
  } while (0)

// A connection of the test's own (GBK texts, sql_mode '' as ECSHOP sets it).
class SqlSession {
 public:
  SqlSession(const MysqlServer& server, const std::string& database, const char* charset = "gbk");
  ~SqlSession();
  SqlSession(const SqlSession&) = delete;
  SqlSession& operator=(const SqlSession&) = delete;

  bool ok() const { return mysql_ != nullptr; }
  const std::string& error() const { return error_; }
  // Runs one or more statements; false (and error()) on failure.
  bool exec(std::string_view sql);
  // The rows of a SELECT; NULL reads as nothing.
  std::vector<std::vector<std::optional<std::string>>> rows(std::string_view sql);
  // The first column of the first row ("" when none or NULL).
  std::string scalar(std::string_view sql);
  // A quoted SQL literal of the bytes.
  std::string quote(std::string_view bytes);
  unsigned long threadId() const;

 private:
  st_mysql* mysql_ = nullptr;
  std::string error_;
};

class TestDatabase {
 public:
  // A fresh database with the ECSHOP tables and region rows; nothing (and
  // `error`) when the server refuses.
  static std::unique_ptr<TestDatabase> create(const MysqlServer& server, std::string* error = nullptr);
  ~TestDatabase();  // drops the database

  const std::string& name() const { return name_; }
  const MysqlServer& server() const { return server_; }
  SqlSession& sql() { return *session_; }

  // Rows of the ECSHOP tables; values are GBK texts or numbers as text.
  using Columns = std::initializer_list<std::pair<std::string_view, std::string>>;
  void insert(std::string_view table, Columns columns);
  // An administrator account; `salt` empty: unsalted md5 as before the back office salted it.
  void addAdmin(std::string_view userName, std::string_view password, std::string_view salt = {});

 private:
  TestDatabase(MysqlServer server, std::string name);
  MysqlServer server_;
  std::string name_;
  std::unique_ptr<SqlSession> session_;
};

}  // namespace testsupport
