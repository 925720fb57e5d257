/*
 * Runs each statement as a prepared one: prepare, bind the parameters, execute, and for a query
 * store the whole result on the client. The statement then belongs to the Rows, which fetches row
 * by row into text buffers and converts numbers only when they are asked for. Failures are copied
 * into the connection's last error before the handle they came from is closed.
 */
#include "hub/core/mariadb_connection.h"

#include <mysql.h>
#include <errmsg.h>
#include <mysqld_error.h>

#include <cstdlib>
#include <cstring>

namespace hub::db {

// ---- Rows ----

struct Rows::Impl {
  MYSQL_STMT* stmt = nullptr;
  std::vector<std::string> names;
  // These binds hold addresses inside the vectors below, so the vectors must not be resized
  // without binding again. Moving a Rows moves only the pointer to Impl, and the addresses stay
  // good.
  std::vector<MYSQL_BIND> binds;
  std::vector<std::vector<char>> buffers;
  std::vector<unsigned long> lengths;
  std::vector<my_bool> nulls;
  std::vector<my_bool> errors;
  bool onRow = false;

  ~Impl() {
    if (stmt) {
      mysql_stmt_free_result(stmt);
      mysql_stmt_close(stmt);
    }
  }
  // Column i read as text into its buffer.
  MYSQL_BIND resultBind(std::size_t i) {
    MYSQL_BIND b{};
    b.buffer_type = MYSQL_TYPE_STRING;
    b.buffer = buffers[i].data();
    b.buffer_length = buffers[i].size();
    b.length = &lengths[i];
    b.is_null = &nulls[i];
    b.error = &errors[i];
    return b;
  }
  void bindAll() {
    for (std::size_t i = 0; i < binds.size(); ++i) binds[i] = resultBind(i);
    mysql_stmt_bind_result(stmt, binds.data());
  }
};

// The moves and the destructor are defined here because unique_ptr needs the complete Impl to
// delete it.
Rows::Rows(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Rows::Rows(Rows&&) noexcept = default;
Rows& Rows::operator=(Rows&&) noexcept = default;
Rows::~Rows() = default;

std::size_t Rows::count() const { return static_cast<std::size_t>(mysql_stmt_num_rows(impl_->stmt)); }

// The comparison is exact, case included, and the first of several equal names wins.
int Rows::column(std::string_view name) const {
  for (std::size_t i = 0; i < impl_->names.size(); ++i)
    if (impl_->names[i] == name) return static_cast<int>(i);
  return -1;
}

bool Rows::next() {
  Impl& m = *impl_;
  int rc = mysql_stmt_fetch(m.stmt);
  if (rc == MYSQL_DATA_TRUNCATED) {
    // A value longer than its buffer: grow the buffer and read it again.
    bool grown = false;
    for (std::size_t i = 0; i < m.binds.size(); ++i) {
      // lengths holds the value's full length even when the buffer was too short, which tells the
      // cut columns from the others.
      if (m.nulls[i] || m.lengths[i] <= m.buffers[i].size()) continue;
      m.buffers[i].resize(m.lengths[i] + 1);
      MYSQL_BIND b = m.resultBind(i);
      mysql_stmt_fetch_column(m.stmt, &b, static_cast<unsigned>(i), 0);
      grown = true;
    }
    // Growing a buffer may move it, so the statement must be given the new addresses before the
    // next fetch.
    if (grown) m.bindAll();
    rc = 0;
  }
  // The end of the rows and a failed fetch both give false here, and the columns then read as
  // NULL.
  m.onRow = rc == 0;
  return m.onRow;
}

bool Rows::isNull(int col) const {
  return !impl_->onRow || col < 0 || static_cast<std::size_t>(col) >= impl_->names.size() || impl_->nulls[col];
}

std::string_view Rows::text(int col) const {
  if (isNull(col)) return {};
  // The view points into the row's buffer: it holds until the next call of next() or the end of
  // the Rows, so copy what must last longer.
  return {impl_->buffers[col].data(), impl_->lengths[col]};
}

std::int64_t Rows::int64(int col) const {
  // Leading decimal digits with an optional sign, as strtoll reads them.
  std::string_view t = text(col);
  std::size_t i = 0;
  while (i < t.size() && (t[i] == ' ' || t[i] == '\t')) ++i;
  bool negative = false;
  if (i < t.size() && (t[i] == '-' || t[i] == '+')) negative = t[i++] == '-';
  // Reading stops at the first other character, so "-12abc" gives -12, and text without digits
  // gives 0. Unsigned, because overflow then wraps instead of being undefined.
  std::uint64_t v = 0;
  for (; i < t.size() && t[i] >= '0' && t[i] <= '9'; ++i) v = v * 10 + static_cast<unsigned>(t[i] - '0');
  return negative ? -static_cast<std::int64_t>(v) : static_cast<std::int64_t>(v);
}

std::int32_t Rows::int32(int col) const { return static_cast<std::int32_t>(int64(col)); }

double Rows::number(int col) const {
  std::string_view t = text(col);
  if (t.empty()) return 0;
  // strtod needs a closing zero, so the text is copied: up to 63 bytes on the stack, longer ones
  // into a string.
  char buf[64];
  if (t.size() < sizeof buf) {
    std::memcpy(buf, t.data(), t.size());
    buf[t.size()] = 0;
    return std::strtod(buf, nullptr);
  }
  return std::strtod(std::string(t).c_str(), nullptr);
}

// ---- Connection ----

Connection::~Connection() { close(); }

bool Connection::open(const ConnectParams& p) {
  close();
  // The handle stays local until the connection stands, so isOpen() is false after any failure.
  MYSQL* m = mysql_init(nullptr);
  if (!m) {
    fail(CR_OUT_OF_MEMORY, "mysql_init failed");
    return false;
  }
  // Texts are GBK on both sides; without this the server converts them to
  // the library's default character set and Chinese arrives garbled.
  mysql_options(m, MYSQL_SET_CHARSET_NAME, "gbk");
  // These options count only when set before the connect; a timeout of 0 leaves the library's own.
  unsigned timeout = static_cast<unsigned>(p.connectTimeoutSeconds);
  if (timeout > 0) mysql_options(m, MYSQL_OPT_CONNECT_TIMEOUT, &timeout);
  unsigned readTimeout = static_cast<unsigned>(p.readTimeoutSeconds);
  if (readTimeout > 0) mysql_options(m, MYSQL_OPT_READ_TIMEOUT, &readTimeout);
  unsigned writeTimeout = static_cast<unsigned>(p.writeTimeoutSeconds);
  if (writeTimeout > 0) mysql_options(m, MYSQL_OPT_WRITE_TIMEOUT, &writeTimeout);
  auto opt = [](const std::string& s) { return s.empty() ? nullptr : s.c_str(); };
  // A port out of range, such as 70000, becomes 0, the library's default.
  unsigned port = p.port > 0 && p.port <= 65535 ? static_cast<unsigned>(p.port) : 0;
  if (!mysql_real_connect(m, opt(p.host), opt(p.user), opt(p.password), opt(p.database), port, nullptr, 0)) {
    // The error text lives in the handle, so it is copied before mysql_close frees it.
    fail(mysql_errno(m), mysql_error(m));
    mysql_close(m);
    return false;
  }
  mysql_ = m;
  lastErrno_ = 0;
  lastErrorText_.clear();
  return true;
}

void Connection::close() {
  if (mysql_) mysql_close(mysql_);
  mysql_ = nullptr;
}

unsigned long Connection::serverThreadId() const { return mysql_ ? mysql_thread_id(mysql_) : 0; }

bool Connection::isLinkLost(unsigned error) {
  switch (error) {
    case CR_SERVER_GONE_ERROR:
    case CR_SERVER_LOST:
    case CR_SERVER_LOST_EXTENDED:
    case CR_CONNECTION_ERROR:
    case CR_CONN_HOST_ERROR:
    case ER_CONNECTION_KILLED:
    case ER_SERVER_SHUTDOWN:
    case 4031:  // ER_CLIENT_INTERACTION_TIMEOUT (idle link dropped by the server)
      return true;
    default:
      return false;
  }
}

void Connection::fail(unsigned error, std::string text) {
  lastErrno_ = error;
  lastErrorText_ = std::move(text);
}

// Gives an executed statement which the caller must close, or nullptr with the error set and
// nothing left to close.
MYSQL_STMT* Connection::run(std::string_view sql, std::initializer_list<Param> params) {
  if (!mysql_) {
    fail(CR_SERVER_GONE_ERROR, "no database link");
    return nullptr;
  }
  MYSQL_STMT* stmt = mysql_stmt_init(mysql_);
  if (!stmt) {
    fail(mysql_errno(mysql_), mysql_error(mysql_));
    return nullptr;
  }
  auto stmtFail = [&] {
    fail(mysql_stmt_errno(stmt), mysql_stmt_error(stmt));
    mysql_stmt_close(stmt);
    return nullptr;
  };
  if (mysql_stmt_prepare(stmt, sql.data(), sql.size()) != 0) return stmtFail();

  // Both vectors get their full size first, since the binds keep pointers to the lengths. The
  // parameter values are not copied: the binds point at the caller's, which need to last only
  // until the execute below.
  std::vector<MYSQL_BIND> binds(params.size());
  std::vector<unsigned long> lengths(params.size());
  std::size_t i = 0;
  for (const Param& p : params) {
    MYSQL_BIND& b = binds[i];
    // Zeroed fields mean not NULL and signed, so only type, buffer and length are filled in below.
    std::memset(&b, 0, sizeof b);
    if (auto* s = std::get_if<std::string_view>(&p)) {
      b.buffer_type = MYSQL_TYPE_STRING;
      b.buffer = const_cast<char*>(s->data());
      lengths[i] = static_cast<unsigned long>(s->size());
      b.buffer_length = lengths[i];
      b.length = &lengths[i];
    } else if (auto* n = std::get_if<std::int64_t>(&p)) {
      b.buffer_type = MYSQL_TYPE_LONGLONG;
      b.buffer = const_cast<std::int64_t*>(n);
    } else {
      b.buffer_type = MYSQL_TYPE_DOUBLE;
      b.buffer = const_cast<double*>(&std::get<double>(p));
    }
    ++i;
  }
  if (!binds.empty() && mysql_stmt_bind_param(stmt, binds.data()) != 0) return stmtFail();
  if (mysql_stmt_execute(stmt) != 0) return stmtFail();
  return stmt;
}

std::optional<Rows> Connection::query(std::string_view sql, std::initializer_list<Param> params) {
  MYSQL_STMT* stmt = run(sql, params);
  if (!stmt) return std::nullopt;
  auto impl = std::make_unique<Rows::Impl>();
  // From here on Impl closes the statement, on the failing return below too.
  impl->stmt = stmt;
  // Must be set before the result is stored: only then does the library work out max_length, which
  // sizes the buffers below.
  my_bool update = 1;
  mysql_stmt_attr_set(stmt, STMT_ATTR_UPDATE_MAX_LENGTH, &update);
  if (mysql_stmt_store_result(stmt) != 0) {
    fail(mysql_stmt_errno(stmt), mysql_stmt_error(stmt));
    return std::nullopt;
  }
  MYSQL_RES* meta = mysql_stmt_result_metadata(stmt);
  unsigned n = meta ? mysql_num_fields(meta) : 0;
  impl->names.resize(n);
  impl->binds.resize(n);
  impl->buffers.resize(n);
  impl->lengths.assign(n, 0);
  impl->nulls.assign(n, 0);
  impl->errors.assign(n, 0);
  for (unsigned c = 0; c < n; ++c) {
    MYSQL_FIELD* f = mysql_fetch_field_direct(meta, c);
    impl->names[c] = f->name;
    // One byte beyond the longest value keeps the text readable in place.
    std::size_t size = f->max_length + 1;
    // A longest value of 5 bytes asks for 6 and gets 32; one of 100 gets 101. A value that still
    // does not fit is read again by next().
    if (size < 32) size = 32;
    impl->buffers[c].resize(size);
  }
  if (meta) mysql_free_result(meta);
  // A statement without a result set has no columns, and there is nothing to bind.
  if (n > 0) impl->bindAll();
  return Rows(std::move(impl));
}

bool Connection::execute(std::string_view sql, std::initializer_list<Param> params) {
  MYSQL_STMT* stmt = run(sql, params);
  if (!stmt) return false;
  mysql_stmt_close(stmt);
  return true;
}

}  // namespace hub::db
