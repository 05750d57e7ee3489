#!/usr/bin/env bash
# Builds the Debian package from the release build (scripts/package.sh), checks it with lintian,
# unpacks it into a scratch root and tries what landed there as a user would: each program's
# --version, a query against the installed demo service, the manual page, the bash completion.
set -euo pipefail
cd "$(dirname "$0")/.."
started=$SECONDS
deb=$(./scripts/package.sh | tail -n 1)
version=$(dpkg-deb -f "$deb" Version)
failed=0
fail() { echo "FAIL: $*"; failed=1; }

# Errors and warnings fail; the info tags left are explained in docs/architecture.md (Installing).
if ! tags=$(lintian --fail-on error,warning "$deb" 2>&1); then
  fail "lintian: $(grep -v "running with root privileges" <<<"$tags")"
fi

root=$(mktemp -d)
service_pid=""
cleanup() {
  [ -z "$service_pid" ] || kill "$service_pid" 2>/dev/null || true
  rm -rf "$root"
}
trap cleanup EXIT
dpkg-deb -x "$deb" "$root"
bin=$root/usr/bin
share=$root/usr/share

appstreamcli validate --no-net "$share/metainfo/org.morvane.Morvane.metainfo.xml" >/dev/null ||
  fail "appstreamcli validate: $(appstreamcli validate --no-net "$share/metainfo/org.morvane.Morvane.metainfo.xml")"
desktop-file-validate "$share/applications/org.morvane.Morvane.desktop" || fail "desktop-file-validate"
launchable=$(sed -n 's:.*<launchable type="desktop-id">\(.*\)</launchable>.*:\1:p' "$share/metainfo/org.morvane.Morvane.metainfo.xml")
[ -f "$share/applications/$launchable" ] || fail "the metainfo launches $launchable, which is not installed"
for side in 16 32 48 64 128; do
  [ -s "$share/icons/hicolor/${side}x$side/apps/org.morvane.Morvane.png" ] || fail "no ${side}x$side icon"
done
for schema in docs/schemas/*.json; do
  cmp -s "$schema" "$share/morvane/schemas/${schema##*/}" || fail "schema ${schema##*/} not installed"
done

# From a folder of its own, so that no services.ini and nothing of the build tree is near.
work=$root/work
mkdir "$work"
cd "$work"
for program in morvane morvane-query morvane-demo-service; do
  said=$("$bin/$program" --version) || fail "$program --version exited non-zero"
  [ "$said" = "$program $version" ] || fail "$program --version says '$said', expected '$program $version'"
done

"$bin/morvane-demo-service" --port 0 >"$root/service.out" 2>&1 &
service_pid=$!
for _ in $(seq 100); do
  grep -q "^listening on " "$root/service.out" && break
  kill -0 "$service_pid" 2>/dev/null || break
  sleep 0.1
done
service=$(sed -n 's/^listening on //p' "$root/service.out")
if [ -z "$service" ]; then
  fail "the installed demo service did not start: $(cat "$root/service.out")"
else
  day=$(TZ=Asia/Shanghai date -d tomorrow +%F)
  rows=$("$bin/morvane-query" tickets --date "$day" --from beijing --to 上海 --type G --limit 2 --service "$service" \
    --timetable-service "$service" 2>"$root/query.err") || fail "the query failed: $(cat "$root/query.err")"
  [ "$(printf '%s\n' "$rows" | grep -c '^G')" = 2 ] || fail "the query listed no two G trains: $rows"
fi

pages=$share/man/man1
for program in morvane morvane-query morvane-demo-service; do
  [ -s "$pages/$program.1.gz" ] || fail "no manual page for $program"
done
page=$(MANPAGER=cat MANWIDTH=100 LC_ALL=C.UTF-8 man -l "$pages/morvane-query.1.gz" 2>&1) || fail "man -l morvane-query: $page"
# Every command of the program has its section; the exit status and the files are there.
for command in $("$bin/morvane-query" --completion-words | sed -n 's/^command //p'); do
  grep -q "^   $command\$" <<<"$page" || fail "the manual page has no section for $command"
done
for heading in "EXIT STATUS" FILES "SEE ALSO"; do
  grep -q "^$heading" <<<"$page" || fail "the manual page has no $heading"
done

completion=$share/bash-completion/completions/morvane-query
# bash-completion's loader finds it by the program's name where the package puts it.
loaded=$(XDG_DATA_DIRS=$share bash -c 'source /usr/share/bash-completion/bash_completion &&
  __load_completion morvane-query && complete -p morvane-query' 2>&1) || true
[ "$loaded" = "complete -F _morvane_query morvane-query" ] || fail "bash-completion does not load it: $loaded"
bash "$OLDPWD/tests/install/completion_check.sh" "$completion" "$bin/morvane-query" >/dev/null ||
  fail "the installed completion: $(bash "$OLDPWD/tests/install/completion_check.sh" "$completion" "$bin/morvane-query")"

[ "$failed" = 0 ] && echo "$deb: checked in $((SECONDS - started)) s"
exit "$failed"
