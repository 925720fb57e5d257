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

od_http_stop() { [ -n "${OD_HTTP_PID:-}" ] && kill "$OD_HTTP_PID" 2>/dev/null; wait "$OD_HTTP_PID" 2>/dev/null; OD_HTTP_PID=; }
