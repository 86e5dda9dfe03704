#!/usr/bin/env bash
# tst_pacote.sh BUILD_DIR
# Builds the Debian package, checks its contents and declared dependencies,
# unpacks it with dpkg-deb -x into a temporary root, runs both programs from
# there with a fresh XDG_DATA_HOME (the application folder, its database and
# schemas must appear there and nothing beside the programs), and runs
# lintian: errors fail the test, warnings are listed.
set -euo pipefail
BUILD=$(cd "$1" && pwd)
T=$(mktemp -d /tmp/tst_pacote.XXXXXX)
trap 'rm -rf "$T"' EXIT
falhas=0
falha() { echo "FALHA: $*" >&2; falhas=$((falhas + 1)); }

(cd "$BUILD" && cpack -G DEB -B "$T/pkg" >"$T/cpack.log" 2>&1) || { cat "$T/cpack.log" >&2; exit 1; }
DEB=$(ls "$T"/pkg/karvo-mdfe_*.deb)
echo "pacote: $(basename "$DEB") ($(du -h "$DEB" | cut -f1))"

depends=$(dpkg-deb -f "$DEB" Depends)
echo "Depends: $depends"
for d in firebird3.0-server-core libqt6sql6-ibase qt6-qpa-plugins libqt6widgets6 libfbclient2 libxmlsec1-openssl libcurl4; do
  grep -q "$d" <<<"$depends" || falha "dependência $d não declarada"
done

R=$T/raiz
dpkg-deb -x "$DEB" "$R"
for f in usr/bin/Karvo_MDFe usr/bin/karvo-mdfe usr/share/applications/karvo-mdfe.desktop \
  usr/share/icons/hicolor/scalable/apps/karvo-mdfe.svg usr/share/karvo-mdfe/schemas/MDFE/3.0/mdfe_v3.00.xsd \
  usr/share/karvo-mdfe/ibge/municipios.csv usr/share/doc/karvo-mdfe/copyright; do
  [ -e "$R/$f" ] || falha "$f ausente no pacote"
done
n=$(ls "$R"/usr/share/karvo-mdfe/schemas/MDFE/3.0/*.xsd | wc -l)
[ "$n" -ge 40 ] || falha "apenas $n schemas no pacote"
file "$R/usr/bin/karvo-mdfe" | grep -q "stripped" && ! file "$R/usr/bin/karvo-mdfe" | grep -q "not stripped" ||
  falha "karvo-mdfe não foi reduzido (strip)"

# A user's first start, from the desktop entry's command alone.
export XDG_DATA_HOME=$T/xdg HOME=$T/home QT_QPA_PLATFORM=offscreen
unset KARVO_HOME
mkdir -p "$HOME"
ls -A "$R/usr/bin" >"$T/bin-antes"
KARVO_SAIR_APOS_INICIO=1 timeout 300 "$R/usr/bin/Karvo_MDFe" >"$T/app.out" 2>"$T/app.err" || {
  cat "$T/app.err" >&2
  falha "Karvo_MDFe terminou com erro"
}
grep -q "janela principal exibida" "$T/app.err" || falha "a janela principal não apareceu"
P=$XDG_DATA_HOME/karvo-mdfe
for f in config.ini bd.fdb Log CERTIFICADOS DOCUMENTOS SCHEMAS/MDFE/3.0/mdfe_v3.00.xsd SCHEMAS/MDFE/3.0/enviMDFe_v3.00.xsd; do
  [ -e "$P/$f" ] || falha "$P/$f não foi criado no primeiro início"
done
ls -A "$R/usr/bin" | diff -q "$T/bin-antes" - >/dev/null || falha "o programa escreveu na pasta dos executáveis"

# The command line finds the same folder: backup and restore there.
CLI=$R/usr/bin/karvo-mdfe
"$CLI" banco backup -o "$T/copia.IBK" 2>"$T/backup.err" >"$T/backup.out" || { cat "$T/backup.err" >&2; falha "banco backup"; }
[ -s "$T/copia.IBK" ] || falha "a cópia de segurança não foi gravada"
"$CLI" banco restaurar "$T/copia.IBK" --sim 2>"$T/restaurar.err" >"$T/restaurar.out" ||
  { cat "$T/restaurar.err" >&2; falha "banco restaurar"; }
ls "$P"/bd.fdb.substituido-* >/dev/null 2>&1 || falha "o banco substituído não foi guardado"
"$CLI" --json listar --empresa 1 >"$T/listar.out" 2>&1 && falha "listar com empresa inexistente deveria falhar"
grep -q "Empresa 1" "$T/listar.out" || { cat "$T/listar.out" >&2; falha "listar não abriu o banco da pasta do usuário"; }

# Another user, command line first: the folder is made by "banco criar".
XDG_DATA_HOME=$T/xdg2 "$CLI" banco criar >"$T/criar.out" 2>&1 || { cat "$T/criar.out" >&2; falha "banco criar"; }
[ -f "$T/xdg2/karvo-mdfe/bd.fdb" ] || falha "banco criar não usou a pasta de dados do usuário"

if command -v lintian >/dev/null; then
  lintian --allow-root --tag-display-limit 0 "$DEB" >"$T/lintian.out" 2>&1 || true
  echo "lintian:"
  cat "$T/lintian.out"
  grep -q "^E: " "$T/lintian.out" && falha "lintian encontrou erros"
else
  falha "lintian não está instalado (scripts/deps.sh)"
fi

[ "$falhas" -eq 0 ] || exit 1
echo "pacote OK"
