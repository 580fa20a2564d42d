#!/usr/bin/env bash
# Our C++ sources follow .clang-format; this lists every file that does not.
#   format_check.sh SOURCE_DIR
set -u
src=${1:?usage: format_check.sh SOURCE_DIR}
cd "$src" || exit 1
bad=0
while IFS= read -r -d '' f; do
    clang-format --style=file --dry-run --Werror "$f" >/dev/null 2>&1 || { echo "not formatted: $f"; bad=1; }
done < <(find thc_installer plugin interface hoststub tools tests demo bench \
              \( -name '*.cpp' -o -name '*.h' \) -print0 2>/dev/null)
[ $bad = 0 ] && echo "ok: every C++ file follows .clang-format"
exit $bad
