#include "tests/support/test_database.h"

#include <mysql.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>

#include "protocol/digest.h"

namespace testsupport {
namespace {

std::string env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

std::string readFixture(const char* file) {
  std::ifstream in(std::string(OD_ECSHOP_FIXTURE_DIR) + "/" + file, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

std::string uniqueName() {
  static std::atomic<unsigned> serial{0};
  std::random_device rd;
  return "odt_" + std::to_string(::getpid()) + "_" + std::to_string(serial++) + "_" + std::to_string(rd() % 100000);
}

}  // namespace

std::optional<MysqlServer> MysqlServer::fromEnvironment() {
  MysqlServer s;
  s.host = env("OD_TEST_MYSQL_HOST");
  s.user = env("OD_TEST_MYSQL_USER");
  s.password = env("OD_TEST_MYSQL_PASS");
  s.socket = env("OD_TEST_MYSQL_SOCKET");
  s.port = std::atoi(env("OD_TEST_MYSQL_PORT").c_str());
  if (s.host.empty() || s.user.empty() || s.port == 0) return std::nullopt;
  return s;
}

bool servicesRequired() { return env("OD_REQUIRE_SERVICES") == "1"; }

SqlSession::SqlSession(const MysqlServer& server, const std::string& database, const char* charset) {
  MYSQL* m = mysql_init(nullptr);
  mysql_options(m, MYSQL_SET_CHARSET_NAME, charset);
  if (!mysql_real_connect(m, server.host.c_str(), server.user.c_str(), server.password.c_str(),
                          database.empty() ? nullptr : database.c_str(), static_cast<unsigned>(server.port), nullptr,
                          CLIENT_MULTI_STATEMENTS)) {
    error_ = mysql_error(m);
    mysql_close(m);
    return;
  }
  mysql_ = m;
  exec("SET SESSION sql_mode = ''");
}

SqlSession::~SqlSession() {
  if (mysql_) mysql_close(mysql_);
}

bool SqlSession::exec(std::string_view sql) {
  if (!mysql_) return false;
  if (mysql_real_query(mysql_, sql.data(), sql.size()) != 0) {
    error_ = mysql_error(mysql_);
    return false;
  }
  int more = 0;
  do {
    if (MYSQL_RES* r = mysql_store_result(mysql_)) mysql_free_result(r);
    more = mysql_next_result(mysql_);
    if (more > 0) {
      error_ = mysql_error(mysql_);
      return false;
    }
  } while (more == 0);
  return true;
}

std::vector<std::vector<std::optional<std::string>>> SqlSession::rows(std::string_view sql) {
  std::vector<std::vector<std::optional<std::string>>> out;
  if (!mysql_ || mysql_real_query(mysql_, sql.data(), sql.size()) != 0) {
    if (mysql_) error_ = mysql_error(mysql_);
    return out;
  }
  MYSQL_RES* r = mysql_store_result(mysql_);
  if (!r) return out;
  unsigned n = mysql_num_fields(r);
  while (MYSQL_ROW row = mysql_fetch_row(r)) {
    unsigned long* len = mysql_fetch_lengths(r);
    auto& o = out.emplace_back();
    for (unsigned i = 0; i < n; ++i)
      o.push_back(row[i] ? std::optional<std::string>(std::string(row[i], len[i])) : std::nullopt);
  }
  mysql_free_result(r);
  return out;
}

std::string SqlSession::scalar(std::string_view sql) {
  auto r = rows(sql);
  if (r.empty() || r[0].empty() || !r[0][0]) return {};
  return *r[0][0];
}

std::string SqlSession::quote(std::string_view bytes) {
  std::string out(bytes.size() * 2 + 3, '\0');
  out[0] = '\'';
  unsigned long n = mysql_ ? mysql_real_escape_string(mysql_, &out[1], bytes.data(), bytes.size()) : 0;
  out.resize(n + 1);
  out += '\'';
  return out;
}

unsigned long SqlSession::threadId() const { return mysql_ ? mysql_thread_id(mysql_) : 0; }

TestDatabase::TestDatabase(MysqlServer server, std::string name) : server_(std::move(server)), name_(std::move(name)) {}

std::unique_ptr<TestDatabase> TestDatabase::create(const MysqlServer& server, std::string* error) {
  auto fail = [&](const std::string& why) -> std::unique_ptr<TestDatabase> {
    if (error) *error = why;
    return nullptr;
  };
  std::string name = uniqueName();
  {
    SqlSession admin(server, "");
    if (!admin.ok()) return fail(admin.error());
    if (!admin.exec("CREATE DATABASE `" + name + "`")) return fail(admin.error());
  }
  std::unique_ptr<TestDatabase> db(new TestDatabase(server, name));
  db->session_ = std::make_unique<SqlSession>(server, name);
  if (!db->session_->ok() || !db->session_->exec(readFixture("schema.sql")))
    return fail("schema.sql: " + db->session_->error());
  SqlSession utf8(server, name, "utf8mb4");
  if (!utf8.exec(readFixture("regions.sql"))) return fail("regions.sql: " + utf8.error());
  return db;
}

TestDatabase::~TestDatabase() {
  session_.reset();
  SqlSession admin(server_, "");
  admin.exec("DROP DATABASE IF EXISTS `" + name_ + "`");
}

void TestDatabase::insert(std::string_view table, Columns columns) {
  std::string names, values;
  for (const auto& [column, value] : columns) {
    if (!names.empty()) {
      names += ", ";
      values += ", ";
    }
    names += "`" + std::string(column) + "`";
    values += session_->quote(value);
  }
  std::string sql = "INSERT INTO `" + std::string(table) + "` (" + names + ") VALUES (" + values + ")";
  EXPECT_TRUE(session_->exec(sql)) << session_->error() << "\n" << sql;
}

void TestDatabase::addAdmin(std::string_view userName, std::string_view password, std::string_view salt) {
  std::string stored = proto::md5Hex(password);
  if (!salt.empty()) stored = proto::md5Hex(stored + std::string(salt));
  // An account never salted has ec_salt NULL, as ECSHOP's installer leaves it.
  if (salt.empty())
    insert("ecs_admin_user", {{"user_name", std::string(userName)}, {"password", stored}, {"action_list", "all"},
                              {"nav_list", ""}, {"agency_id", "0"}});
  else
    insert("ecs_admin_user", {{"user_name", std::string(userName)}, {"password", stored},
                              {"ec_salt", std::string(salt)}, {"action_list", "all"}, {"nav_list", ""},
                              {"agency_id", "0"}});
}

}  // namespace testsupport
