#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test of the project.
# Starts a Firebird server on 127.0.0.1 for the server suite and stops it at the end.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
bash scripts/build.sh

# Firebird server on loopback (see fbserver.sh for its port and password).
source scripts/fbserver.sh
fbserver_start
trap fbserver_stop EXIT

export KARVO_TEST_FB_HOST=127.0.0.1
export KARVO_TEST_FB_PORT=${FB_PORT}
export KARVO_TEST_FB_PASSWORD=${FB_PASS}
export KARVO_TEST_FB_DIR=${FB_DBDIR}

cd "${KARVO_BUILD_DIR:-build}"
ctest --output-on-failure --timeout 1200 -j "$(nproc)" "$@"
