#!/usr/bin/env bash
# Sets up a Debian 12 machine for Vestrim and builds it. Idempotent.
#
#   ./setup.sh          install what is missing, build build/vestrim
#   ./setup.sh --test   the same, then build and run every test twice: once
#                       with g++, once with clang under AddressSanitizer and
#                       UndefinedBehaviorSanitizer (build-asan/); then build
#                       the fuzz targets (build-fuzz/) and run each briefly
set -euo pipefail
cd "$(dirname "$0")"

mode=build
case "${1:-}" in
  "") ;;
  --test) mode=test ;;
  *) echo "usage: ./setup.sh [--test]" >&2; exit 2 ;;
esac

packages=(cmake ninja-build g++ clang-14 libclang-rt-14-dev libgtest-dev libfmt-dev libicu-dev
          pkg-config fonts-droid-fallback qpdf poppler-utils python3 python3-olefile
          nlohmann-json3-dev libglib2.0-dev time libwebkit2gtk-4.1-dev webkit2gtk-driver
          xvfb xauth dbus xdotool xclip x11-utils at-spi2-core python3-gi gir1.2-atspi-2.0)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
# npm may come with a Node.js that is not Debian's; take Debian's only when
# there is none.
command -v npm >/dev/null 2>&1 || missing+=(nodejs npm)
if ((${#missing[@]})); then
  echo "setup: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

dejavu=.deps/node_modules/dejavu-fonts-ttf/ttf/DejaVuSans.ttf
if [ ! -f "$dejavu" ]; then
  echo "setup: installing dejavu-fonts-ttf@2.37.3 from npm"
  mkdir -p .deps
  npm install --prefix .deps --no-audit --no-fund --loglevel=error dejavu-fonts-ttf@2.37.3 >/dev/null
fi

jobs=$(nproc)
werror=OFF
[ "${CI:-}" = true ] && werror=ON

configure() {  # dir, extra cmake arguments...
  local dir=$1; shift
  [ -f "$dir/build.ninja" ] || cmake -S . -B "$dir" -G Ninja -DVESTRIM_WERROR=$werror "$@" >/dev/null
}

configure build -DCMAKE_CXX_COMPILER=g++
cmake --build build -j "$jobs"

if [ "$mode" = test ]; then
  configure build-asan -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 -DCMAKE_BUILD_TYPE=Debug -DVESTRIM_SANITIZE=ON
  cmake --build build-asan -j "$jobs"
  echo "== tests (g++) =="
  ctest --test-dir build --output-on-failure -j "$jobs"
  echo "== tests (clang, address and undefined-behaviour sanitizers) =="
  ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
    ctest --test-dir build-asan --output-on-failure -j "$jobs"
  # libFuzzer also times the replay of each target's seeds, the slowest of
  # which take about half a second under the sanitizers: waiting up to 5 s
  # on one input keeps a busy machine from stalling this short run. A
  # timed-out input still fails only when it is slow on its own.
  echo "== fuzz targets, 10 s each =="
  fuzz/campaign.sh -t 5 10
fi
