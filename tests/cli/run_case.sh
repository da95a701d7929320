#!/usr/bin/env bash
# One case of the command-line table (cases.txt): runs its command (demo, palview, sprite,
# catcher and realtime, the real-time probe, are the built programs) in an empty directory and checks its exit status, the first line of
# its standard output and of its standard error, and the files it leaves there.
#   output columns: the first line begins with this text; "(none)" for no output at all,
#                   "*" for anything
#   files column:   glob patterns, each matching a file left, every file matched by one;
#                   "(none)" when no file may be left
# Usage: run_case.sh TABLE NAME DEMO PALVIEW SPRITE CATCHER REALTIME DIR
set -uo pipefail
table=$1 name=$2 demo_exe=$3 palview_exe=$4 sprite_exe=$5 catcher_exe=$6 realtime_exe=$7 dir=$8

trim() {
  local text=$1
  text=${text#"${text%%[![:space:]]*}"}
  printf '%s' "${text%"${text##*[![:space:]]}"}"
}
line=$(grep -m 1 -E "^$name *\|" "$table") || { echo "no case $name in $table"; exit 1; }
IFS='|' read -r _ want_status want_stdout want_stderr want_files command <<<"$line"
want_status=$(trim "$want_status")
want_stdout=$(trim "$want_stdout")
want_stderr=$(trim "$want_stderr")
want_files=$(trim "$want_files")
command=$(trim "$command")
want_stdout=${want_stdout//@PROJECT_VERSION@/$LUMARC_VERSION}

demo() { "$demo_exe" "$@"; }
palview() { "$palview_exe" "$@"; }
sprite() { "$sprite_exe" "$@"; }
catcher() { "$catcher_exe" "$@"; }
realtime() { "$realtime_exe" "$@"; }

rm -rf "$dir" "$dir.stdout" "$dir.stderr"
mkdir -p "$dir"
cd "$dir" || exit 1
eval "$command" >"$dir.stdout" 2>"$dir.stderr" </dev/null
status=$?

failed=0
fail() {
  echo "FAIL: $*"
  failed=1
}

[ "$status" -eq "$want_status" ] || fail "exit status $status, expected $want_status"

check_first_line() {
  local what=$1 file=$2 want=$3
  [ "$want" = "*" ] && return
  if [ "$want" = "(none)" ]; then
    [ ! -s "$file" ] || fail "$what is not empty"
    return
  fi
  local first
  first=$(head -n 1 "$file")
  [[ "$first" == "$want"* ]] || fail "$what begins '$first', expected '$want'"
}
check_first_line "standard output" "$dir.stdout" "$want_stdout"
check_first_line "standard error" "$dir.stderr" "$want_stderr"

shopt -s nullglob
mapfile -t left < <(find . -type f -printf '%P\n' | sort)
patterns=()
[ "$want_files" = "(none)" ] || read -r -a patterns <<<"$want_files"
for pattern in "${patterns[@]}"; do
  matched=( $pattern )
  [ ${#matched[@]} -gt 0 ] || fail "no file matches $pattern"
done
for file in "${left[@]}"; do
  ok=0
  for pattern in "${patterns[@]}"; do
    # shellcheck disable=SC2053
    [[ "$file" == $pattern ]] && ok=1
  done
  [ $ok -eq 1 ] || fail "unexpected file $file"
done

if [ $failed -ne 0 ]; then
  echo "--- command: $command"
  echo "--- standard error:"
  head -n 5 "$dir.stderr"
fi
exit $failed
