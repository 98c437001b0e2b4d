#!/usr/bin/env bash
# The Debian packages as a player gets them. lintian finds no error and no
# warning; the desktop entries and the AppStream metainfo validate. Unpacked
# into a scratch root, each launcher starts its game from an empty working
# folder: the window appears with the class and icon of its desktop entry, and
# Esc ends it with exit code 0. A launcher whose data folder is missing names
# the folder it looked for and exits 1.
#   package.sh DEB_DIR SOURCE_DIR OUT_DIR
source "$(dirname "$0")/lib.sh"
DEB_DIR=$BIN_DIR

for tool in lintian desktop-file-validate appstreamcli dpkg-deb identify; do
  command -v "$tool" >/dev/null 2>&1 || fail "$tool is not installed"
done
debs=("$DEB_DIR"/tolvar_*.deb "$DEB_DIR"/tolvar-data_*.deb)
for deb in "${debs[@]}"; do
  [ -f "$deb" ] || fail "no package $deb"
done

lintian --fail-on error,warning "${debs[@]}" >"$OUT_DIR/lintian.log" 2>&1 ||
  fail "lintian: $(cat "$OUT_DIR/lintian.log")"
! grep -E '^[EW]: ' "$OUT_DIR/lintian.log" || fail "lintian reports the lines above"
note "lintian: no error, no warning"

ROOTFS=$TMP/root
for deb in "${debs[@]}"; do dpkg-deb -x "$deb" "$ROOTFS"; done

for program in tolvar tolvarduo; do
  desktop=$ROOTFS/usr/share/applications/$program.desktop
  out=$(desktop-file-validate "$desktop" 2>&1) || fail "desktop-file-validate $program.desktop: $out"
  [ -z "$out" ] || fail "desktop-file-validate $program.desktop: $out"
  grep -qx "Exec=/usr/games/$program" "$desktop" && [ -x "$ROOTFS/usr/games/$program" ] ||
    fail "$program.desktop does not start /usr/games/$program"
  # The one finding accepted: the project has no domain for a reverse-DNS ID.
  out=$(appstreamcli validate --no-net --pedantic "$ROOTFS/usr/share/metainfo/$program.metainfo.xml" 2>&1 || true)
  findings=$(echo "$out" | grep -E '^ *[EWIP]: ' | grep -v 'cid-desktopapp-is-not-rdns' || true)
  [ -z "$findings" ] || fail "appstreamcli validate $program.metainfo.xml: $findings"
  for size in 48 64 128 256; do
    icon=$ROOTFS/usr/share/icons/hicolor/${size}x$size/apps/$program.png
    [ "$(identify -format '%w x %h' "$icon" 2>&1)" = "$size x $size" ] || fail "$icon is not $size x $size"
  done
done
note "desktop entries, metainfo and icons valid"

# Without the data folder: a clear message and exit code 1.
rc=0
out=$(TOLVAR_ROOT=$TMP/nowhere "$ROOTFS/usr/games/tolvar" 2>&1) || rc=$?
[ "$rc" -eq 1 ] || fail "without its data folder the launcher exits with $rc, expected 1: $out"
[[ $out == *"$TMP/nowhere/usr/share/games/tolvar"* ]] || fail "the launcher does not name the missing folder: $out"
note "missing data folder: $out"

start_xvfb
mkdir -p "$WORK"
BIN_DIR=$ROOTFS/usr/games
export TOLVAR_ROOT=$ROOTFS
for PROGRAM in tolvar tolvarduo; do
  start_program
  wait_window 10000
  check_window_identity
  focus_window
  quit_with_escape
  note "$PROGRAM from the package: window up, class and icon right, Esc ends it"
done
[ -z "$(ls -A "$WORK")" ] || fail "the games left files in the working folder: $(ls -A "$WORK")"
note "PASS: packages"
