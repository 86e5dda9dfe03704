#!/usr/bin/env bash
# Configures and builds the project into build/ (or $KARVO_BUILD_DIR).
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${KARVO_BUILD_DIR:-build}
WERROR=OFF
[ "${CI:-}" = "true" ] && WERROR=ON
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=${CMAKE_BUILD_TYPE:-RelWithDebInfo} \
  -DKARVO_WERROR=${KARVO_WERROR:-$WERROR} "$@"
cmake --build "$BUILD_DIR" -j "$(nproc)"
