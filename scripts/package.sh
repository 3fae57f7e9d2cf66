#!/usr/bin/env bash
# Builds the Debian packages from a copy of the work tree (build-package/,
# so that dpkg-buildpackage writes its results there and the package build
# is incremental on the next run), then installs them into a scratch root
# with dpkg --root and runs the installed programs as a user would.
#   scripts/package.sh
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
out="$top/build-package"
src="$out/src"
mkdir -p "$src"
# One run at a time in a tree (all of them write build-package/): a second
# one waits for the first.
exec 9>"$out/lock"
if ! flock -n 9; then
  echo "package: waiting for the other run in this tree" >&2
  flock 9
fi
(cd "$top" && git ls-files -co --exclude-standard) |
  grep -v -e '^build' -e '^debian/tmp/' | tar -C "$top" -cf - -T - | tar -C "$src" -xf -
rm -f "$out"/*.deb
(cd "$src" && DEB_BUILD_OPTIONS="nocheck parallel=${BUILD_JOBS:-8}" \
  dpkg-buildpackage -us -uc -b -nc >"$out/dpkg-buildpackage.log" 2>&1) || {
  tail -n 40 "$out/dpkg-buildpackage.log"
  exit 1
}
debs=("$out"/*.deb)
echo "package: built ${debs[*]##*/}"

fail() {
  echo "package: $*" >&2
  exit 1
}
# lintian finds no error (its warnings are shown).
lintian --fail-on error --tag-display-limit 0 "${debs[@]}" >"$out/lintian.log" 2>&1 ||
  { cat "$out/lintian.log"; fail "lintian reports errors"; }
grep -E '^[EW]: ' "$out/lintian.log" || true

# Declared dependencies: the shared libraries found, and the fonts.
depends=$(dpkg-deb -f "$out"/halden-workstation_*.deb Depends)
for needed in libqt5widgets5 libcups2 libsqlite3-0 fonts-liberation; do
  [[ "$depends" == *"$needed"* ]] || fail "Depends lacks $needed: $depends"
done

depends=$(dpkg-deb -f "$out"/halden-print-server_*.deb Depends)
[[ "$depends" == *libmicrohttpd12* ]] || fail "halden-print-server's Depends lacks libmicrohttpd12: $depends"
if dpkg-deb -c "$out"/halden-workstation_*.deb | grep -q quillon-server; then
  fail "halden-workstation still holds quillon-server"
fi

root=$(mktemp -d "${TMPDIR:-/tmp}/halden-root-XXXXXX")
pids=()
end_run() {
  local p
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  rm -rf "$root"
}
trap end_run EXIT
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
touch "$root/var/lib/dpkg/status"
# The scratch root holds no other packages, so their dependencies are
# taken from the running system.
dpkg --root="$root" --force-not-root --force-depends --force-script-chrootless \
  --log=/dev/null -i "${debs[@]}" >"$out/dpkg-install.log" 2>&1 ||
  { cat "$out/dpkg-install.log"; fail "dpkg --root failed"; }
for f in usr/bin/morvex usr/bin/pavane usr/bin/vidette usr/bin/vestrel-reg usr/bin/halden-demo-host \
         usr/share/applications/morvex.desktop usr/share/applications/pavane.desktop \
         usr/share/applications/vidette.desktop \
         usr/share/icons/hicolor/scalable/apps/morvex.svg \
         usr/share/icons/hicolor/48x48/apps/morvex.png usr/share/icons/hicolor/256x256/apps/vidette.png \
         usr/share/doc/halden-workstation/Vidette.htm etc/halden/Morva.ini \
         etc/halden/QuillonClient.inf etc/halden/QuillonDesigner.inf \
         usr/libexec/halden-demo-host/halden-private-cups \
         usr/share/man/man1/morvex.1.gz usr/share/man/man1/halden-demo-host.1.gz \
         usr/share/man/man1/morva.1.gz usr/share/man/man1/glimmer.1.gz \
         usr/share/man/man1/quillon-client.1.gz usr/share/man/man1/quillon-designer.1.gz \
         usr/share/man/man1/quillon-server.1.gz usr/bin/quillon-server \
         lib/systemd/system/quillon-server.service lib/systemd/system/quillon-server@.service \
         usr/share/doc/halden-print-server/deploy.md.gz \
         usr/bin/morvex-web usr/lib/systemd/system/morvex-web.service \
         usr/share/man/man1/morvex-web.1.gz; do
  [ -e "$root/$f" ] || fail "not installed: $f"
done
[ ! -e "$root/usr/bin/Vidette.htm" ] || fail "a help page among the programs: usr/bin/Vidette.htm"
# The print-form programs' version files hold their versions.
for program in quillon-client quillon-designer; do
  inf=$root/etc/halden/$(case $program in quillon-client) echo QuillonClient.inf ;; *) echo QuillonDesigner.inf ;; esac)
  version=$(QT_QPA_PLATFORM=offscreen timeout 60 "$root/usr/bin/$program" --version)
  [ "$program $(cat "$inf")" = "$version" ] || fail "${inf##*/} holds $(cat "$inf"), $program is $version"
done
sabline=$(find "$root/usr/lib" -name 'libsabline.so.*.*')
objdump -p "$sabline" | grep -q 'SONAME *libsabline.so.1$' || fail "libsabline has no soname libsabline.so.1"
for entry in "$root"/usr/share/applications/*.desktop; do
  desktop-file-validate "$entry" || fail "desktop entry not valid: ${entry##*/}"
done
for page in "$root"/usr/share/man/man1/*.1.gz; do
  warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)
  [ -z "$warnings" ] || fail "man page ${page##*/}: $warnings"
done
LD_LIBRARY_PATH="$(dirname "$(find "$root/usr/lib" -name libsabline.so | head -n 1)")"
export LD_LIBRARY_PATH
store="$root/registry.sqlite"
"$root/usr/bin/vestrel-reg" --store "$store" set 'Software\Check' Name value >/dev/null ||
  fail "installed vestrel-reg cannot write a store"
[ "$("$root/usr/bin/vestrel-reg" --store "$store" query 'Software\Check' Name)" != "" ] ||
  fail "installed vestrel-reg cannot read the store back"
for program in "$root"/usr/bin/*; do
  [ "$(head -c 4 "$program")" = $'\x7fELF' ] || continue
  missing=$(ldd "$program" | grep 'not found' || true)
  [ -z "$missing" ] || fail "${program##*/} lacks libraries: $missing"
done
# The Qt programs start from the scratch root (their libraries load) and
# answer --version.
for program in morvex vidette pavane; do
  version=$(QT_QPA_PLATFORM=offscreen timeout 60 "$root/usr/bin/$program" --version) ||
    fail "installed $program --version failed"
  [[ "$version" == *[0-9].[0-9]* ]] || fail "$program --version printed: $version"
done
# The server's units: valid, and sandboxed to an exposure of 3.0 at most.
for unit in quillon-server.service quillon-server@8081.service; do
  file=$root/lib/systemd/system/${unit/@*./@.}
  sed "s|/usr/bin/quillon-server|$root/usr/bin/quillon-server|" "$file" >"$root/$unit"
  SYSTEMD_LOG_LEVEL=warning systemd-analyze verify --man=no "$root/$unit" ||
    fail "systemd-analyze verify refuses $unit"
  systemd-analyze security --offline=yes --threshold=30 "$root/$unit" >"$out/security-$unit.txt" 2>&1 ||
    fail "$unit is too exposed: $(tail -n 1 "$out/security-$unit.txt")"
  echo "package: $unit: $(tail -n 1 "$out/security-$unit.txt")"
done
version=$(timeout 60 "$root/usr/bin/quillon-server" --version) || fail "installed quillon-server --version failed"
[[ "$version" == "quillon-server "*[0-9]* ]] || fail "quillon-server --version printed: $version"
version=$(timeout 60 "$root/usr/bin/morvex-web" --version) || fail "installed morvex-web --version failed"
[[ "$version" == *[0-9].[0-9]* ]] || fail "morvex-web --version printed: $version"
# The gateway's unit: a dynamic user with its state folder, as a service
# on a server is run.
unit="$root/usr/lib/systemd/system/morvex-web.service"
for line in DynamicUser=yes StateDirectory=morvex-web "ExecStart=/usr/bin/morvex-web "; do
  grep -q "^$line" "$unit" || fail "morvex-web.service lacks $line"
done
status=0
timeout 60 "$root/usr/bin/halden-demo-host" --type 2>/dev/null || status=$?
[ "$status" = 2 ] || fail "installed halden-demo-host did not start (status $status)"

# The terminal starts from its desktop entry's command on a private X
# server and reads the example settings, found in the folder it starts in
# (the installed program finds them as /etc/halden/Morva.ini): its window
# names the example's host.
read -ra command <<<"$(sed -n 's/^Exec=//p' "$root/usr/share/applications/morvex.desktop" | sed 's/ *%[fFuU]//g')"
mkdir -p "$root/home" "$root/run"
chmod 700 "$root/run"
exec 8>"$root/displayfd"
Xvfb -displayfd 8 -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 200); do [ -s "$root/displayfd" ] && break; sleep 0.05; done
display=":$(head -1 "$root/displayfd")"
(cd "$root/etc/halden" && exec env DISPLAY="$display" HOME="$root/home" XDG_RUNTIME_DIR="$root/run" \
  VESTREL_REGISTRY="$root/desktop-registry.sqlite" "$root/usr/bin/${command[0]}" "${command[@]:1}") \
  >/dev/null 2>&1 &
pids+=($!)
started=0
for _ in $(seq 600); do
  if DISPLAY="$display" xdotool search --name 'Morvex 5.4 to 127.0.0.1:23' >/dev/null 2>&1; then
    started=1
    break
  fi
  sleep 0.1
done
[ "$started" = 1 ] || fail "the desktop entry's command (${command[*]}) showed no terminal window for the example settings"
echo "package: installed into a scratch root and ran, the terminal from its desktop entry"
