#!/bin/sh
# Makes the Debian package from the build folder, unpacks it into a scratch root
# (dpkg -x) and starts the installed program there, as a user who cannot write the
# program's folder when the test runs as root.
# Usage: package-test.sh BUILD-FOLDER CPACK
set -eu
build=$1 cpack=$2
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
chmod 755 "$work"

(cd "$build" && "$cpack" -G DEB -B "$work/out") >"$work/cpack.log" 2>&1 || {
  cat "$work/cpack.log"
  exit 1
}
deb="$work/out/velmora_1.1_$(dpkg --print-architecture).deb"
[ -f "$deb" ] || { ls "$work/out"; echo "FAIL: no $deb"; exit 1; }
dpkg-deb -f "$deb" Depends | grep -q 'libqt6widgets6' || { echo "FAIL: dependencies not declared"; exit 1; }
dpkg-deb -f "$deb" Depends | grep -q 'libuchardet0' || { echo "FAIL: dependencies not declared"; exit 1; }

root="$work/root"
dpkg -x "$deb" "$root"
for f in usr/bin/velmora usr/lib/velmora/velmora usr/lib/velmora/default.ico usr/lib/velmora/result.tpl \
         usr/lib/velmora/interview.txt usr/lib/velmora/codelist.ini \
         usr/share/applications/velmora.desktop usr/share/metainfo/org.velmora.velmora.metainfo.xml \
         usr/share/icons/hicolor/16x16/apps/velmora.png usr/share/icons/hicolor/256x256/apps/velmora.png; do
  [ -e "$root/$f" ] || { echo "FAIL: the package lacks /$f"; exit 1; }
done
if command -v desktop-file-validate >/dev/null; then
  out=$(desktop-file-validate "$root/usr/share/applications/velmora.desktop" 2>&1)
  [ -z "$out" ] || { echo "$out"; echo "FAIL: desktop-file-validate"; exit 1; }
fi
if command -v appstreamcli >/dev/null; then
  appstreamcli validate --no-net "$root/usr/share/metainfo/org.velmora.velmora.metainfo.xml" ||
    { echo "FAIL: appstreamcli validate"; exit 1; }
fi

# The installed program, started through the launcher on the PATH.
lib="$root/usr/lib/velmora"
if [ "$(id -u)" -eq 0 ]; then
  # As an ordinary user: the program folder belongs to root and cannot be written,
  # so the written files go to the user's data folder.
  home="$work/home"
  mkdir -p "$home"
  chown 65534:65534 "$home"
  HOME="$home" XDG_DATA_HOME= XDG_RUNTIME_DIR= setpriv --reuid=65534 --regid=65534 --clear-groups \
    "$here/start-check.sh" "$root/usr/bin/velmora" "$lib" "$lib/interview.txt" "$lib/codelist.ini" \
    "backup.tmp: $home/.local/share/Velmora 1.1/backup.tmp" "result.htm: $home/.local/share/Velmora 1.1/result.htm" \
    "start folder: $home/"
  [ -d "$home/.local/share/Velmora 1.1" ] || { echo "FAIL: no user data folder"; exit 1; }
else
  "$here/start-check.sh" "$root/usr/bin/velmora" "$lib" "$lib/interview.txt" "$lib/codelist.ini"
fi
