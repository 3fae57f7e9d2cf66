#!/usr/bin/env bash
# Runs scripts/setup.sh against stand-ins for the package tools (dpkg-query,
# apt-get, systemctl, sudo and id on PATH) as on a fresh machine: packages
# missing or not, a policy-rc.d of the system's own or none, as root or as a
# user through sudo, an install that fails. Checks the exit status, what was
# installed, that no service could start during the install, and that the
# system's own policy file is left as it was while the script's own is gone.
#   tests/scripts/setup_test.sh SETUP_SCRIPT
set -euo pipefail
setup=${1:?usage: $0 SETUP_SCRIPT}
work=$(mktemp -d "${TMPDIR:-/tmp}/setup-test.XXXXXX")
trap 'rm -rf "$work"' EXIT

stubs="$work/bin"
mkdir -p "$stubs"
# dpkg-query -W -f='${Status}' PACKAGE: installed unless named in STUB_MISSING.
# (A plain sh: it runs once for every package of the list.)
cat >"$stubs/dpkg-query" <<'EOF'
#!/bin/sh
for package; do :; done
for m in $STUB_MISSING; do [ "$m" = "$package" ] && exit 1; done
printf 'install ok installed'
EOF
# apt-get: logs its arguments; during "install" records whether a service
# start would have been refused by the policy file in place.
cat >"$stubs/apt-get" <<'EOF'
#!/usr/bin/env bash
echo "$*" >>"$STUB_LOG/apt-get"
if [ "$1" = install ]; then
  if [ -x "$HALDEN_POLICY_RC_D" ]; then
    status=0
    "$HALDEN_POLICY_RC_D" cups start || status=$?
    echo "$status" >"$STUB_LOG/policy-during-install"
  else
    echo none >"$STUB_LOG/policy-during-install"
  fi
  exit "${STUB_INSTALL_STATUS:-0}"
fi
EOF
cat >"$stubs/systemctl" <<'EOF'
#!/usr/bin/env bash
echo "$*" >>"$STUB_LOG/systemctl"
EOF
cat >"$stubs/sudo" <<'EOF'
#!/usr/bin/env bash
echo "$1" >>"$STUB_LOG/sudo"
exec "$@"
EOF
# id -u: the user the case runs as.
cat >"$stubs/id" <<'EOF'
#!/usr/bin/env bash
if [ "$*" = -u ]; then echo "$STUB_UID"; else exec /usr/bin/id "$@"; fi
EOF
chmod +x "$stubs"/*

packages=$(grep -v "#bench" "$(dirname "$setup")/debian-packages.txt" | sed -e 's/#.*//' -e 's/[[:space:]]//g' | grep -vc '^$' || true)
failures=0
fail() {
  echo "FAIL [$case_name]: $*" >&2
  failures=$((failures + 1))
}

# name | uid | system policy file | missing packages | install status | expected status
cases=(
  "policy of the system's own, one package missing|0|yes|socat|0|0"
  "no policy file, one package missing|0|no|socat|0|0"
  "as a user through sudo, policy present|1000|yes|socat|0|0"
  "as a user through sudo, no policy file|1000|no|socat|0|0"
  "nothing missing|0|yes||0|0"
  "a server among the missing ones|0|no|cups socat|0|0"
  "the install fails, no policy file|0|no|socat|100|100"
  "the install fails, policy present|0|yes|socat|100|100"
)
system_policy=$'#!/bin/sh\n# the system\'s own\nexit 0\n'
for c in "${cases[@]}"; do
  IFS='|' read -r case_name uid own missing install_status expected <<<"$c"
  log="$work/log"
  rm -rf "$log" && mkdir -p "$log"
  policy="$work/policy-rc.d"
  rm -f "$policy"
  if [ "$own" = yes ]; then
    printf '%s' "$system_policy" >"$policy"
    chmod 750 "$policy"
  fi
  status=0
  env PATH="$stubs:$PATH" HALDEN_POLICY_RC_D="$policy" STUB_LOG="$log" STUB_UID="$uid" \
    STUB_MISSING="$missing" STUB_INSTALL_STATUS="$install_status" \
    bash "$setup" >"$log/out" 2>&1 || status=$?
  [ "$status" = "$expected" ] || fail "ended with status $status, not $expected: $(cat "$log/out")"

  if [ -z "$missing" ]; then
    grep -q "setup: all $packages packages present" "$log/out" || fail "no word that all are present: $(cat "$log/out")"
    [ ! -e "$log/apt-get" ] || fail "apt-get ran: $(cat "$log/apt-get")"
    [ "$own" = no ] || [ "$(cat "$policy")" = "${system_policy%$'\n'}" ] || fail "the system's policy file changed"
    continue
  fi
  install_line=$(grep '^install ' "$log/apt-get" || true)
  [ "$install_line" = "install -y -q --no-install-recommends $missing" ] ||
    fail "apt-get install line: '$install_line'"
  grep -qx 'update -q' "$log/apt-get" || fail "no apt-get update"
  if [ "$own" = yes ]; then
    [ "$(cat "$log/policy-during-install")" = 0 ] || fail "the system's policy was not the one in place"
    if [ ! -e "$policy" ] || [ "$(cat "$policy")" != "${system_policy%$'\n'}" ]; then
      fail "the system's policy file was not left as it was"
    fi
    [ "$(stat -c %a "$policy")" = 750 ] || fail "the system's policy file mode changed"
  else
    [ "$(cat "$log/policy-during-install")" = 101 ] || fail "a service could have started during the install"
    [ ! -e "$policy" ] || fail "the script's own policy file was left behind"
  fi
  if [ "$uid" = 0 ]; then
    [ ! -e "$log/sudo" ] || fail "sudo used as root"
  else
    grep -qx apt-get "$log/sudo" || fail "apt-get not run through sudo"
    [ "$own" = yes ] || grep -qx rm "$log/sudo" || fail "the policy file not removed through sudo"
  fi
  if [[ " $missing " == *" cups "* ]] && [ "$install_status" = 0 ]; then
    grep -qx 'disable --quiet cups.service' "$log/systemctl" || fail "cups left enabled at boot"
  else
    [ ! -e "$log/systemctl" ] || fail "systemctl ran: $(cat "$log/systemctl")"
  fi
done
echo "setup.sh: ${#cases[@]} cases, $failures failures"
[ "$failures" -eq 0 ]
