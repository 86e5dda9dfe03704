#!/usr/bin/env bash
# Installs every Debian 12 package the build, the application and the tests need.
# Idempotent; run as root (or through sudo).
set -euo pipefail
if [ "$(id -u)" -ne 0 ]; then
  exec sudo -E bash "$0" "$@"
fi
export DEBIAN_FRONTEND=noninteractive
PKGS=(
  build-essential cmake ninja-build ccache pkg-config clang-format
  qt6-base-dev libqt6sql6-ibase qt6-translations-l10n
  firebird3.0-server-core firebird3.0-utils firebird-dev firebird3.0-server
  zlib1g-dev libxml2-dev libxml2-utils libxmlsec1-dev libxmlsec1-openssl xmlsec1 libssl-dev openssl libcurl4-openssl-dev curl
  libzint-dev zbar-tools poppler-utils fonts-dejavu-core fonts-liberation xvfb xauth tango-icon-theme
  softhsm2 libengine-pkcs11-openssl libp11-dev opensc
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  python3 python3-lxml python3-xmlsec python3-pytest
  dpkg-dev file lintian
)
missing=()
for p in "${PKGS[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  # The Firebird server package asks for a SYSDBA password: give it a random one
  # (never a known default). The test suite sets its own before it starts a server.
  fb_pass=$(head -c 12 /dev/urandom | od -An -tx1 | tr -d ' \n')
  echo "firebird3.0-server shared/firebird/sysdba_password/first_install password $fb_pass" | debconf-set-selections
  unset fb_pass
  apt-get update -q
  apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
