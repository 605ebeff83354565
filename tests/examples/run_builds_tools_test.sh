#!/usr/bin/env bash
# After the README's first command, every tool the README names under build/
# is there: ./run PROGRAM builds them with the program. CMake is stood in for
# by a script that records what it is asked to build (and a sweep-render that
# draws nothing), so the test takes no build of its own.
#
# Usage: run_builds_tools_test.sh SOURCE_DIR
set -euo pipefail

source_dir=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

mkdir -p "$work/bin" "$work/build/tools/sweep-render"
cat >"$work/bin/cmake" <<'STUB'
#!/usr/bin/env bash
echo "$*" >>"$PD_CMAKE_CALLS"
STUB
printf '#!/bin/sh\nexit 0\n' >"$work/build/tools/sweep-render/sweep-render"
chmod +x "$work/bin/cmake" "$work/build/tools/sweep-render/sweep-render"
: >"$work/build/CMakeCache.txt"

env -u DISPLAY -u WAYLAND_DISPLAY PATH="$work/bin:$PATH" PD_CMAKE_CALLS="$work/calls" BUILD_DIR="$work/build" \
  bash "$source_dir/run" logwide >"$work/out" 2>&1 || { cat "$work/out"; echo "./run logwide failed"; exit 1; }

built=$(grep -- '--build' "$work/calls" | sed -n 's/.*--target //p')
[ -n "$built" ] || { echo "./run logwide asked CMake to build no targets: $(cat "$work/calls")"; exit 1; }
status=0
for path in $(grep -oE 'build/[A-Za-z0-9_/.-]+' "$source_dir/README.md" | sort -u); do
  tool=$(basename "$path")
  case " $built " in
    *" $tool "*) echo "built: $tool ($path)" ;;
    *) echo "the README names $path, but ./run logwide builds only: $built"; status=1 ;;
  esac
done
exit $status
