#!/usr/bin/env bash
# Every C and C++ source of the tree is laid out as .clang-format says
# (clang-format --dry-run --Werror); the files that are not are listed.
#   tests/scripts/check_format.sh TOP
set -euo pipefail
top=${1:?usage: $0 TOP}
cd "$top"
command -v clang-format >/dev/null || {
  echo "clang-format is missing: run scripts/setup.sh" >&2
  exit 1
}
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  mapfile -t files < <(git ls-files -co --exclude-standard -- '*.c' '*.cc' '*.cpp' '*.h' '*.hpp')
else
  mapfile -t files < <(find . -path ./.git -prune -o -path './build*' -prune -o -type f \
    \( -name '*.c' -o -name '*.cc' -o -name '*.cpp' -o -name '*.h' -o -name '*.hpp' \) -print |
    sed 's|^\./||')
fi
present=()
for f in "${files[@]}"; do [ -f "$f" ] && present+=("$f"); done
files=("${present[@]}")
[ ${#files[@]} -gt 0 ] || {
  echo "no sources found under $top" >&2
  exit 1
}
# One clang-format run over all of them; its findings name the files.
mapfile -t unformatted < <(clang-format --dry-run "${files[@]}" 2>&1 |
  sed -n 's/^\(.*\):[0-9]*:[0-9]*: warning: .*-Wclang-format-violations.*/\1/p' | sort -u)
echo "${#files[@]} sources checked"
if [ ${#unformatted[@]} -gt 0 ]; then
  echo "not laid out as .clang-format says (clang-format -i FILE mends it):" >&2
  printf '  %s\n' "${unformatted[@]}" >&2
  exit 1
fi
