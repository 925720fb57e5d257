#pragma once
// A thin layer over MariaDB Connector/C: one connection, statements with
// bound parameters, stored results read by column name. No hub policy here
// (logging, reconnecting): that is DatabaseLink's.
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

struct st_mysql;
struct st_mysql_stmt;

namespace hub::db {

struct ConnectParams {
  std::string host, user, password, database;  // empty: not given
  int port = 0;                                // 0: the library's default
  int connectTimeoutSeconds = 10;
  // A server that stops answering (stopped, a table locked) ends the
  // statement with a lost link after this long instead of holding it.
  int readTimeoutSeconds = 30;
  int writeTimeoutSeconds = 30;
};

// A bound parameter: text (bytes as they stand), integer or double.
using Param = std::variant<std::string_view, std::int64_t, double>;

// The whole result of one statement, stored on the client.
class Rows {
 public:
  Rows(Rows&&) noexcept;
  Rows& operator=(Rows&&) noexcept;
  ~Rows();

  std::size_t count() const;
  // Index of a result column by name, -1 when the result has none.
  int column(std::string_view name) const;
  // Steps to the next row (the first call to the first row).
  bool next();
  // Current row. A NULL or absent column reads as empty text / 0.
  std::string_view text(int col) const;
  std::int32_t int32(int col) const;
  std::int64_t int64(int col) const;
  double number(int col) const;
  bool isNull(int col) const;

 private:
  friend class Connection;
  struct Impl;
  explicit Rows(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

class Connection {
 public:
  Connection() = default;
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  // Character set gbk is set as a connection option; no statement is sent.
  bool open(const ConnectParams& params);
  void close();
  bool isOpen() const { return mysql_ != nullptr; }

  // A statement that returns rows; nothing on failure (see lastError).
  std::optional<Rows> query(std::string_view sql, std::initializer_list<Param> params = {});
  // A statement without rows; false on failure.
  bool execute(std::string_view sql, std::initializer_list<Param> params = {});

  unsigned lastError() const { return lastErrno_; }
  const std::string& lastErrorText() const { return lastErrorText_; }
  // The server's id of this connection (0 when closed).
  unsigned long serverThreadId() const;

  // Errors that mean the link itself is gone, not the statement.
  static bool isLinkLost(unsigned error);

 private:
  st_mysql_stmt* run(std::string_view sql, std::initializer_list<Param> params);
  void fail(unsigned error, std::string text);
  st_mysql* mysql_ = nullptr;
  unsigned lastErrno_ = 0;
  std::string lastErrorText_;
};

}  // namespace hub::db
