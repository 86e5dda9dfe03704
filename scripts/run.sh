#!/usr/bin/env bash
# Installs what is missing, builds, prepares the application folder on the
# embedded database (created and filled on first start) and starts the application.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
bash scripts/build.sh
BUILD_DIR=${KARVO_BUILD_DIR:-build}
export KARVO_HOME=${KARVO_HOME:-$PWD/karvo-home}
bash scripts/prepare-home.sh "$KARVO_HOME" "$BUILD_DIR"
exec "$BUILD_DIR/app/Karvo_MDFe" "$@"
