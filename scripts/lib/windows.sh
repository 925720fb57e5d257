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

# The DLL folders of the cross build: Qt's, the mingw runtime's.
od_windows_dll_dirs() {
  echo "$1/qt/bin" /usr/lib/gcc/x86_64-w64-mingw32/*-posix /usr/x86_64-w64-mingw32/lib
}

# od_windows_stage DEPS BUILD DIR: the desk as it is installed on a Windows
# PC, in DIR: orderdesk.exe with the files it reads beside it, every DLL it
# imports (and theirs, found recursively; no windeployqt in a cross build),
# Qt's platform, style, TLS and image-format plugins, Qt's Chinese texts and
# a qt.conf that finds them beside the program; all of it stripped.
od_windows_stage() {
  local deps="$1" build="$2" dir="$3" f
  rm -rf "$dir"; mkdir -p "$dir/plugins" "$dir/translations"
  cp "$build/desk/orderdesk.exe" "$dir/"
  for f in config.ini dingdong.wav msg.wav spling.xml 出货单.xls; do cp "$build/desk/$f" "$dir/"; done
  local plugin
  for plugin in platforms/qwindows.dll styles/qwindowsvistastyle.dll tls/qschannelbackend.dll \
                tls/qcertonlybackend.dll imageformats/qgif.dll imageformats/qico.dll imageformats/qjpeg.dll; do
    mkdir -p "$dir/plugins/$(dirname "$plugin")"
    cp "$deps/qt/plugins/$plugin" "$dir/plugins/$plugin"
  done
  cp /usr/share/qt6/translations/qt_zh_CN.qm /usr/share/qt6/translations/qtbase_zh_CN.qm "$dir/translations/"
  printf '[Paths]\r\nPrefix=.\r\nPlugins=plugins\r\nTranslations=translations\r\n' > "$dir/qt.conf"
  od_windows_copy_dlls "$deps" "$dir" "$dir/orderdesk.exe" $(find "$dir/plugins" -name '*.dll')
  # Debug information stays in the build (Debian's mingw runtime carries its own too).
  find "$dir" \( -name '*.exe' -o -name '*.dll' \) -exec x86_64-w64-mingw32-strip --strip-unneeded {} +
}

# od_windows_copy_dlls DEPS DIR FILE...: the DLLs the files import, and the
# ones those import, from the cross build's folders into DIR (the system's
# own DLLs are in none of them and stay out).
od_windows_copy_dlls() {
  local deps="$1" dir="$2"; shift 2
  local queue=("$@") seen=" " file dll found d
  while [ ${#queue[@]} -gt 0 ]; do
    file="${queue[0]}"; queue=("${queue[@]:1}")
    for dll in $(x86_64-w64-mingw32-objdump -p "$file" | sed -n 's/^\s*DLL Name: //p'); do
      case "$seen" in *" ${dll,,} "*) continue ;; esac
      seen+="${dll,,} "
      found=""
      for d in $(od_windows_dll_dirs "$deps"); do
        [ -f "$d/$dll" ] && { found="$d/$dll"; break; }
      done
      [ -z "$found" ] && continue
      cp "$found" "$dir/"
      queue+=("$dir/$dll")
    done
  done
}
