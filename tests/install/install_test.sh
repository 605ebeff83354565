#!/usr/bin/env bash
# The installed project, as a user or another project meets it:
#
#   install_test.sh tree       cmake --install into a scratch prefix: every file
#                              in its place, --version, the manual pages, the
#                              desktop entry and icon, the installed sweep-render
#   install_test.sh consumer   a project of its own built against the installed
#                              CMake package draws one view
#   install_test.sh package    cpack -G DEB: the tools' package and the -dev
#                              package of the libraries, their names, Depends,
#                              contents and lintian; the tools' unpacked into a
#                              scratch root draws the build's picture, and the
#                              consumer builds against the -dev one unpacked alone
#
# CTest sets PD_BUILD_DIR, PD_VERSION, PD_EXECUTABLES, PD_SWEEP_RENDER,
# PD_SAME_PICTURE, PD_CONSUMER_SOURCE, PD_GENERATOR, PD_CXX_COMPILER,
# PD_CXX_FLAGS and PD_WORK_DIR (the test's folder, removed when it passes).
set -euo pipefail

mode=$1
work=$PD_WORK_DIR/$mode
rm -rf "$work"
mkdir -p "$work"
failures=0

fail() { printf 'FAIL: %s\n' "$*" >&2; failures=$((failures + 1)); }
skip() { printf 'SKIPPED: %s\n' "$*"; exit 77; }
finish() {
  if [ $failures -ne 0 ]; then
    printf '%d failure(s); the files are in %s\n' $failures "$work" >&2
    exit 1
  fi
  rm -rf "$work"
}

install_into() {
  cmake --install "$PD_BUILD_DIR" --prefix "$1" >"$work/install.log" 2>&1 || { cat "$work/install.log" >&2; exit 1; }
}

# The picture the build's own sweep-render draws of logwide.
reference_png() {
  [ -f "$work/reference.png" ] || "$PD_SWEEP_RENDER" logwide -o "$work/reference.png"
  printf '%s' "$work/reference.png"
}

# The executables and manual pages of ROOT/PREFIX-relative folders.
check_tree() {
  local root=$1 name
  for name in $PD_EXECUTABLES; do
    [ -x "$root/bin/$name" ] || fail "bin/$name is not installed"
    [ -f "$root/share/man/man1/$name.1.gz" ] || fail "share/man/man1/$name.1.gz is not installed"
  done
  local files=(
    share/doc/period-diagrams/README.md
    share/doc/period-diagrams/LICENSE
    share/doc/period-diagrams/copyright
    share/doc/period-diagrams/changelog.gz
  )
  case " $PD_EXECUTABLES " in
    *" period-explorer "*) files+=(share/applications/period-explorer.desktop
                                   share/icons/hicolor/256x256/apps/period-explorer.png) ;;
  esac
  for name in sweep-render real48-calc period-explorer; do
    case " $PD_EXECUTABLES " in *" $name "*) files+=(share/bash-completion/completions/$name) ;; esac
  done
  local file
  for file in "${files[@]}"; do
    [ -s "$root/$file" ] || fail "$file is not installed"
  done
}

# The libraries, their headers and their CMake package under ROOT.
check_development_files() {
  local root=$1 file
  for file in include/period-diagrams/real48/real48.h include/period-diagrams/views/view_renderer.h \
              lib/libpd_real48.a lib/libpd_view_renderer.a lib/cmake/PeriodDiagrams/PeriodDiagramsConfig.cmake \
              lib/cmake/PeriodDiagrams/PeriodDiagramsConfigVersion.cmake; do
    [ -s "$root/$file" ] || fail "$file is not installed"
  done
}

# The manual page of NAME at ROOT: section 1, named NAME, and naming every
# option that NAME --help lists.
check_manual_page() {
  local root=$1 name=$2 page text
  page="$root/share/man/man1/$name.1.gz"
  [ -f "$page" ] || return 0
  text=$(MANWIDTH=200 man -l "$page" 2>/dev/null) || { fail "man -l $page fails"; return; }
  local upper
  upper=$(printf '%s' "$name" | tr '[:lower:]' '[:upper:]')
  grep -q "^$upper(1)" <<<"$text" || fail "$name.1.gz is not the page of $name in section 1"
  grep -q "^ *$name - " <<<"$text" || fail "$name.1.gz has no NAME line for $name"
  if [ -x "$root/bin/$name" ] && "$root/bin/$name" --help >"$work/$name.help" 2>/dev/null; then
    local option
    for option in $(grep -oE -- '--[a-z][a-z0-9-]*' "$work/$name.help" | sort -u); do
      grep -qF -- "$option" <<<"$text" || fail "$name.1.gz does not mention $option of $name --help"
    done
  fi
}

run_tree() {
  local root=$work/root name
  install_into "$root"
  check_tree "$root"
  for name in $PD_EXECUTABLES; do
    check_manual_page "$root" "$name"
  done
  # One version for every tool; the six programs take no options.
  for name in sweep-render real48-calc period-explorer; do
    case " $PD_EXECUTABLES " in *" $name "*) ;; *) continue ;; esac
    local answer
    answer=$("$root/bin/$name" --version 2>&1) || fail "$name --version ends with $?"
    [ "$answer" = "$name $PD_VERSION" ] || fail "$name --version answers '$answer', not '$name $PD_VERSION'"
  done
  case " $PD_EXECUTABLES " in
    *" period-explorer "*)
      local entry=$root/share/applications/period-explorer.desktop
      if command -v desktop-file-validate >/dev/null; then
        desktop-file-validate "$entry" || fail "desktop-file-validate refuses the desktop entry"
      fi
      grep -qx 'Exec=period-explorer' "$entry" || fail "the desktop entry does not start period-explorer"
      grep -qx 'Icon=period-explorer' "$entry" || fail "the desktop entry does not name the installed icon"
      # The PNG's IHDR: width and height, four bytes each, big-endian.
      local size
      size=$(od -An -tx1 -j16 -N8 "$root/share/icons/hicolor/256x256/apps/period-explorer.png" | tr -d ' \n')
      [ "$size" = 0000010000000100 ] || fail "the icon is not 256 x 256 (IHDR $size)"
      ;;
  esac
  "$root/bin/sweep-render" logwide -o "$work/installed.png" || fail "the installed sweep-render fails"
  cmp -s "$work/installed.png" "$(reference_png)" || fail "the installed sweep-render draws logwide otherwise"
  finish
}

run_consumer() {
  local root=$work/root
  install_into "$root"
  check_development_files "$root"
  build_consumer "$root"
  finish
}

# The consumer project configured against the CMake package under ROOT,
# built, and its view compared with sweep-render's.
build_consumer() {
  local root=$1
  local flags=()
  [ -z "$PD_CXX_FLAGS" ] || flags=("-DCMAKE_CXX_FLAGS=$PD_CXX_FLAGS" "-DCMAKE_EXE_LINKER_FLAGS=$PD_CXX_FLAGS")
  if ! cmake -S "$PD_CONSUMER_SOURCE" -B "$work/consumer" -G "$PD_GENERATOR" -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_CXX_COMPILER="$PD_CXX_COMPILER" -DCMAKE_PREFIX_PATH="$root" "${flags[@]}" >"$work/consumer.log" 2>&1 \
     || ! cmake --build "$work/consumer" >>"$work/consumer.log" 2>&1; then
    cat "$work/consumer.log" >&2
    fail "the consumer project does not build against the package in $root"
    return
  fi
  # The consumer finds the installed headers, not the source tree's.
  grep -q "$root/include/period-diagrams" "$work/consumer.log" "$work/consumer/CMakeCache.txt" \
    "$work"/consumer/CMakeFiles/*.dir/flags.make "$work"/consumer/build.ninja 2>/dev/null \
    || fail "the consumer is not compiled against $root/include/period-diagrams"
  local region=(3.4 4 0 1 320x200 12)
  "$work/consumer/draw-view" "${region[@]}" "$work/consumer.pgm" || fail "draw-view ends with $?"
  "$PD_SWEEP_RENDER" --region logistic --param "${region[0]}:${region[1]}" --start "${region[2]}:${region[3]}" \
    --size "${region[4]}" --iterations "${region[5]}" -o "$work/sweep-render.png"
  "$PD_SAME_PICTURE" "$work/consumer.pgm" "$work/sweep-render.png" \
    || fail "the consumer's view differs from sweep-render's"
  # The shortest consumer writes sweep-render's PNG of its region.
  "$work/consumer/render-png" "$work/render-png.png" || fail "render-png ends with $?"
  "$PD_SWEEP_RENDER" --region logistic --param 3.4:4 --start 0:1 --size 640x480 -o "$work/region.png"
  cmp -s "$work/render-png.png" "$work/region.png" || fail "render-png's picture differs from sweep-render's"
  # The installed Python module, by Debian's Python, renders the same region.
  local python_dir=$root/lib/python3/dist-packages
  if [ -d "$python_dir/period_diagrams" ]; then
    PYTHONPATH=$python_dir /usr/bin/python3 -c '
import sys, period_diagrams as pd
k = pd.render(pd.View(map="logistic", param=("3.4", "4"), start=("0", "1"), size=(640, 480)))
sys.exit(0 if k.shape == (480, 640) and k.max() == 7 else 1)' || fail "the installed Python module does not render"
  fi
}

run_package() {
  command -v dpkg-deb >/dev/null || skip "no dpkg-deb"
  command -v lintian >/dev/null || skip "no lintian (apt-get install lintian)"
  (cd "$work" && cpack --config "$PD_BUILD_DIR/CPackConfig.cmake" -G DEB -B "$work/package" >"$work/cpack.log" 2>&1) \
    || { cat "$work/cpack.log" >&2; fail "cpack -G DEB fails"; finish; }
  local deb=$work/package/period-diagrams_${PD_VERSION}_amd64.deb
  local dev=$work/package/period-diagrams-dev_${PD_VERSION}_amd64.deb
  [ -f "$deb" ] || { fail "no $(basename "$deb") (made: $(ls "$work/package"))"; finish; }
  [ -f "$dev" ] || { fail "no $(basename "$dev") (made: $(ls "$work/package"))"; finish; }

  # Depends holds the package of every library the binaries link, and of
  # SDL, which the programs open when their window opens.
  local depends root=$work/root
  depends=$(dpkg-deb -f "$deb" Depends)
  local depended
  depended=$(tr ',|' '\n\n' <<<"$depends" | awk '{ print $1 }')
  dpkg-deb -x "$deb" "$root"
  local libraries=(libSDL2-2.0.so.0) binary library
  for binary in "$root"/usr/bin/*; do
    while read -r library; do libraries+=("$library"); done \
      < <(objdump -p "$binary" | awk '$1 == "NEEDED" { print $2 }')
  done
  for library in $(printf '%s\n' "${libraries[@]}" | sort -u); do
    local path owner
    # awk reads to the end: a pipe closed early would end this script (pipefail).
    path=$(ldconfig -p | awk -v l="$library" '$1 == l && /x86-64/ && !found { print $NF; found = 1 }')
    [ -n "$path" ] || { fail "$library is not on this machine"; continue; }
    owner=$(dpkg -S "$(readlink -f "$path")" 2>/dev/null | awk -F: 'NR == 1 { print $1 }') || true
    [ -n "$owner" ] || owner=$(dpkg -S "$path" 2>/dev/null | awk -F: 'NR == 1 { print $1 }') || true
    [ -n "$owner" ] || { fail "no package owns $path"; continue; }
    grep -qxF "$owner" <<<"$depended" || fail "Depends lacks $owner (for $library): $depends"
  done

  check_tree "$root/usr"
  [ ! -e "$root/usr/include" ] && [ -z "$(find "$root/usr" -name '*.a' -o -name '*.cmake')" ] \
    || fail "the tools' package holds development files: $(find "$root/usr/include" "$root/usr/lib" 2>/dev/null | head -3)"
  local package
  for package in "$deb" "$dev"; do
    lintian --fail-on error --suppress-tags-from-file /dev/null "$package" >"$work/lintian.log" 2>&1 \
      || { cat "$work/lintian.log" >&2; fail "lintian reports errors in $(basename "$package")"; }
  done

  # The -dev package alone: the libraries, headers and CMake package, and
  # the development packages of what that package looks for.
  local dev_root=$work/dev-root dev_depends
  dpkg-deb -x "$dev" "$dev_root"
  check_development_files "$dev_root/usr"
  [ -z "$(find "$dev_root/usr" -path '*/bin/*')" ] || fail "the -dev package holds executables"
  [ -s "$dev_root/usr/share/doc/period-diagrams-dev/copyright" ] || fail "the -dev package has no copyright file"
  dev_depends=$(dpkg-deb -f "$dev" Depends)
  for package in libtbb-dev nlohmann-json3-dev; do
    grep -qw -- "$package" <<<"$dev_depends" || fail "the -dev package's Depends lacks $package: $dev_depends"
  done
  build_consumer "$dev_root/usr"
  "$root/usr/bin/sweep-render" logwide -o "$work/unpacked.png" || fail "the unpacked sweep-render fails"
  cmp -s "$work/unpacked.png" "$(reference_png)" || fail "the unpacked sweep-render draws logwide otherwise"
  # The Python module, in a package of its own beside the tools.
  if [ -d "$PD_BUILD_DIR/python/package" ]; then
    local python=$work/package/python3-period-diagrams_${PD_VERSION}_amd64.deb python_root=$work/python-root
    [ -f "$python" ] || { fail "no $(basename "$python") (made: $(ls "$work/package"))"; finish; }
    lintian --fail-on error --suppress-tags-from-file /dev/null "$python" >"$work/lintian.log" 2>&1 \
      || { cat "$work/lintian.log" >&2; fail "lintian reports errors in $(basename "$python")"; }
    grep -qw python3-numpy <<<"$(dpkg-deb -f "$python" Depends)" || fail "python3-period-diagrams does not depend on NumPy"
    [ -z "$(find "$root/usr" -name '*.py')" ] || fail "the tools' package holds the Python module"
    dpkg-deb -x "$python" "$python_root"
    PYTHONPATH=$python_root/usr/lib/python3/dist-packages /usr/bin/python3 -c 'import period_diagrams as pd; pd.View(preset="logwide")' \
      || fail "the packaged Python module does not import"
  fi
  finish
}

case $mode in
  tree) run_tree ;;
  consumer) run_consumer ;;
  package) run_package ;;
  *) echo "install_test.sh: unknown mode $mode" >&2; exit 2 ;;
esac
