#!/usr/bin/env bash
# The NSIS installer under Wine, as an administrator runs it: a silent
# install into Program Files with its Start-menu entry, the installed desk
# started from there (no DLL but its own: it must find everything beside
# it) on the Linux stage up to its login window, an upgrade that keeps the
# edited config.ini, and the uninstaller, which leaves only config.ini.
# Usage: installer_check.sh INSTALLER WINE_STAGE CHECKS_EXE EMULATOR...
set -euo pipefail
installer="$1" stage="$2" checks="$3"; shift 3
run=("$@")
dir="$WINEPREFIX/drive_c/Program Files/orderdesk"
menu="$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/订单台"
fail() { echo "installer: $*"; exit 1; }
# No desktop menus from Wine's own menu builder.
export WINEDLLOVERRIDES="winemenubuilder.exe=d"

rm -rf "$dir" "$menu"
wine "$installer" /S
for f in orderdesk.exe Qt6Core.dll Qt6Widgets.dll Qt6PrintSupport.dll libstdc++-6.dll libwinpthread-1.dll \
         plugins/platforms/qwindows.dll plugins/styles/qwindowsvistastyle.dll plugins/tls/qschannelbackend.dll \
         translations/qtbase_zh_CN.qm qt.conf config.ini dingdong.wav msg.wav spling.xml 出货单.xls uninstall.exe; do
  [ -f "$dir/$f" ] || fail "no $f in Program Files"
done
[ -f "$menu/订单台.lnk" ] || fail "no Start-menu entry"
echo "installed: $(du -sh "$dir" | cut -f1) in Program Files\\orderdesk"

# The installed desk on its own DLLs, up to its login window.
OD_WINE_ORDERDESK='C:\Program Files\orderdesk\orderdesk.exe' \
  "$stage" --qtest -- "${run[@]}" "$checks" startToLoginWindowFigure || fail "the installed desk did not start"

# An upgrade keeps the agent's settings.
printf '[SETUP]\r\nSERVER=192.0.2.1\r\nKEYTEXT=kept-on-upgrade\r\n' > "$dir/config.ini"
rm -f "$dir/msg.wav"
wine "$installer" /S
grep -q 'kept-on-upgrade' "$dir/config.ini" || fail "the upgrade replaced config.ini"
[ -f "$dir/msg.wav" ] || fail "the upgrade did not put back the program's files"

# The uninstaller runs on from a copy of itself: wait for every process.
wine "$dir/uninstall.exe" /S
wineserver -w
[ -f "$dir/orderdesk.exe" ] && fail "orderdesk.exe still installed"
[ -f "$dir/uninstall.exe" ] && fail "uninstall.exe still there"
[ -d "$dir/plugins" ] && fail "plugins still installed"
[ -f "$dir/config.ini" ] || fail "config.ini gone with the program"
[ -e "$menu" ] && fail "Start-menu entry still there"
echo "installer: installed, started, upgraded with config.ini kept, uninstalled"
