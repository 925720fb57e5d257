# Shared by scripts/test and scripts/demo. Source it; it defines functions only.

od_root() { cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd; }

od_sudo() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

# Installs every package of a list (scripts/lib/packages.txt by default)
# that is not installed yet.
od_install_packages() {
  local list="${1:-$(od_root)/scripts/lib/packages.txt}" missing=() p
  while read -r p; do
    p="${p%%#*}"; p="${p// /}"
    [ -z "$p" ] && continue
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done < "$list"
  if [ ${#missing[@]} -gt 0 ]; then
    echo "installing: ${missing[*]}"
    od_sudo env DEBIAN_FRONTEND=noninteractive apt-get update -q
    od_sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
  fi
}

# The system's own interpreter: only it has the uno module.
od_python() { if [ -x /usr/bin/python3 ]; then echo /usr/bin/python3; else command -v python3; fi; }

# A free TCP port on loopback.
od_free_port() {
  "$(od_python)" -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1]); s.close()'
}

# od_configure_build BUILD_DIR [cmake options...]; OD_BUILD_TARGETS="a b"
# builds only those targets.
od_configure_build() {
  local build="$1"; shift
  cmake -S "$(od_root)" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
  local targets=()
  [ -n "${OD_BUILD_TARGETS:-}" ] && read -r -a targets <<<"$OD_BUILD_TARGETS"
  cmake --build "$build" -j "${OD_JOBS:-$(nproc)}" ${targets[@]:+--target "${targets[@]}"}
}
