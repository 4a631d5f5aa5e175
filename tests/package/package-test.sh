#!/bin/sh
# Makes the Debian package from the build folder, checks it with lintian (no error
# or warning), unpacks it into a scratch root (dpkg -x) and starts the installed
# program there, as a user who cannot write the program's folder when the test runs
# as root: the samples then wait in the user's documents folder.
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
deb=$(ls "$work/out"/velmora_*_"$(dpkg --print-architecture)".deb 2>/dev/null || true)
[ -f "$deb" ] || { ls "$work/out"; echo "FAIL: no velmora_*.deb"; exit 1; }
version=$(dpkg-deb -f "$deb" Version)
[ "$(basename "$deb")" = "velmora_${version}_$(dpkg --print-architecture).deb" ] || { echo "FAIL: $deb"; exit 1; }
dpkg-deb -f "$deb" Depends | grep -q 'libqt6widgets6' || { echo "FAIL: dependencies not declared"; exit 1; }
dpkg-deb -f "$deb" Depends | grep -q 'libuchardet0' || { echo "FAIL: dependencies not declared"; exit 1; }

command -v lintian >/dev/null || { echo "FAIL: lintian is missing (tools/install-deps.sh installs it)"; exit 1; }
# Tags: E error, W warning (I and P are only shown with -I, --pedantic).
lint=$(lintian --tag-display-limit 0 "$deb" 2>&1 | grep -v 'running with root privileges' || true)
if printf '%s\n' "$lint" | grep -q '^[EW]: '; then
  echo "$lint"
  echo "FAIL: lintian"
  exit 1
fi
contents=$(dpkg-deb -c "$deb")
for f in usr/share/doc/velmora/copyright usr/share/doc/velmora/changelog.gz usr/share/man/man1/velmora.1.gz; do
  printf '%s\n' "$contents" | grep -q " \./$f\$" || { echo "FAIL: the package lacks /$f"; exit 1; }
done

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
# The mailcap entries Debian derives on installing: none for PDF or OpenDocument,
# whose viewers stay the ones used. update-mime is run on the unpacked root, its
# fixed folders pointed there.
if [ -x /usr/sbin/update-mime ]; then
  mkdir -p "$work/mime"
  sed -e "s|\"/usr/lib/mime/packages\"|\"$root/usr/lib/mime/packages\"|" \
      -e "s|\"/usr/share/applications\"|\"$root/usr/share/applications\"|" /usr/sbin/update-mime >"$work/update-mime"
  HOME="$work/mime" perl "$work/update-mime" --local
  ours=$(grep 'velmora' "$work/mime/.mailcap" || true)
  [ -n "$ours" ] || { echo "FAIL: no mailcap entry for RTF"; exit 1; }
  if printf '%s\n' "$ours" | grep -E '^application/(pdf|vnd\.oasis)'; then
    echo "FAIL: the package takes over PDF or OpenDocument in mailcap"
    exit 1
  fi
fi
# The newest release the metainfo names is this one.
grep -m1 '<release ' "$root/usr/share/metainfo/org.velmora.velmora.metainfo.xml" | grep -qF "version=\"$version\"" ||
  { echo "FAIL: the metainfo's newest release is not $version"; exit 1; }
if command -v appstreamcli >/dev/null; then
  appstreamcli validate --no-net "$root/usr/share/metainfo/org.velmora.velmora.metainfo.xml" ||
    { echo "FAIL: appstreamcli validate"; exit 1; }
fi

# The installed program, started through the launcher on the PATH.
lib="$root/usr/lib/velmora"
title="Velmora $version"
if [ "$(id -u)" -eq 0 ]; then
  # As an ordinary user: the program folder belongs to root and cannot be written,
  # so the written files go to the user's data folder, and the dialogs start in the
  # user's documents folder, which gets copies of the samples.
  home="$work/home"
  mkdir -p "$home"
  chown 65534:65534 "$home"
  own="$home/Documents/Velmora"
  HOME="$home" XDG_DATA_HOME= XDG_CONFIG_HOME= XDG_RUNTIME_DIR= setpriv --reuid=65534 --regid=65534 --clear-groups \
    "$here/start-check.sh" "$root/usr/bin/velmora" "$lib" "$lib/interview.txt" "$lib/codelist.ini" \
    "backup.tmp: $home/.local/share/$title/backup.tmp" "result.htm: $home/.local/share/$title/result.htm" \
    "start folder: $own/" "save folder: $own/"
  [ -d "$home/.local/share/$title" ] || { echo "FAIL: no user data folder"; exit 1; }
  for f in interview.txt codelist.ini; do
    cmp "$lib/$f" "$own/$f" || { echo "FAIL: the sample $f was not copied to $own"; exit 1; }
  done
  [ "$(stat -c %U "$own/interview.txt")" = nobody ] || { echo "FAIL: the samples are not the user's"; exit 1; }
else
  "$here/start-check.sh" "$root/usr/bin/velmora" "$lib" "$lib/interview.txt" "$lib/codelist.ini"
fi
[ "$("$root/usr/bin/velmora" --version)" = "$title" ] || { echo "FAIL: the package's version is not the program's"; exit 1; }
