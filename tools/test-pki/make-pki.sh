#!/usr/bin/env bash
# make-pki.sh OUTDIR [--token]
#
# Generates a throw-away test PKI for the test suites and the local simulator:
#   ca.pem / ca.key            test root CA ("AC KARVO TESTE RAIZ")
#   empresa.{pem,key,p12}      A1 company certificate, CN=NAME:CNPJ, CNPJ also in otherName 2.16.76.1.3.3
#   empresa-legacy.p12         the same key and certificate in legacy RC2-40/3DES encryption (old .pfx files)
#   outra.{pem,key,p12}        A1 certificate of another company
#   pessoa.{pem,key,p12}       A1 certificate of a person, CPF in otherName 2.16.76.1.3.1
#   expirado.{pem,key,p12}     company certificate whose validity ended in 2021
#   servidor.{pem,key}         TLS server certificate for localhost / 127.0.0.1
#   senha.txt                  the password of every .p12 above (random, this run only)
#   dados.env                  CNPJs, CPF and serial numbers (shell-sourceable)
# With --token also a SoftHSM2 token holding the company key and certificate (A3):
#   token/softhsm2.conf        point SOFTHSM2_CONF here
#   pin.txt                    the user PIN (random); label KARVOA3, object label "empresa", id 01
# Nothing here is valid anywhere outside the tests.
set -euo pipefail
OUT=${1:?usage: make-pki.sh OUTDIR [--token]}
WITH_TOKEN=${2:-}
mkdir -p "$OUT"
OUT=$(cd "$OUT" && pwd)
cd "$OUT"

EMPRESA_CNPJ=11222333000181
EMPRESA_NOME="EMPRESA TESTE TRANSPORTES LTDA"
OUTRA_CNPJ=11444777000161
OUTRA_NOME="OUTRA TRANSPORTADORA LTDA"
PESSOA_CPF=12345678909
PESSOA_NOME="JOSE DA SILVA TESTE"

openssl rand -hex 12 > senha.txt
PASS=$(cat senha.txt)

mkdir -p ca-db
: > ca-db/index.txt
echo "4$(openssl rand -hex 7)1" > ca-db/serial
cat > ca.cnf <<CNF
[ ca ]
default_ca = karvo_ca
[ karvo_ca ]
dir = $OUT/ca-db
database = \$dir/index.txt
serial = \$dir/serial
new_certs_dir = \$dir
certificate = $OUT/ca.pem
private_key = $OUT/ca.key
default_md = sha256
policy = policy_any
unique_subject = no
copy_extensions = none
[ policy_any ]
countryName = optional
stateOrProvinceName = optional
localityName = optional
organizationName = optional
organizationalUnitName = optional
commonName = supplied
[ req ]
distinguished_name = dn
[ dn ]
[ ext_ca ]
basicConstraints = critical,CA:true
keyUsage = critical,keyCertSign,cRLSign
subjectKeyIdentifier = hash
[ ext_pj ]
basicConstraints = CA:false
keyUsage = critical,digitalSignature,nonRepudiation,keyEncipherment
extendedKeyUsage = clientAuth,emailProtection
subjectAltName = @alt_pj
[ alt_pj ]
otherName.0 = 2.16.76.1.3.4;PRINTABLESTRING:010119701234567890900000000000000000000000000000000
otherName.1 = 2.16.76.1.3.2;PRINTABLESTRING:RESPONSAVEL TESTE
otherName.2 = 2.16.76.1.3.3;PRINTABLESTRING:\${ENV::KARVO_CNPJ}
otherName.3 = 2.16.76.1.3.7;PRINTABLESTRING:000000000000
[ ext_pf ]
basicConstraints = CA:false
keyUsage = critical,digitalSignature,nonRepudiation,keyEncipherment
extendedKeyUsage = clientAuth,emailProtection
subjectAltName = @alt_pf
[ alt_pf ]
otherName.0 = 2.16.76.1.3.1;OCTETSTRING:01011970${PESSOA_CPF}000000000000000000000000000000000
otherName.1 = 2.16.76.1.3.6;PRINTABLESTRING:000000000000
otherName.2 = 2.16.76.1.3.5;PRINTABLESTRING:0000000000000000000
[ ext_srv ]
basicConstraints = CA:false
keyUsage = critical,digitalSignature,keyEncipherment
extendedKeyUsage = serverAuth
subjectAltName = DNS:localhost,IP:127.0.0.1
CNF

export KARVO_CNPJ=$EMPRESA_CNPJ
# The authority and the certificates issued without dates of their own are
# valid from 2018 and 2020, so documents of the examples (dated 2024) verify
# as signed while the certificate was valid; they end 10 and 2 years from now.
FIM_AC=$(date -u -d '+3650 days' +%Y%m%d%H%M%SZ)
FIM_A1=$(date -u -d '+730 days' +%Y%m%d%H%M%SZ)
openssl req -new -newkey rsa:2048 -nodes -config ca.cnf \
  -subj "/C=BR/O=ICP-Brasil/OU=Testes Karvo/CN=AC KARVO TESTE RAIZ" -keyout ca.key -out ca.csr 2>/dev/null
openssl ca -batch -selfsign -config ca.cnf -keyfile ca.key -extensions ext_ca -startdate 20180101000000Z \
  -enddate "$FIM_AC" -in ca.csr -out ca.pem -notext 2>>ca-db/log || { cat ca-db/log >&2; exit 1; }
rm -f ca.csr

# issue NAME SUBJECT EXT [STARTDATE ENDDATE]
issue() {
  local name=$1 subj=$2 ext=$3
  openssl req -new -newkey rsa:2048 -nodes -config ca.cnf -subj "$subj" -keyout "$name.key" -out "$name.csr" 2>/dev/null
  if [ $# -ge 5 ]; then
    openssl ca -batch -config ca.cnf -extensions "$ext" -startdate "$4" -enddate "$5" \
      -in "$name.csr" -out "$name.pem" -notext 2>>ca-db/log || { cat ca-db/log >&2; exit 1; }
  else
    openssl ca -batch -config ca.cnf -extensions "$ext" -startdate 20200101000000Z -enddate "$FIM_A1" \
      -in "$name.csr" -out "$name.pem" -notext 2>>ca-db/log || { cat ca-db/log >&2; exit 1; }
  fi
  rm -f "$name.csr"
  chmod 600 "$name.key"
}
p12() {
  openssl pkcs12 -export -in "$1.pem" -inkey "$1.key" -certfile ca.pem -name "$2" -passout "pass:$PASS" -out "$1.p12"
}

PJ_SUBJ="/C=BR/O=ICP-Brasil/ST=SP/L=SAO PAULO/OU=Secretaria da Receita Federal do Brasil - RFB/OU=AC KARVO TESTE/OU=Certificado PJ A1"
issue empresa "$PJ_SUBJ/CN=$EMPRESA_NOME:$EMPRESA_CNPJ" ext_pj
p12 empresa "$EMPRESA_NOME"
openssl pkcs12 -export -legacy -in empresa.pem -inkey empresa.key -certfile ca.pem -name "$EMPRESA_NOME" \
  -passout "pass:$PASS" -out empresa-legacy.p12

export KARVO_CNPJ=$OUTRA_CNPJ
issue outra "$PJ_SUBJ/CN=$OUTRA_NOME:$OUTRA_CNPJ" ext_pj
p12 outra "$OUTRA_NOME"

export KARVO_CNPJ=$EMPRESA_CNPJ
issue expirado "$PJ_SUBJ/CN=$EMPRESA_NOME:$EMPRESA_CNPJ" ext_pj 20190101000000Z 20210101000000Z
p12 expirado "$EMPRESA_NOME (expirado)"

issue pessoa "/C=BR/O=ICP-Brasil/ST=SP/L=SAO PAULO/OU=AC KARVO TESTE/OU=Certificado PF A1/CN=$PESSOA_NOME:$PESSOA_CPF" ext_pf
p12 pessoa "$PESSOA_NOME"

issue servidor "/C=BR/O=Testes Karvo/CN=localhost" ext_srv

serial() { openssl x509 -in "$1" -noout -serial | cut -d= -f2; }
cat > dados.env <<ENV
EMPRESA_CNPJ=$EMPRESA_CNPJ
EMPRESA_NOME="$EMPRESA_NOME"
EMPRESA_SERIE=$(serial empresa.pem)
OUTRA_CNPJ=$OUTRA_CNPJ
OUTRA_SERIE=$(serial outra.pem)
PESSOA_CPF=$PESSOA_CPF
PESSOA_SERIE=$(serial pessoa.pem)
EXPIRADO_SERIE=$(serial expirado.pem)
ENV

if [ "$WITH_TOKEN" = "--token" ]; then
  mkdir -p token/tokens
  printf 'directories.tokendir = %s/token/tokens\nobjectstore.backend = file\nlog.level = ERROR\n' "$OUT" > token/softhsm2.conf
  export SOFTHSM2_CONF=$OUT/token/softhsm2.conf
  openssl rand -hex 4 > pin.txt
  PIN=$(cat pin.txt)
  SOPIN=$(openssl rand -hex 8)
  MODULE=/usr/lib/x86_64-linux-gnu/softhsm/libsofthsm2.so
  softhsm2-util --init-token --free --label KARVOA3 --so-pin "$SOPIN" --pin "$PIN" >/dev/null
  openssl pkcs8 -topk8 -nocrypt -in empresa.key -out empresa.pk8
  softhsm2-util --import empresa.pk8 --token KARVOA3 --label empresa --id 01 --pin "$PIN" >/dev/null
  rm -f empresa.pk8
  openssl x509 -in empresa.pem -outform DER -out empresa.der
  pkcs11-tool --module "$MODULE" --token-label KARVOA3 --login --pin "$PIN" \
    --write-object empresa.der --type cert --id 01 --label empresa >/dev/null
  rm -f empresa.der
fi
