#!/usr/bin/env bash
# Every shell script of the tree (a .sh file, or one whose first line starts
# a shell) parses (bash -n) and passes shellcheck.
#   tests/scripts/lint_scripts.sh TOP
set -euo pipefail
top=${1:?usage: $0 TOP}
cd "$top"
command -v shellcheck >/dev/null || {
  echo "shellcheck is missing: run scripts/setup.sh" >&2
  exit 1
}
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  mapfile -t files < <(git ls-files -co --exclude-standard)
else
  mapfile -t files < <(find . -path ./.git -prune -o -path './build*' -prune -o -type f -print | sed 's|^\./||')
fi
scripts=()
for f in "${files[@]}"; do
  [ -f "$f" ] || continue
  case "$f" in
    *.sh) scripts+=("$f") ;;
    *) head -n 1 "$f" | grep -Eq '^#!(/usr/bin/env |/bin/)(ba)?sh' && scripts+=("$f") ;;
  esac
done
[ ${#scripts[@]} -gt 0 ] || {
  echo "no shell scripts found under $top" >&2
  exit 1
}
failures=0
for s in "${scripts[@]}"; do
  bash -n "$s" || failures=$((failures + 1))
done
shellcheck -x "${scripts[@]}" || failures=$((failures + 1))
echo "${#scripts[@]} shell scripts checked: ${scripts[*]}"
[ "$failures" -eq 0 ]
