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

# od_windows_prefix PREFIX: a Wine prefix for the tests, made once: sound to
# ALSA (a file in the tests), and the Windows fonts the desk asks for by
# name mapped to Noto CJK.
od_windows_prefix() {
  local prefix="$1"
  [ -f "$prefix/.orderdesk-ready" ] && return 0
  rm -rf "$prefix"; mkdir -p "$prefix"
  WINEPREFIX="$prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" wineboot -i >/dev/null 2>&1 || return 1
  local reg="$prefix/orderdesk.reg"
  cat > "$reg" <<'REG'
REGEDIT4

[HKEY_CURRENT_USER\Software\Wine\Drivers]
"Audio"="alsa"

[HKEY_CURRENT_USER\Software\Wine\Fonts\Replacements]
"Microsoft YaHei"="Noto Sans CJK SC"
"SimSun"="Noto Serif CJK SC"
"MS Shell Dlg"="Noto Sans CJK SC"

[HKEY_LOCAL_MACHINE\Software\Microsoft\Windows NT\CurrentVersion\FontSubstitutes]
"MS Shell Dlg"="Noto Sans CJK SC"
"MS Shell Dlg 2"="Noto Sans CJK SC"
REG
  WINEPREFIX="$prefix" WINEDEBUG=-all wine regedit /S "$reg" >/dev/null 2>&1 || return 1
  WINEPREFIX="$prefix" wineserver -w
  touch "$prefix/.orderdesk-ready"
}

# od_windows_build LINUX_BUILD: the cross build in build/windows against the
# cached dependencies; prints the dependencies' folder.
od_windows_build() {
  local linux="$1" root deps
  root="$(od_root)"
  deps="$("$root/scripts/windows-deps" | tail -1)" || return 1
  cmake -S "$root" -B "$root/build/windows" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" -DOD_WINDOWS_DEPS="$deps" \
    -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
    -DOD_LINUX_BUILD="$linux" >/dev/null || return 1
  cmake --build "$root/build/windows" -j "${OD_JOBS:-$(nproc)}" >&2 || return 1
  echo "$deps"
}

# od_windows_test LINUX_BUILD: builds the Windows desk and runs its tests
# under Wine, under an X server of their own (Qt's Windows platform; the
# offscreen one has no fonts on Windows), one at a time.
od_windows_test() {
  local linux="$1" root deps display xvfb status=0
  root="$(od_root)"
  od_install_packages "$root/scripts/lib/packages-windows.txt" || return 1
  deps="$(od_windows_build "$linux")" || { echo "Windows build failed" >&2; return 1; }
  local installer
  installer="$(od_windows_package "$deps" "$root/build/windows")" || { echo "no installer" >&2; return 1; }
  cmake "$root/build/windows" -DOD_WINDOWS_INSTALLER="$installer" >/dev/null || return 1
  export WINEPREFIX="$root/build/windows/wineprefix" WINEDEBUG=-all
  od_windows_prefix "$WINEPREFIX" || { echo "no Wine prefix" >&2; return 1; }
  exec 9< <(Xvfb -displayfd 1 -screen 0 1280x1024x24 -nolisten tcp 2>/dev/null)
  xvfb=$!
  read -r -t 30 display <&9 || { echo "Xvfb did not start" >&2; return 1; }
  ( cd "$root/build/windows" && DISPLAY=":$display" ctest -L windows --output-on-failure -j 1 --timeout 600 ) || status=1
  WINEPREFIX="$WINEPREFIX" wineserver -k 2>/dev/null
  kill "$xvfb" 2>/dev/null
  return $status
}

# od_windows_package DEPS BUILD: the staged desk into an NSIS installer,
# BUILD/orderdesk-setup-<version>.exe; prints its path.
od_windows_package() {
  local deps="$1" build="$2" version out
  version="$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")"
  od_windows_stage "$deps" "$build" "$build/stage" || return 1
  out="$build/orderdesk-setup-$version.exe"
  makensis -V2 -INPUTCHARSET UTF8 -DVERSION="$version" -DSTAGE="$build/stage" -DOUTFILE="$out" \
    "$(od_root)/cmake/packaging/orderdesk.nsi" >&2 || return 1
  echo "$out"
}
