#!/usr/bin/env bash
# prepare-home.sh HOME BUILD_DIR
# Lays out an application folder: config.ini on the embedded database, the
# official schemas, and the database itself (created and filled when absent).
set -euo pipefail
HOME_DIR=$1
BUILD_DIR=$2
ROOT=$(cd "$(dirname "$0")/.." && pwd)
mkdir -p "$HOME_DIR"/{Log,CERTIFICADOS,DOCUMENTOS,SCHEMAS/MDFE/3.0}
if [ ! -f "$HOME_DIR/config.ini" ]; then
  cat > "$HOME_DIR/config.ini" <<'INI'
[CONFIG]
FormPrincipalWidth=1024
FormPrincipalHeigth=768
FormWindowState=Maximizado

[BANCO]
SERVER=LOCAL
PORTA=3050
SERVER_PATH=
INI
fi
cp -r "$ROOT"/schemas/MDFe/3.00/. "$HOME_DIR/SCHEMAS/MDFE/3.0/"
if [ ! -f "$HOME_DIR/bd.fdb" ]; then
  "$BUILD_DIR/cli/karvo-mdfe" banco criar --home "$HOME_DIR"
fi
