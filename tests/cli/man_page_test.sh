#!/usr/bin/env bash
# The man pages describe every host option that --help lists.
# Usage: man_page_test.sh PROGRAM HOST_ROFF
set -uo pipefail
program=$1 roff=$2
# The option lines of the man page without roff's escapes: ".BR -h ", " --help".
described=$(grep -E '^\.(B|BI|BR) ' "$roff" | sed 's/\\//g')
missing=0
while read -r option; do
  if ! grep -qE -- "[ \"]${option}([ \"]|$)" <<<"$described"; then
    echo "the man page does not describe $option"
    missing=1
  fi
done < <("$program" --help | grep -oE '^  (-[a-zA-Z], )?--[a-z-]+' | grep -oE -- '--[a-z-]+')
exit $missing
