# Private services for tests and the demo: a MariaDB server and an HTTP server
# publishing the exchange directory. Source it after common.sh.

# od_http_start DIR PORT LOGFILE -> sets OD_HTTP_PID
od_http_start() {
  local dir="$1" port="$2" log="$3"
  mkdir -p "$dir"
  "$(od_python)" -m http.server "$port" --bind 127.0.0.1 --directory "$dir" >"$log" 2>&1 &
  OD_HTTP_PID=$!
  local i
  for i in $(seq 1 50); do
    if "$(od_python)" -c "import socket,sys; s=socket.socket(); sys.exit(s.connect_ex(('127.0.0.1',$port)))"; then return 0; fi
    sleep 0.1
  done
  echo "HTTP server did not start on port $port" >&2
  return 1
}

od_http_stop() {
  # Also called when the server never started (set -u: the variable may be unset).
  [ -n "${OD_HTTP_PID:-}" ] || return 0
  kill "$OD_HTTP_PID" 2>/dev/null
  wait "$OD_HTTP_PID" 2>/dev/null
  OD_HTTP_PID=
}

# od_mariadb_start DIR -> a private MariaDB server on loopback with its data
# in DIR; exports OD_TEST_MYSQL_HOST, _PORT, _USER, _PASS, _SOCKET and sets
# OD_MARIADB_PID. No system service is touched.
od_mariadb_start() {
  local dir="$1"
  local data="$dir/data" sock="$dir/mysqld.sock" pidfile="$dir/mysqld.pid" log="$dir/mysqld.log"
  local port
  port="$(od_free_port)" || return 1
  mkdir -p "$dir"
  if [ ! -d "$data/mysql" ]; then
    mariadb-install-db --no-defaults --datadir="$data" --user=root --auth-root-authentication-method=normal \
      --skip-test-db >"$dir/install.log" 2>&1 || { echo "mariadb-install-db failed, see $dir/install.log" >&2; return 1; }
  fi
  mariadbd --no-defaults --datadir="$data" --socket="$sock" --port="$port" --bind-address=127.0.0.1 \
    --user=root --pid-file="$pidfile" --skip-name-resolve \
    --max-connections=2000 >>"$log" 2>&1 &
  OD_MARIADB_PID=$!
  local i
  for i in $(seq 1 100); do
    if mariadb-admin --no-defaults --socket="$sock" -uroot ping >/dev/null 2>&1; then break; fi
    if ! kill -0 "$OD_MARIADB_PID" 2>/dev/null; then echo "MariaDB exited, see $log" >&2; return 1; fi
    sleep 0.1
  done
  local pass
  pass="od-$("$(od_python)" -c 'import secrets; print(secrets.token_hex(8))')"
  # A TCP account for the tests, with the rights to create their databases.
  mariadb --no-defaults --socket="$sock" -uroot <<SQL || { echo "MariaDB did not accept the test account" >&2; return 1; }
CREATE USER IF NOT EXISTS 'odtest'@'127.0.0.1' IDENTIFIED BY '$pass';
ALTER USER 'odtest'@'127.0.0.1' IDENTIFIED BY '$pass';
GRANT ALL PRIVILEGES ON *.* TO 'odtest'@'127.0.0.1' WITH GRANT OPTION;
FLUSH PRIVILEGES;
SQL
  export OD_TEST_MYSQL_HOST=127.0.0.1 OD_TEST_MYSQL_PORT="$port" OD_TEST_MYSQL_USER=odtest
  export OD_TEST_MYSQL_PASS="$pass" OD_TEST_MYSQL_SOCKET="$sock"
  OD_MARIADB_DIR="$dir"
}

od_mariadb_stop() {
  [ -n "${OD_MARIADB_PID:-}" ] || return 0
  kill "$OD_MARIADB_PID" 2>/dev/null
  local i
  for i in $(seq 1 100); do kill -0 "$OD_MARIADB_PID" 2>/dev/null || break; sleep 0.1; done
  kill -9 "$OD_MARIADB_PID" 2>/dev/null
  wait "$OD_MARIADB_PID" 2>/dev/null
  OD_MARIADB_PID=
}
