#!/usr/bin/env bash
# demo.sh DIR [simulator options...]
#
# Offline demonstration: makes a test PKI in DIR/pki, starts the simulator
# with its state in DIR/estado and writes DIR/servicos-simulador.ini, the
# services address file that points the application at it (homologation,
# every state). Runs until Ctrl-C or SIGTERM, then stops the simulator.
# Nothing it approves is valid anywhere.
set -euo pipefail
DIR=${1:?usage: demo.sh DIR [simulator options...]}
shift
HERE=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$DIR"
DIR=$(cd "$DIR" && pwd)

[ -f "$DIR/pki/ca.pem" ] || bash "$HERE/../test-pki/make-pki.sh" "$DIR/pki" >/dev/null

OUT="$DIR/simulador.saida"
: > "$OUT"
/usr/bin/python3 "$HERE/sefaz_sim.py" --state "$DIR/estado" --ca "$DIR/pki/ca.pem" \
  --cert "$DIR/pki/servidor.pem" --key "$DIR/pki/servidor.key" "$@" > "$OUT" &
SIM_PID=$!
trap 'kill -TERM "$SIM_PID" 2>/dev/null || true; wait "$SIM_PID" 2>/dev/null || true' EXIT
trap 'exit 0' INT TERM
for _ in $(seq 100); do
  [ "$(wc -l < "$OUT")" -ge 2 ] && break
  kill -0 "$SIM_PID" 2>/dev/null || { echo "the simulator did not start" >&2; exit 1; }
  sleep 0.1
done
PORT=$(sed -n 1p "$OUT")
CONTROL=$(sed -n 2p "$OUT" | cut -d' ' -f2)

INI="$DIR/servicos-simulador.ini"
{
  echo "; Services addresses for the local simulator (homologation only)."
  echo "; Its protocols are not valid anywhere."
  for uf in AC AL AM AP BA CE DF ES GO MA MG MS MT PA PB PE PI PR RJ RN RO RR RS SC SE SP TO; do
    printf '[MDFe_%s_H]\nUsar=SVRS-H\n\n' "$uf"
  done
  echo "[SVRS-H]"
  # key names as the application's services address resource spells them
  for svc in MDFeRecepcaoSinc MDFeStatusServico MDFeConsNaoEnc MDFeRecepcao MDFeRetRecepcao; do
    echo "${svc}_3.00=https://localhost:${PORT}/ws/${svc}/${svc}.asmx"
  done
  echo "MDFeConsultaProtocolo_3.00=https://localhost:${PORT}/ws/MDFeConsulta/MDFeConsulta.asmx"
  echo "RecepcaoEvento_3.00=https://localhost:${PORT}/ws/MDFeRecepcaoEvento/MDFeRecepcaoEvento.asmx"
} > "$INI"

cat <<EOF
Simulator running (PID $SIM_PID) - its protocols are not valid anywhere.
  services:          https://localhost:$PORT/ws/<Service>/<Service>.asmx
  control:           http://127.0.0.1:$CONTROL/  (see tools/sefaz-sim/README.md)
  services address:  $INI
  trusted CA:        $DIR/pki/ca.pem
  company cert:      $DIR/pki/empresa.p12  (CNPJ 11222333000181, password in $DIR/pki/senha.txt)
Ctrl-C stops it.
EOF
wait "$SIM_PID"
