#!/usr/bin/env python3
"""HTTPS echo server for the transport tests.

Requires a client certificate signed by --ca, prints the port it listens on
(first line of stdout) and ends by itself after --vida seconds.
Paths: /eco answers 200 with what it received; /erro500 answers a SOAP fault
with status 500; /lento?ms=N waits N ms before answering like /eco.
Every answer carries the highest number of requests that were ever being
served at the same time ("simultaneas").
"""
import argparse
import ssl
import threading
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
from urllib.parse import urlparse, parse_qs

lock = threading.Lock()
estado = {"ativas": 0, "maximo": 0}


class Eco(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def do_POST(self):
        with lock:
            estado["ativas"] += 1
            estado["maximo"] = max(estado["maximo"], estado["ativas"])
        try:
            tamanho = int(self.headers.get("Content-Length", "0"))
            corpo = self.rfile.read(tamanho)
            url = urlparse(self.path)
            if url.path == "/lento":
                time.sleep(int(parse_qs(url.query).get("ms", ["1000"])[0]) / 1000.0)
            cert = self.connection.getpeercert() or {}
            cn = ""
            for rdn in cert.get("subject", ()):
                for chave, valor in rdn:
                    if chave == "commonName":
                        cn = valor
            if url.path == "/erro500":
                status = 500
                resposta = ('<soap:Envelope xmlns:soap="http://www.w3.org/2003/05/soap-envelope"><soap:Body>'
                            '<soap:Fault><soap:Reason><soap:Text>falha</soap:Text></soap:Reason></soap:Fault>'
                            '</soap:Body></soap:Envelope>')
            else:
                status = 200
                with lock:
                    maximo = estado["maximo"]
                resposta = "\n".join([
                    "CN=" + cn,
                    "TLS=" + (self.connection.version() or ""),
                    "Host=" + (self.headers.get("Host") or ""),
                    "Content-Type=" + (self.headers.get("Content-Type") or ""),
                    "SOAPAction=" + (self.headers.get("SOAPAction") or ""),
                    "Accept-Charset=" + (self.headers.get("Accept-Charset") or ""),
                    "simultaneas=" + str(maximo),
                    "corpo=" + corpo.decode("utf-8"),
                ])
            dados = resposta.encode("utf-8")
            self.send_response(status)
            self.send_header("Content-Type", "text/plain; charset=utf-8")
            self.send_header("Content-Length", str(len(dados)))
            self.end_headers()
            self.wfile.write(dados)
        finally:
            with lock:
                estado["ativas"] -= 1


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--cert", required=True)
    p.add_argument("--key", required=True)
    p.add_argument("--ca", required=True)
    p.add_argument("--vida", type=float, default=120)
    p.add_argument("--tls12", action="store_true", help="only TLS 1.2")
    a = p.parse_args()

    ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    ctx.load_cert_chain(a.cert, a.key)
    ctx.verify_mode = ssl.CERT_REQUIRED
    ctx.load_verify_locations(a.ca)
    ctx.minimum_version = ssl.TLSVersion.TLSv1_2
    if a.tls12:
        ctx.maximum_version = ssl.TLSVersion.TLSv1_2

    servidor = ThreadingHTTPServer(("127.0.0.1", 0), Eco)
    servidor.daemon_threads = True
    servidor.socket = ctx.wrap_socket(servidor.socket, server_side=True)
    print(servidor.server_address[1], flush=True)
    threading.Timer(a.vida, servidor.shutdown).start()
    servidor.serve_forever()


if __name__ == "__main__":
    main()
