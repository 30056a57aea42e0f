#!/usr/bin/env bash
# Installs the library built in the build tree $1 into a temporary prefix, checks the installed
# tree (versioned SONAME, public headers only), and builds and runs the consumer host three ways:
# find_package, pkg-config, and add_subdirectory from a host configured Release.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=$(cd "$1" && pwd)
jobs=${OV_JOBS:-$(nproc)}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "consumer check: $*" >&2; exit 1; }

prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null
pcfile=$(find "$prefix" -name OvMatrixSolver.pc)
[ -n "$pcfile" ] || fail "no OvMatrixSolver.pc installed"
libdir=$(dirname "$(dirname "$pcfile")")
incdir=$prefix/include/OvMatrixSolver

# The shared object carries the major version in its SONAME.
readelf -d "$libdir/libOvMatrixSolver.so" | grep -q 'Library soname: \[libOvMatrixSolver\.so\.0\]' ||
  fail "libOvMatrixSolver.so has no SONAME libOvMatrixSolver.so.0"

# Only public headers are installed: each is a header of includes/public (or the generated
# version header), none is named like a private one, and each one's includes are installed too.
private_names=$(find "$root/includes/private" -name '*.h' -printf '%f\n' | sort -u)
while IFS= read -r h; do
  rel=${h#"$incdir"/}
  [ -f "$root/includes/public/$rel" ] || [ "$rel" = OvVersion.h ] || fail "installed $rel is no public header"
  ! grep -qxF "$(basename "$rel")" <<<"$private_names" || fail "installed $rel is named like a private header"
  for inc in $(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$h"); do
    [ -f "$(dirname "$h")/$inc" ] || [ -f "$incdir/$inc" ] || fail "installed $rel includes $inc, which is not installed"
  done
done < <(find "$prefix/include" -type f)
[ -f "$incdir/OvMatrixSolver.h" ] || fail "the umbrella header is not installed"

run() {
  local out
  out=$("$@") || { echo "$out"; fail "$1 failed"; }
  grep -q '^consumer: OvMatrixSolver [0-9]*\.[0-9]*\.[0-9]* status 1 ' <<<"$out" || { echo "$out"; fail "$1: unexpected output"; }
}

# 1. find_package against the installed prefix.
cmake -S "$here" -B "$work/find" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_PREFIX_PATH="$prefix" >/dev/null
cmake --build "$work/find" -j "$jobs" >/dev/null
run "$work/find/consumer"

# 2. pkg-config against the installed prefix.
export PKG_CONFIG_PATH=$libdir/pkgconfig
pkg-config --exists 'OvMatrixSolver >= 0.1' || fail "pkg-config does not find OvMatrixSolver >= 0.1"
# shellcheck disable=SC2046
g++ -std=c++17 -O2 "$here/consumer.cpp" -o "$work/pkgconfig-consumer" $(pkg-config --cflags --libs OvMatrixSolver)
run env LD_LIBRARY_PATH="$libdir" "$work/pkgconfig-consumer"

# 3. add_subdirectory from a Release host: its flags keep -DNDEBUG, and none of the library's
#    tests, benchmarks or examples is built.
cmake -S "$here" -B "$work/sub" -G Ninja -DCMAKE_BUILD_TYPE=Release -DOV_SOURCE_DIR="$root" >/dev/null
grep -q '^CMAKE_CXX_FLAGS_RELEASE:STRING=.*-DNDEBUG' "$work/sub/CMakeCache.txt" ||
  fail "the host's cached CMAKE_CXX_FLAGS_RELEASE lost -DNDEBUG"
extra=$(ninja -C "$work/sub" -t targets all | grep -E '(^|/)(test_[a-z]+|bench_[a-z_]+|ovexample)(: |$)' || true)
[ -z "$extra" ] || fail "the host builds the library's own programs: $extra"
cmake --build "$work/sub" -j "$jobs" >/dev/null
run "$work/sub/consumer"
echo "consumer check: find_package, pkg-config and add_subdirectory hosts passed"
