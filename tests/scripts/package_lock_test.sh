#!/usr/bin/env bash
# Two runs of scripts/package.sh at once in one tree: the second waits for
# the first, so their package builds (both in build-package/) never overlap.
# The tree is a small copy with package.sh; dpkg-buildpackage is a stand-in
# that notes an overlap, takes a while and fails, which ends each run.
#   tests/scripts/package_lock_test.sh PACKAGE_SCRIPT
set -euo pipefail
package=${1:?usage: $0 PACKAGE_SCRIPT}
work=$(mktemp -d "${TMPDIR:-/tmp}/package-lock-test.XXXXXX")
trap 'rm -rf "$work"' EXIT

tree="$work/tree"
mkdir -p "$tree/scripts" "$work/bin" "$work/log"
cp "$package" "$tree/scripts/package.sh"
echo "a file of the tree" >"$tree/file.txt"
git -C "$tree" init -q

cat >"$work/bin/dpkg-buildpackage" <<'EOF'
#!/usr/bin/env bash
echo build >>"$STUB_LOG/builds"
if ! mkdir "$STUB_LOG/building" 2>/dev/null; then
  echo overlap >>"$STUB_LOG/overlaps"
  exit 1
fi
sleep 2
rmdir "$STUB_LOG/building"
exit 1
EOF
chmod +x "$work/bin/dpkg-buildpackage"

export PATH="$work/bin:$PATH" STUB_LOG="$work/log"
bash "$tree/scripts/package.sh" >"$work/first.out" 2>&1 &
first=$!
bash "$tree/scripts/package.sh" >"$work/second.out" 2>&1 &
second=$!
wait "$first" || true
wait "$second" || true

builds=$(wc -l <"$work/log/builds")
if [ -e "$work/log/overlaps" ]; then
  echo "FAIL: two package builds ran at once in one tree" >&2
  exit 1
fi
if [ "$builds" != 2 ]; then
  echo "FAIL: $builds package builds, not 2:" >&2
  cat "$work/first.out" "$work/second.out" >&2
  exit 1
fi
echo "package.sh: two runs in one tree, one after the other"
