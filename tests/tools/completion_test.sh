#!/usr/bin/env bash
# The bash completion of the three tools, as bash asks it: the words offered
# for a line typed so far, options taken from the tool's --help.
#
# Usage: completion_test.sh COMPLETION_SCRIPT TOOL_DIR...
set -uo pipefail
script=$(realpath "$1")
shift
for dir in "$@"; do PATH=$(cd "$dir" && pwd):$PATH; done
export PATH
# shellcheck source=/dev/null
source "$script"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
mkdir pictures
touch quad.json quad.png

status=0
# expect "WORDS OFFERED" TOOL WORD... (the last word is the one being completed)
expect() {
  local want=$1
  shift
  COMP_WORDS=("$@")
  COMP_CWORD=$(($# - 1))
  COMPREPLY=()
  _period_diagrams "$1"
  local got
  got=$(printf '%s\n' "${COMPREPLY[@]}" | sort | tr '\n' ' ' | sed 's/ $//')
  if [ "$got" = "$want" ]; then
    echo "ok: $* -> $got"
  else
    echo "FAILED: $* -> '$got', expected '$want'"
    status=1
  fi
}

expect "--region" sweep-render --reg
expect "--save-view --scale --size --start --stats" sweep-render --s
expect "logistic quadratic" sweep-render --region ""
expect "logfine16 logfine8" sweep-render --preset logf
expect "mark stop" sweep-render --region logistic --overflow ""
expect "avx2 avx512" sweep-render --kernel avx
expect "quad.json" sweep-render --view q
expect "quad.json quad.png" sweep-render -o q
expect "pictures" sweep-render --all p
expect "quadwide quadzoom" sweep-render quad
expect "" sweep-render --region logistic --param ""
expect "mul" real48-calc m
expect "--batch" real48-calc --b
if command -v period-explorer >/dev/null; then
  expect "logfine16 logfine8 logwide logzoom" period-explorer log
  expect "quad.json quadwide quadzoom" period-explorer qu
  expect "pictures" period-explorer --save-dir p
  expect "--region" period-explorer --reg
fi
exit $status
