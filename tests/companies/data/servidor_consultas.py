#!/usr/bin/env python3
"""Local stand-in for the public CNPJ, CEP and IBGE services, for the tests.

Listens on 127.0.0.1 (a free port, printed on the first line of standard
output) and answers with the recorded bodies of respostas/, byte for byte.
Each service answers in the case chosen through the control route:

    POST /controle?servico=brasilapi&caso=limite
    POST /controle/limpar                      (every service back to "sucesso", log emptied)
    GET  /registro                             (the requests received, one per line)

Services and their paths:
    /brasilapi/<cnpj>            BrasilAPI
    /cnpjws/<cnpj>               CNPJ.ws
    /receitaws/<cnpj>            ReceitaWS
    /viacep/<cep>/json/          ViaCEP
    /cepaberto/cep?cep=<cep>     CEP Aberto (Authorization: Token token="CHAVE-TESTE")
    /ibge/api/v1/localidades/estados/    and    /ibge/api/v1/localidades/municipios

Cases: sucesso, nao-encontrado, limite (429), malformado, lento (answers
after 3 s), invalido (400), fechado (drops the connection without answering).
"""
import csv
import json
import os
import sys
import threading
import time
import urllib.parse
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

PASTA = os.path.join(os.path.dirname(os.path.abspath(__file__)), "respostas")
DB = sys.argv[1] if len(sys.argv) > 1 else None

ESTADO = {"casos": {}, "registro": []}
TRAVA = threading.Lock()

JSON = "application/json; charset=utf-8"
TEXTO = "text/plain; charset=utf-8"
HTML = "text/html; charset=utf-8"

# (status, content type, file) of each case of each service.
RESPOSTAS = {
    "brasilapi": {
        "sucesso": (200, JSON, "brasilapi-cnpj-success.json"),
        "nao-encontrado": (404, JSON, "brasilapi-cnpj-not-found.json"),
        "limite": (429, TEXTO, "brasilapi-cnpj-429.txt"),
        "invalido": (400, JSON, "brasilapi-cnpj-invalid-check-digit.json"),
    },
    "cnpjws": {
        "sucesso": (200, "application/json", "cnpjws-cnpj-success.json"),
        "nao-encontrado": (404, "application/json", "cnpjws-cnpj-not-found.json"),
        "limite": (429, "application/json", "cnpjws-cnpj-429.json"),
        "invalido": (400, "application/json", "cnpjws-cnpj-invalid.json"),
    },
    "receitaws": {
        "sucesso": (200, "application/json", "receitaws-cnpj-success.json"),
        "nao-encontrado": (404, "application/json", "receitaws-cnpj-not-in-cache.json"),
        "limite": (429, "application/json", "receitaws-cnpj-429.json"),
        "invalido": (400, "application/json", "receitaws-cnpj-invalid.json"),
    },
    "viacep": {
        "sucesso": (200, JSON, "viacep-cep-success.json"),
        "nao-encontrado": (200, JSON, "viacep-cep-not-found.json"),
        "invalido": (400, HTML, "viacep-cep-bad-request.html"),
    },
    "cepaberto": {
        "sucesso": (200, "application/json", "cepaberto-cep-success.json"),
        "nao-encontrado": (200, "application/json", "cepaberto-cep-not-found.json"),
    },
}


def ler(nome):
    with open(os.path.join(PASTA, nome), "rb") as f:
        return f.read()


def estados():
    lista = []
    with open(os.path.join(DB, "estados.csv"), encoding="utf-8-sig") as f:
        for l in csv.DictReader(f):
            lista.append({"id": int(l["codigo_uf"]), "sigla": l["uf"], "nome": l["nome"],
                          "regiao": {"id": 0, "sigla": l["regiao"][:2].upper(), "nome": l["regiao"]}})
    return lista


def municipios():
    ufs = {e["id"]: e for e in estados()}
    lista = []
    with open(os.path.join(DB, "municipios.csv"), encoding="utf-8-sig") as f:
        for l in csv.DictReader(f):
            uf = ufs[int(l["codigo_uf"])]
            lista.append({"id": int(l["codigo_ibge"]), "nome": l["nome"],
                          "microrregiao": {"id": 0, "nome": "", "mesorregiao": {"id": 0, "nome": "", "UF": uf}}})
    # A municipality without a micro-region, as the service lists the newest ones.
    lista.append(json.loads(ler("ibge-municipios-item-sem-microrregiao.json")))
    return lista


class Servidor(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def responder(self, status, tipo, corpo):
        self.send_response(status)
        self.send_header("Content-Type", tipo)
        self.send_header("Content-Length", str(len(corpo)))
        self.end_headers()
        try:
            self.wfile.write(corpo)
        except (BrokenPipeError, ConnectionResetError):
            pass  # the client gave up waiting (the "lento" case)

    def do_POST(self):
        url = urllib.parse.urlparse(self.path)
        if url.path == "/controle/limpar":
            with TRAVA:
                ESTADO["casos"].clear()
                ESTADO["registro"].clear()
        elif url.path == "/controle":
            q = urllib.parse.parse_qs(url.query)
            with TRAVA:
                ESTADO["casos"][q["servico"][0]] = q["caso"][0]
        else:
            return self.responder(404, TEXTO, b"rota desconhecida")
        self.responder(200, TEXTO, b"ok")

    def do_GET(self):
        url = urllib.parse.urlparse(self.path)
        if url.path == "/registro":
            with TRAVA:
                corpo = "\n".join(ESTADO["registro"]).encode()
            return self.responder(200, TEXTO, corpo)
        partes = url.path.strip("/").split("/")
        servico = partes[0]
        with TRAVA:
            ESTADO["registro"].append(self.path)
            caso = ESTADO["casos"].get(servico, "sucesso")
        if caso == "lento":
            time.sleep(3)
            caso = "sucesso"
        if caso == "fechado":
            self.close_connection = True
            self.connection.shutdown(2)
            return
        if caso == "malformado":
            return self.responder(200, JSON, b'{"razao_social": "SEM FIM')
        if servico == "cepaberto":
            autorizacao = self.headers.get("Authorization", "")
            if autorizacao not in ('Token token="CHAVE-TESTE"', "Token token=CHAVE-TESTE"):
                return self.responder(401, TEXTO, ler("cepaberto-cep-unauthorized.txt"))
        if servico == "ibge":
            if url.path.endswith("/estados/") or url.path.endswith("/estados"):
                return self.responder(200, JSON, json.dumps(estados(), ensure_ascii=False).encode())
            return self.responder(200, JSON, json.dumps(municipios(), ensure_ascii=False).encode())
        if servico not in RESPOSTAS or caso not in RESPOSTAS[servico]:
            return self.responder(404, TEXTO, b"rota desconhecida")
        status, tipo, arquivo = RESPOSTAS[servico][caso]
        self.responder(status, tipo, ler(arquivo))


def main():
    servidor = ThreadingHTTPServer(("127.0.0.1", 0), Servidor)
    servidor.daemon_threads = True
    print(servidor.server_address[1], flush=True)
    servidor.serve_forever()


if __name__ == "__main__":
    main()
