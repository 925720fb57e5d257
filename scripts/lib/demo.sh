# The demo's places and settings, shared by scripts/demo and scripts/demo-order.
# Source it after common.sh; it defines variables and functions only.

OD_DEMO_DB=ecshop_demo
OD_DEMO_DB_USER=ecshop
OD_DEMO_HUB_HOST=127.0.0.1
OD_DEMO_NOTICE_PORT=3123
OD_DEMO_DESK_PORT=3124

# OD_DEMO_BUILD (the build with the programs) and OD_DEMO_HOME (where the
# demo keeps its shop and runs) may be given; tests run the demo that way.
od_demo_dirs() {
  OD_DEMO_BUILD="${OD_DEMO_BUILD:-$(od_root)/build/demo}"
  local home="${OD_DEMO_HOME:-$OD_DEMO_BUILD}"
  OD_DEMO_STATE="$home/state"              # kept between runs: database, key text
  OD_DEMO_RUN="$home/run"                  # made afresh at every start
  OD_DEMO_WWW="$OD_DEMO_STATE/www"
  OD_DEMO_EXCHANGE="$OD_DEMO_WWW/temp/orderdesk/"
  OD_DEMO_ENV="$OD_DEMO_RUN/demo.env"
}

# Is something listening on 127.0.0.1:PORT?
od_port_busy() {
  "$(od_python)" -c "import socket,sys; s=socket.socket(); sys.exit(0 if s.connect_ex(('127.0.0.1',$1))==0 else 1)"
}

# od_wait_port PORT PID SECONDS: until PORT listens; fails when PID ends first.
od_wait_port() {
  local port="$1" pid="$2" i
  for i in $(seq 1 $(( $3 * 10 ))); do
    od_port_busy "$port" && return 0
    kill -0 "$pid" 2>/dev/null || return 1
    sleep 0.1
  done
  return 1
}

# od_copy_program FROM TO: a program with the files it reads beside it (the
# build's runtime directory also holds the build's own files: those stay).
od_copy_program() {
  mkdir -p "$2"
  find "$1" -maxdepth 1 -type f ! -name '*.cmake' ! -name '*.a' ! -name '*.ninja' -exec cp -p {} "$2/" \;
}

# A setting file in GBK, from UTF-8 text on standard input.
od_write_gbk() { "$(od_python)" -c 'import sys; sys.stdout.buffer.write(sys.stdin.read().encode("gbk"))' >"$1"; }

# od_send_notice HOST PORT ORDER_SN: the web shop's new-order notice; prints
# the hub's answer, fails unless it is "ok".
od_send_notice() {
  "$(od_python)" - "$1" "$2" "$3" <<'PY'
import socket, sys
host, port, sn = sys.argv[1], int(sys.argv[2]), sys.argv[3]
try:
    with socket.create_connection((host, port), timeout=5) as s:
        s.sendall(b"neworder|" + sn.encode("ascii"))
        answer = b""
        while len(answer) < 2:
            chunk = s.recv(2 - len(answer))
            if not chunk:
                break
            answer += chunk
except OSError as e:
    sys.exit("no hub on %s:%d (%s)" % (host, port, e.strerror or e))
print(answer.decode("latin-1") or "(no answer)")
sys.exit(0 if answer == b"ok" else 1)
PY
}

# od_stop_stale_mariadb DIR: a demo database server left running by an earlier
# run that was killed (its pid file names it, its command line our data
# directory) is stopped, so this run can open the data again.
od_stop_stale_mariadb() {
  local pidfile="$1/mysqld.pid" pid i
  [ -f "$pidfile" ] || return 0
  pid="$(cat "$pidfile" 2>/dev/null)"
  [[ "$pid" =~ ^[0-9]+$ ]] || return 0
  if tr '\0' ' ' <"/proc/$pid/cmdline" 2>/dev/null | grep -q -- "--datadir=$1/data "; then
    echo "stopping the demo database left from an earlier run (pid $pid)"
    kill "$pid"
    for i in $(seq 1 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  fi
}
