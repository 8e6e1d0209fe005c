#!/usr/bin/env bash
# The Debian package as a player gets it.
#   package_test.sh CPACK BUILD_DIR VERSION SOURCE_CONTENT_DIR
# Builds the .deb from BUILD_DIR's programs (cpack only packs, it does not
# rebuild), checks its name, version, file list and dependencies, has lintian
# and appstreamcli check it where they are installed (any finding fails),
# unpacks it into a scratch root and runs the game from there. Where the
# system allows a private mount namespace, the checked-in content folder
# (fonts included) is hidden while the unpacked game runs, so a game that
# still reads the build tree fails here. Exit 77 (skipped) without dpkg-deb.
set -euo pipefail

cpack=$1 build=$2 version=$3 source_content=$4

if ! command -v dpkg-deb >/dev/null; then
  echo "SKIPPED: dpkg-deb is missing (Debian package dpkg); the package cannot be built or inspected here"
  exit 77
fi
for program in tarvix tarvix-save; do
  if [ -z "$(find "$build" -name "$program" -type f -perm -u+x -print -quit)" ]; then
    echo "FAIL: $program is not built in $build; build every target before packaging"
    exit 1
  fi
done

work=$(mktemp -d "${TMPDIR:-/tmp}/tarvix_package_test.XXXXXX")
trap 'rm -rf -- "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# ------------------------------------------------------------------ the package
"$cpack" --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1 || {
  cat "$work/cpack.log"
  echo "FAIL: cpack could not build the package"
  exit 1
}
shopt -s nullglob
debs=("$work/out"/tarvix_"$version"_*.deb)
shopt -u nullglob
if [ ${#debs[@]} -ne 1 ]; then
  ls -l "$work/out"
  echo "FAIL: expected one tarvix_${version}_<arch>.deb, found ${#debs[@]}"
  exit 1
fi
deb=${debs[0]}
echo "package: $(basename "$deb") ($(du -k "$deb" | cut -f1) KiB)"

[ "$(dpkg-deb -f "$deb" Package)" = tarvix ] || fail "package name is '$(dpkg-deb -f "$deb" Package)', not tarvix"
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "package version is '$(dpkg-deb -f "$deb" Version)', not $version"
[ "$(dpkg-deb -f "$deb" Section)" = games ] || fail "section is not games"

# ------------------------------------------------------------------ file list
dpkg-deb -c "$deb" | awk '{print $6}' | sed 's|^\./|/|' | grep -v '/$' | sort >"$work/files"
while read -r path; do
  grep -qxF "$path" "$work/files" || fail "the package lacks $path"
done <<'EOF'
/usr/games/tarvix
/usr/games/tarvix-save
/usr/share/man/man6/tarvix.6.gz
/usr/share/man/man6/tarvix-save.6.gz
/usr/share/metainfo/org.tarvix.tarvix.metainfo.xml
/usr/share/applications/tarvix.desktop
/usr/share/icons/hicolor/256x256/apps/tarvix.png
/usr/share/icons/hicolor/scalable/apps/tarvix.svg
/usr/share/doc/tarvix/copyright
/usr/share/doc/tarvix/changelog.gz
/usr/share/tarvix/content/project.json
/usr/share/tarvix/content/sprites/basic.json
EOF
# Nothing outside the game's own places (no saves, nothing in /etc or a home),
# and no program but the game's two (the content tools stay in the build).
if grep -vE '^/usr/(games/|share/tarvix/|share/applications/|share/metainfo/|share/icons/hicolor/|share/man/man6/|share/doc/tarvix/)' \
  "$work/files" >"$work/stray"; then
  fail "files outside the game's folders: $(tr '\n' ' ' <"$work/stray")"
fi
programs=$(grep '^/usr/games/' "$work/files" | tr '\n' ' ')
[ "$programs" = "/usr/games/tarvix /usr/games/tarvix-save " ] || fail "the programs packed are: $programs"
# Every checked-in content file ships but the fonts (fonts-dejavu-core has
# them), and nothing else lands in content/.
(cd "$source_content" && find . -type f -not -path './fonts/*' | sed 's|^\.|/usr/share/tarvix/content|' | sort) \
  >"$work/content.expected"
grep '^/usr/share/tarvix/content/' "$work/files" >"$work/content.packed" || true
if ! diff -u "$work/content.expected" "$work/content.packed" >"$work/content.diff"; then
  head -20 "$work/content.diff"
  fail "the packed content/ differs from the checked-in one"
fi

# ------------------------------------------------------------------ dependencies
# Every shared library a shipped program asks for by name must belong to a
# package that Depends names: otherwise `apt install` leaves a game that
# cannot start on a fresh machine.
depends=$(dpkg-deb -f "$deb" Depends)
echo "depends: $depends"
dep_names=" $(echo "$depends" | tr ',|' '\n\n' | sed -E 's/\(.*\)//; s/^ +//; s/ +$//; s/:.*//' | tr '\n' ' ') "
for wanted in fonts-dejavu-core libsdl2-2.0-0 libsdl2-ttf-2.0-0 libsdl2-image-2.0-0 libssl3 libc6 libstdc++6; do
  [[ $dep_names == *" $wanted "* ]] || fail "Depends lacks $wanted"
done
dpkg-deb -x "$deb" "$work/root"
for program in "$work/root/usr/games"/*; do
  while read -r soname; do
    lib=$(ldd "$program" | awk -v n="$soname" '$1 == n {print $3}')
    if [ -z "$lib" ] || [ "$lib" = "not" ]; then
      fail "$(basename "$program"): $soname does not resolve on this machine"
      continue
    fi
    owner=$(dpkg -S "$lib" 2>/dev/null || dpkg -S "$(readlink -f "$lib")" 2>/dev/null ||
      dpkg -S "/usr$lib" 2>/dev/null || true)
    owner=${owner%%:*}
    if [ -z "$owner" ]; then
      fail "$(basename "$program"): $lib ($soname) belongs to no Debian package"
    else
      # Depends may name the owner or a virtual package it provides.
      provided=" $owner $(dpkg-query -W -f='${Provides}' "$owner" 2>/dev/null | tr ',' '\n' |
        sed -E 's/\(.*\)//; s/^ +//; s/ +$//' | tr '\n' ' ') "
      named=""
      for name in $provided; do if [[ $dep_names == *" $name "* ]]; then named=yes; fi; done
      [ -n "$named" ] || fail "$(basename "$program") needs $soname from $owner, which Depends does not name"
    fi
  done < <(objdump -p "$program" | awk '$1 == "NEEDED" {print $2}')
done

# ------------------------------------------------------------------ Debian's own checks
# The changelog opens with this version; lintian and the AppStream validator
# find nothing (lintian shows errors and warnings by default).
top=$(gzip -dc "$work/root/usr/share/doc/tarvix/changelog.gz" | head -n 1)
[[ $top == "tarvix ($version) "* ]] || fail "the changelog opens with '$top', not version $version"
if command -v lintian >/dev/null; then
  lintian "$deb" >"$work/lintian.out" 2>"$work/lintian.err" || true
  if [ -s "$work/lintian.out" ] || grep -qv 'running with root privileges' "$work/lintian.err"; then
    cat "$work/lintian.out" "$work/lintian.err"
    fail "lintian reports on the package"
  fi
else
  echo "note: lintian is missing (Debian package lintian); the package's policy checks are skipped"
fi
metainfo=$work/root/usr/share/metainfo/org.tarvix.tarvix.metainfo.xml
if command -v appstreamcli >/dev/null; then
  appstreamcli validate --no-net --strict "$metainfo" >"$work/appstream.out" 2>&1 || {
    cat "$work/appstream.out"
    fail "appstreamcli validate rejects the metainfo"
  }
else
  echo "note: appstreamcli is missing (Debian package appstream); the metainfo is not validated"
fi
grep -qF "<launchable type=\"desktop-id\">tarvix.desktop</launchable>" "$metainfo" ||
  fail "the metainfo does not launch the installed desktop entry"

# ------------------------------------------------------------------ desktop entry
desktop=$work/root/usr/share/applications/tarvix.desktop
exec_name=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$desktop")
icon_name=$(sed -n 's/^Icon=//p' "$desktop")
[ -x "$work/root/usr/games/$exec_name" ] || fail "the desktop entry runs '$exec_name', which the package does not install"
[ -f "$work/root/usr/share/icons/hicolor/256x256/apps/$icon_name.png" ] ||
  fail "the desktop entry's icon '$icon_name' is not installed as a 256x256 PNG"
if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$desktop" || fail "desktop-file-validate rejects the desktop entry"
fi

# ------------------------------------------------------------------ running it
tarvix=$work/root/usr/games/tarvix
installed_content=$work/root/usr/share/tarvix/content
mkdir -p "$work/home" "$work/alt" "$work/loose"
# Another content root needs at least the project settings to be checked at all.
cp "$installed_content/project.json" "$work/alt/"
export HOME=$work/home XDG_DATA_HOME=$work/home/.local/share

# Runs the unpacked game with the checked-in content hidden when a private
# mount namespace is available.
hide=""
if unshare --user --map-root-user --mount true 2>/dev/null; then
  mkdir -p "$work/empty"
  hide=yes
else
  echo "note: no private mount namespace here; the checked-in content stays visible during the runs"
fi
run() {
  if [ -n "$hide" ]; then
    unshare --user --map-root-user --mount bash -c \
      'mount --bind "$1" "$2" && shift 2 && exec "$@"' _ "$work/empty" "$source_content" "$@"
  else
    "$@"
  fi
}

out=$(run "$tarvix" --version) || fail "tarvix --version exits non-zero"
[ "$out" = "tarvix $version" ] || fail "tarvix --version prints '$out', not 'tarvix $version'"

# Where the content root comes from, in order: --content-dir, TARVIX_CONTENT
# (empty counts as unset), beside the executable, the build tree's folder.
# --check-content names the root it used on its last line.
root_reported() {  # VALUE ARGS...: the root --check-content names ("-": TARVIX_CONTENT unset)
  local value=$1
  shift
  if [ "$value" = - ]; then
    (unset TARVIX_CONTENT; run "$tarvix" --check-content "$@" 2>&1 >/dev/null | tail -n 1) || true
  else
    (export TARVIX_CONTENT=$value; run "$tarvix" --check-content "$@" 2>&1 >/dev/null | tail -n 1) || true
  fi
}
while IFS='|' read -r what value args expected; do
  # shellcheck disable=SC2086 # args split into words on purpose
  line=$(root_reported "$value" $args)
  [[ $line == "$expected: "* ]] || fail "$what: content root reported as '$line', expected $expected"
done <<EOF
beside the executable|-||$installed_content
TARVIX_CONTENT set|$work/alt||$work/alt
TARVIX_CONTENT empty counts as unset|||$installed_content
--content-dir wins over TARVIX_CONTENT|/nowhere|--content-dir $work/alt|$work/alt
EOF
cp "$tarvix" "$work/loose/tarvix"
# A copy outside any prefix still finds the build tree's content (shown, so not hidden).
line=$(env -u TARVIX_CONTENT "$work/loose/tarvix" --check-content 2>&1 >/dev/null | tail -n 1 || true)
[[ $line == "$source_content: "* ]] || fail "a program outside an install reports '$line', expected $source_content"

# A drawn level has text (the coin counter), so the run shows whether the
# fonts come from the system's folder: the package has none of its own.
if ! run "$tarvix" --headless --start-scene Tarvix --level 1 --frames 10 --seed 1 --screenshot "$work/level.png" \
  >"$work/run.log" 2>&1; then
  cat "$work/run.log"
  fail "tarvix --headless --frames 10 failed from the unpacked package"
fi
if grep -q "Cannot open the font" "$work/run.log"; then
  grep "Cannot open the font" "$work/run.log"
  fail "the unpacked game finds no font (is fonts-dejavu-core installed?)"
fi
if [ -n "$(find "$work/home" -mindepth 1 -not -path "$XDG_DATA_HOME/tarvix*" -not -path "$work/home/.local" \
  -not -path "$work/home/.local/share" -print -quit)" ]; then
  fail "the game wrote outside its data folder: $(find "$work/home" -mindepth 1 | head -5 | tr '\n' ' ')"
fi

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) failed"
  exit 1
fi
echo "package OK: $(wc -l <"$work/files") files${hide:+, run with the checked-in content hidden}"
