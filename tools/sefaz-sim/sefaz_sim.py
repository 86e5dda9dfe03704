#!/usr/bin/python3
"""Local simulator of the MDF-e web services of the national authorizer.

    sefaz_sim.py --state DIR --ca ca.pem --cert servidor.pem --key servidor.key
                 [--profile today|batch] [--polls N] [--ambiente 1|2] [--schemas DIR] [--quiet]
                 [--without-road-rules]

Listens on 127.0.0.1 on free ports and prints two lines on stdout: the HTTPS
port of the services, then "control <port>" (plain HTTP, loopback only).
Stops cleanly on SIGTERM or SIGINT. Its protocols are not valid anywhere."""

import argparse
import os
import signal
import ssl
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from sefazsim.server import App  # noqa: E402
from sefazsim.services import Simulator  # noqa: E402
from sefazsim.store import Store  # noqa: E402
from sefazsim.xmlutil import Schemas  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))


def main(argv=None):
    parser = argparse.ArgumentParser(description="Simulador local dos web services do MDF-e")
    parser.add_argument("--state", required=True, help="pasta do estado (criada se não existir)")
    parser.add_argument("--ca", required=True, help="AC que emite os certificados de cliente aceitos")
    parser.add_argument("--cert", required=True, help="certificado TLS do servidor (PEM)")
    parser.add_argument("--key", required=True, help="chave privada do servidor (PEM)")
    parser.add_argument("--profile", choices=("today", "batch"), default="today")
    parser.add_argument("--polls", type=int, default=1, help="respostas 105 antes do 104 (perfil batch)")
    parser.add_argument("--ambiente", choices=("1", "2"), default="2", help="1 produção, 2 homologação")
    parser.add_argument("--schemas", default=os.path.join(HERE, "..", "..", "schemas", "MDFe", "3.00"))
    parser.add_argument("--quiet", action="store_true", help="sem registro das requisições no stderr")
    parser.add_argument("--without-road-rules", action="store_true",
                        help="não aplica as regras dos grupos rodoviários da ANTT nem a idade das chaves listadas")
    args = parser.parse_args(argv)

    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.minimum_version = ssl.TLSVersion.TLSv1_2
    context.load_cert_chain(args.cert, args.key)
    context.load_verify_locations(args.ca)
    context.verify_mode = ssl.CERT_REQUIRED

    store = Store(args.state)
    sim = Simulator(store, Schemas(os.path.abspath(args.schemas)), os.path.abspath(args.ca),
                    args.ambiente, args.profile, args.polls, road_rules=not args.without_road_rules)
    app = App(sim, store, context, args.quiet)

    signal.signal(signal.SIGTERM, lambda *_: app.stop())
    signal.signal(signal.SIGINT, lambda *_: app.stop())
    print(app.tls.server_address[1], flush=True)
    print("control %d" % app.ctl.server_address[1], flush=True)
    app.serve()
    app.tls.server_close()
    app.ctl.server_close()
    store.save()
    return 0


if __name__ == "__main__":
    sys.exit(main())
