#!/usr/bin/env bash
# Installs the build into a scratch prefix and checks what lands there.
# Usage: check_install.sh BUILD_DIR GUI(ON|OFF)
set -uo pipefail
build_dir=$1
gui=$2

command -v desktop-file-validate >/dev/null || { echo "desktop-file-validate is missing"; exit 77; }

prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
failed=0
fail() { echo "FAIL: $*"; failed=1; }

if ! cmake --install "$build_dir" --prefix "$prefix" >"$prefix.log" 2>&1; then
  cat "$prefix.log"; rm -f "$prefix.log"
  fail "cmake --install failed"
  exit 1
fi
rm -f "$prefix.log"

expected=(morvane-demo-service morvane-query)
[ "$gui" = ON ] && expected=(morvane "${expected[@]}")
# Exactly these programs: test and benchmark programs stay out.
actual=$(find "$prefix/bin" -mindepth 1 -printf '%f\n' 2>/dev/null | sort | tr '\n' ' ')
[ "$actual" = "${expected[*]} " ] || fail "bin holds '$actual', expected '${expected[*]} '"
for program in "${expected[@]}"; do
  [ -x "$prefix/bin/$program" ] || fail "$program is not executable"
done

entry=$prefix/share/applications/org.morvane.Morvane.desktop
if [ "$gui" = ON ]; then
  if [ -f "$entry" ]; then
    output=$(desktop-file-validate "$entry" 2>&1) || fail "desktop-file-validate exited non-zero"
    [ -z "$output" ] || fail "desktop-file-validate: $output"
    exec_value=$(sed -n 's/^Exec=//p' "$entry")
    [ -x "$prefix/bin/${exec_value%% *}" ] || fail "Exec=$exec_value is not an installed program"
    icon=$(sed -n 's/^Icon=//p' "$entry")
    svg=$prefix/share/icons/hicolor/scalable/apps/$icon.svg
    if [ ! -s "$svg" ]; then
      fail "no icon for Icon=$icon at ${svg#"$prefix"/}"
    elif ! grep -q '<svg' "$svg"; then
      fail "${svg#"$prefix"/} is not an SVG"
    fi
  else
    fail "no desktop entry at ${entry#"$prefix"/}"
  fi
else
  [ ! -e "$entry" ] || fail "desktop entry installed without the window program"
fi

for program in "${expected[@]}"; do
  [ -s "$prefix/share/man/man1/$program.1.gz" ] || fail "no manual page for $program"
done
[ -s "$prefix/share/bash-completion/completions/morvane-query" ] || fail "no bash completion for morvane-query"
source_dir=$(dirname "$0")/../..
for schema in "$source_dir"/docs/schemas/*.json; do
  cmp -s "$schema" "$prefix/share/morvane/schemas/${schema##*/}" || fail "schema ${schema##*/} not installed"
done
metainfo=$prefix/share/metainfo/org.morvane.Morvane.metainfo.xml
if [ "$gui" = ON ]; then
  for side in 16 32 48 64 128; do
    cmp -s "$source_dir/data/icons/morvane-$side.png" "$prefix/share/icons/hicolor/${side}x$side/apps/org.morvane.Morvane.png" ||
      fail "no ${side}x$side icon"
  done
  if [ ! -f "$metainfo" ]; then
    fail "no AppStream metainfo"
  elif command -v appstreamcli >/dev/null && ! output=$(appstreamcli validate --no-net "$metainfo" 2>&1); then
    fail "appstreamcli validate: $output"
  fi
fi

[ "$failed" = 0 ] && echo "installed: $(cd "$prefix" && find . -type f | sort | tr '\n' ' ')"
exit "$failed"
