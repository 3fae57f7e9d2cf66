#!/usr/bin/env bash
# Installs the Debian packages that building, the demo and the tests need:
#   scripts/setup.sh [--bench]
# --bench adds the packages tagged #bench in debian-packages.txt, which only
# the benchmarks under bench/ use. Says
# which packages it adds. Idempotent and non-interactive; runs as root or
# through sudo.
#
# Servers among the packages (cupsd, sshd, telnetd) are there for the tests,
# which start private instances of their own: the install does not start
# them, and the ones this run installs are not left enabled either.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
bench=0
[ "${1:-}" = "--bench" ] && bench=1

# The browser tests' npm packages (puppeteer-core, which drives Debian's
# chromium), pinned by tests/browser/package-lock.json. Debian's npm comes
# with Debian's nodejs; a nodejs that brings its own npm is kept.
browser_test_modules() {
  if ! command -v npm >/dev/null; then
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends npm
  fi
  local modules="$here/../tests/browser"
  # Installed already from this lock file: nothing to do (npm ci would
  # remove the folder first, under any test running from it).
  local stamp="$modules/node_modules/.installed-from-lock"
  local lock
  lock=$(sha256sum <"$modules/package-lock.json")
  [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$lock" ] && return 0
  (cd "$modules" && npm ci --no-audit --no-fund --loglevel=error)
  echo "$lock" >"$stamp"
}
sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)

# A line tagged "#bench" names a package for the benchmarks only.
mapfile -t packages < <(
  if [ "$bench" -eq 1 ]; then cat "$here/debian-packages.txt"; else grep -v '#bench' "$here/debian-packages.txt"; fi |
    sed -e 's/#.*//' -e 's/[[:space:]]//g' | grep -v '^$')

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
  echo "setup: all ${#packages[@]} packages present"
  browser_test_modules
  exit 0
fi

echo "setup: adding ${#missing[@]} packages: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive

# No service starts during the install: a policy-rc.d that refuses every
# start, present for the install only (one the system has already stays).
# HALDEN_POLICY_RC_D points elsewhere for the script's own test.
policy=${HALDEN_POLICY_RC_D:-/usr/sbin/policy-rc.d}
own_policy=0
if [ ! -e "$policy" ]; then
  printf '#!/bin/sh\n# Placed by the setup script for the length of one install.\nexit 101\n' |
    "${sudo[@]}" tee "$policy" >/dev/null
  "${sudo[@]}" chmod 755 "$policy"
  own_policy=1
fi
# An EXIT trap's failing last command would become the script's status
# (set -e): the removal is an if, so the trap keeps the status it found.
remove_policy() {
  if [ "$own_policy" -eq 1 ]; then
    "${sudo[@]}" rm -f "$policy"
  fi
}
trap remove_policy EXIT

"${sudo[@]}" apt-get update -q
"${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"

# The servers this run installed stay off at the next boot too.
units=()
for p in "${missing[@]}"; do
  case "$p" in
    cups) units+=(cups.service cups.socket cups.path cups-browsed.service) ;;
    openssh-server) units+=(ssh.service ssh.socket) ;;
    inetutils-telnetd) units+=(inetutils-inetd.service) ;;
    nginx) units+=(nginx.service) ;;
    haproxy) units+=(haproxy.service) ;;
  esac
done
if [ ${#units[@]} -gt 0 ] && command -v systemctl >/dev/null; then
  for u in "${units[@]}"; do "${sudo[@]}" systemctl disable --quiet "$u" 2>/dev/null || true; done
  echo "setup: not enabled at boot: ${units[*]}"
fi

browser_test_modules
