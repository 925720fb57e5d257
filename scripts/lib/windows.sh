# The Windows build's shell pieces, for scripts/windows-deps, scripts/test
# --windows and scripts/package-windows. Source it after common.sh.

# apt-get source needs deb-src lines: the machine's own Debian sources
# mirrored with deb-src (same URIs, suites, components and keys).
od_windows_deb_src() {
  if apt-get source --print-uris -q nettle >/dev/null 2>&1; then return 0; fi
  local out=/etc/apt/sources.list.d/orderdesk-deb-src.sources f
  : | od_sudo tee "$out" >/dev/null
  for f in /etc/apt/sources.list.d/*.sources; do
    [ "$f" = "$out" ] && continue
    # each deb822 stanza of Types: deb becomes one of Types: deb-src
    awk 'BEGIN{RS=""; ORS="\n\n"} /(^|\n)Types:[^\n]*deb([ \n]|$)/ && /debian/ {
           gsub(/Types:[^\n]*/, "Types: deb-src"); print }' "$f" | od_sudo tee -a "$out" >/dev/null
  done
  if [ -f /etc/apt/sources.list ]; then
    sed -n 's/^deb \(.*debian.*\)$/deb-src \1/p' /etc/apt/sources.list \
      | od_sudo tee /etc/apt/sources.list.d/orderdesk-deb-src.list >/dev/null
  fi
  od_sudo env DEBIAN_FRONTEND=noninteractive apt-get update -q >/dev/null
}

# The version apt-get source would fetch (from its .dsc file's name).
od_source_version() {
  apt-get source --print-uris -q "$1" 2>/dev/null | grep -o "'[^']*\.dsc'" | head -1 \
    | sed "s/.*\/$1_\(.*\)\.dsc'/\1/; s/%2[bB]/+/g"
}
