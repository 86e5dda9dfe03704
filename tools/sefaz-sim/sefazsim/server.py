"""HTTPS front of the simulator (SOAP 1.2 over mutual TLS, as the .asmx
services answer) and the plain-HTTP control interface on loopback."""

import json
import re
import socket
import ssl
import sys
import threading
import urllib.parse
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

from lxml import etree

from .services import SERVICES
from .store import parse_dh
from .xmlutil import PARSER, peer_document

SOAP12 = "http://www.w3.org/2003/05/soap-envelope"
WSDL = "http://www.portalfiscal.inf.br/mdfe/wsdl/"
RESULT = {
    "MDFeRecepcaoSinc": "mdfeRecepcaoResult",
    "MDFeStatusServico": "mdfeStatusServicoMDFResult",
    "MDFeConsulta": "mdfeConsultaMDFResult",
    "MDFeRecepcaoEvento": "mdfeRecepcaoEventoResult",
    "MDFeConsNaoEnc": "mdfeConsNaoEncResult",
    "MDFeRecepcao": "mdfeRecepcaoLoteResult",
    "MDFeRetRecepcao": "mdfeRetRecepcaoResult",
    "MDFeDistribuicaoDFe": "mdfeDistDFeInteresseResult",
}
BY_LOWER = {s.lower(): s for s in SERVICES}
ENVELOPE_OPEN = ('<?xml version="1.0" encoding="utf-8"?><soap:Envelope xmlns:soap="%s" '
                 'xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance" '
                 'xmlns:xsd="http://www.w3.org/2001/XMLSchema">' % SOAP12)
FAULT_KINDS = ("delay", "drop", "http500", "malformed", "paralisado", "recusa")


def service_of(path):
    """Service named by the last part of the path, without regard to case:
    /ws/MDFeRecepcaoSinc/MDFeRecepcaoSinc.asmx and
    /ws/mdfeconsulta/MDFeConsulta.asmx alike."""
    last = urllib.parse.urlsplit(path).path.rstrip("/").rsplit("/", 1)[-1].lower()
    if last.endswith(".asmx"):
        last = last[:-5]
    return BY_LOWER.get(last)


def envelope(service, ret, cuf):
    ns = WSDL + service
    header = ""
    if service != "MDFeRecepcaoSinc":  # the synchronous service has no output header
        header = ('<soap:Header><mdfeCabecMsg xmlns="%s"><cUF>%s</cUF><versaoDados>3.00</versaoDados>'
                  '</mdfeCabecMsg></soap:Header>' % (ns, cuf))
    return (ENVELOPE_OPEN + header + '<soap:Body><%s xmlns="%s">%s</%s></soap:Body></soap:Envelope>'
            % (RESULT[service], ns, ret, RESULT[service]))


def soap_fault(reason, code="soap:Receiver"):
    return (ENVELOPE_OPEN + "<soap:Body><soap:Fault><soap:Code><soap:Value>%s</soap:Value></soap:Code>"
            '<soap:Reason><soap:Text xml:lang="pt-BR">%s</soap:Text></soap:Reason><soap:Detail />'
            "</soap:Fault></soap:Body></soap:Envelope>" % (code, reason))


class Faults:
    """Switches the tests turn on through the control interface. Each fault
    applies to the next request of its service (any service when none is
    named), `count` times; count 0 keeps it until cleared."""

    def __init__(self):
        self.lock = threading.Lock()
        self.items = []

    def add(self, fault):
        with self.lock:
            self.items.append(fault)

    def clear(self):
        with self.lock:
            self.items = []

    def take(self, service):
        with self.lock:
            for fault in self.items:
                if fault["service"] in (None, service):
                    if fault["count"] > 0:
                        fault["count"] -= 1
                        if fault["count"] == 0:
                            self.items.remove(fault)
                    return dict(fault)
        return None

    def snapshot(self):
        with self.lock:
            return [dict(f) for f in self.items]


class TLSServer(ThreadingHTTPServer):
    daemon_threads = True

    def __init__(self, address, handler, context, app):
        self.context = context
        self.app = app
        super().__init__(address, handler)

    def finish_request(self, request, client_address):
        # The handshake runs in the request's own thread, so a slow or
        # refused client never holds up the others.
        try:
            tls = self.context.wrap_socket(request, server_side=True)
        except (ssl.SSLError, OSError) as exc:
            self.app.log("TLS recusado de %s: %s" % (client_address[0], exc))
            return
        try:
            self.RequestHandlerClass(tls, client_address, self)
        finally:
            try:
                tls.close()
            except OSError:
                pass


def _read_body(handler):
    if handler.headers.get("Transfer-Encoding", "").lower() == "chunked":
        chunks = []
        while True:
            size = int(handler.rfile.readline().split(b";")[0].strip() or b"0", 16)
            if size == 0:
                handler.rfile.readline()
                break
            chunks.append(handler.rfile.read(size))
            handler.rfile.readline()
        return b"".join(chunks)
    length = int(handler.headers.get("Content-Length") or 0)
    return handler.rfile.read(length) if length > 0 else b""


class ServiceHandler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    server_version = "Microsoft-IIS/10.0"
    sys_version = ""
    timeout = 120

    def version_string(self):
        # the base class appends sys_version after a blank
        return self.server_version

    def log_message(self, fmt, *args):
        self.server.app.log("%s %s" % (self.address_string(), fmt % args))

    def _send(self, status, body, ctype="application/soap+xml; charset=utf-8"):
        data = body.encode("utf-8")
        self.send_response(status)
        self.send_header("Content-Type", ctype)
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        self.wfile.write(data)
        self.wfile.flush()

    def do_GET(self):
        self._send(405, "Método não permitido", "text/plain; charset=utf-8")

    def do_POST(self):
        app = self.server.app
        service = service_of(self.path)
        body = _read_body(self)
        if service is None:
            self._send(404, "Serviço não encontrado", "text/plain; charset=utf-8")
            return
        if not self.headers.get("Content-Type", "").lower().startswith("application/soap+xml"):
            self._send(415, "Use application/soap+xml (SOAP 1.2)", "text/plain; charset=utf-8")
            return
        try:
            env = etree.fromstring(body, PARSER)
        except etree.XMLSyntaxError:
            self._send(500, soap_fault("Envelope SOAP mal formado", "soap:Sender"))
            return
        ns = WSDL + service
        msg = env.find("{%s}Body/{%s}mdfeDadosMsg" % (SOAP12, ns))
        if env.tag != "{%s}Envelope" % SOAP12 or msg is None:
            self._send(500, soap_fault("Elemento mdfeDadosMsg (%s) não encontrado no corpo SOAP 1.2" % ns,
                                       "soap:Sender"))
            return
        header_cuf = (env.findtext("{%s}Header/{%s}mdfeCabecMsg/{%s}cUF" % (SOAP12, ns, ns)) or "").strip()

        fault = app.faults.take(service)
        kind = fault["kind"] if fault else None
        if kind in ("http500", "malformed") and not fault.get("process"):
            self._fault_reply(kind, service)
            return
        if kind == "drop" and not fault.get("process"):
            # The authorizer out of reach: nothing is processed, no answer.
            self._drop(service)
            return

        if service == "MDFeRecepcaoSinc":
            payload = "".join(msg.itertext())
        else:
            payload = raw_content(body, msg)
        peer = peer_document(self.connection)
        forced = None
        if not peer:
            forced = 282
        elif kind in ("paralisado", "recusa"):
            forced = int(fault.get("code") or 108)
        ret, cuf = app.sim.handle(service, payload, header_cuf, peer, forced)
        reply = envelope(service, ret, cuf)

        if kind in ("http500", "malformed"):
            self._fault_reply(kind, service, reply)
            return
        if kind == "drop":
            self._drop(service)
            return
        if kind == "delay":
            seconds = float(fault.get("seconds") or 60)
            app.log("falha simulada: resposta atrasada %.1f s (%s)" % (seconds, service))
            if app.stopping.wait(seconds):
                return
        try:
            self._send(200, reply)
        except OSError:
            self.close_connection = True

    def _drop(self, service):
        self.server.app.log("falha simulada: conexão encerrada sem resposta (%s)" % service)
        self.close_connection = True
        try:
            self.connection.shutdown(socket.SHUT_RDWR)
        except OSError:
            pass

    def _fault_reply(self, kind, service, reply=None):
        if kind == "http500":
            self._send(500, soap_fault("Server was unable to process request. ---&gt; Falha simulada"))
            return
        text = reply or envelope(service, "<retMDFe><cStat>1", "43")
        self._send(200, text[: max(40, len(text) * 3 // 5)])


def raw_content(body, msg):
    """The data message exactly as sent, cut from the request text, so that
    signatures are checked over the bytes the emitter signed and not over a
    copy carrying the envelope's namespace declarations."""
    text = body.decode("utf-8", "replace")
    m = re.search(r"<(?:[\w.-]+:)?mdfeDadosMsg\b[^>]*>(.*)</(?:[\w.-]+:)?mdfeDadosMsg\s*>", text, re.S)
    if m:
        inner = m.group(1)
        try:
            etree.fromstring(inner.strip().encode("utf-8"), PARSER)
            return inner.strip().encode("utf-8")
        except etree.XMLSyntaxError:
            pass
    children = [c for c in msg if isinstance(c.tag, str)]
    if len(children) == 1:
        return etree.tostring(children[0])
    return "".join(msg.itertext()).strip().encode("utf-8")


class ControlHandler(BaseHTTPRequestHandler):
    """POST /reset, /clock, /fault, /faults/clear, /profile; GET /state, /clock."""

    protocol_version = "HTTP/1.1"

    def log_message(self, fmt, *args):
        self.server.app.log("controle " + fmt % args)

    def _params(self):
        parts = urllib.parse.urlsplit(self.path)
        params = {k: v[-1] for k, v in urllib.parse.parse_qs(parts.query).items()}
        body = _read_body(self) if self.command == "POST" else b""
        if body.strip():
            params.update(json.loads(body.decode("utf-8")))
        return parts.path.rstrip("/") or "/", params

    def _json(self, status, obj):
        data = json.dumps(obj, ensure_ascii=False).encode("utf-8")
        self.send_response(status)
        self.send_header("Content-Type", "application/json; charset=utf-8")
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        self.wfile.write(data)

    def do_GET(self):
        self._dispatch()

    def do_POST(self):
        self._dispatch()

    def _dispatch(self):
        try:
            path, params = self._params()
            self._json(200, self.server.app.control(self.command, path, params))
        except (KeyError, ValueError, TypeError) as exc:
            self._json(400, {"erro": str(exc)})


class App:
    def __init__(self, sim, store, context, quiet=False):
        self.sim = sim
        self.store = store
        self.faults = Faults()
        self.stopping = threading.Event()
        self.quiet = quiet
        self.initial = (sim.profile, sim.polls)
        self.tls = TLSServer(("127.0.0.1", 0), ServiceHandler, context, self)
        self.ctl = ThreadingHTTPServer(("127.0.0.1", 0), ControlHandler)
        self.ctl.daemon_threads = True
        self.ctl.app = self

    def log(self, text):
        if not self.quiet:
            sys.stderr.write("sefaz-sim: %s\n" % text)
            sys.stderr.flush()

    def control(self, method, path, params):
        if path == "/reset" and method == "POST":
            self.store.reset()
            self.faults.clear()
            self.sim.profile, self.sim.polls = self.initial
            return {"ok": True}
        if path == "/clock":
            if method == "POST":
                if "set" in params:
                    moment = parse_dh(str(params["set"]))
                    if moment is None:
                        raise ValueError("data-hora inválida: %s" % params["set"])
                    self.store.set_now(moment)
                else:
                    self.store.advance(float(params["advance"]))
            return {"agora": self.store.now().isoformat(), "deslocamento": self.store.clock_offset}
        if path == "/fault" and method == "POST":
            kind = params["kind"]
            if kind not in FAULT_KINDS:
                raise ValueError("falha desconhecida: %s (use %s)" % (kind, ", ".join(FAULT_KINDS)))
            service = params.get("service")
            if service is not None:
                service = service_of("/" + str(service))
                if service is None:
                    raise ValueError("serviço desconhecido: %s" % params["service"])
            default_process = kind in ("delay", "drop")
            fault = {"kind": kind, "service": service, "count": int(params.get("count", 1)),
                     "seconds": float(params.get("seconds", 60)), "code": int(params.get("code", 108)),
                     "process": str(params.get("process", default_process)).lower() in ("1", "true", "sim")}
            if kind == "paralisado" and fault["code"] not in (108, 109):
                raise ValueError("paralisação usa 108 ou 109")
            if kind == "recusa" and ("code" not in params or not 200 <= fault["code"] <= 999):
                raise ValueError("recusa usa um código de 200 a 999")
            self.faults.add(fault)
            return {"ok": True, "falhas": self.faults.snapshot()}
        if path == "/faults/clear" and method == "POST":
            self.faults.clear()
            return {"ok": True}
        if path == "/profile":
            if method == "POST":
                if "name" in params:
                    if params["name"] not in ("today", "batch"):
                        raise ValueError("perfil desconhecido: %s" % params["name"])
                    self.sim.profile = params["name"]
                if "polls" in params:
                    self.sim.polls = int(params["polls"])
            return {"perfil": self.sim.profile, "polls": self.sim.polls}
        if path == "/state" and method == "GET":
            return {"perfil": self.sim.profile, "polls": self.sim.polls, "falhas": self.faults.snapshot(),
                    "agora": self.store.now().isoformat(), "estado": self.store.data}
        raise KeyError("caminho desconhecido: %s %s" % (method, path))

    def serve(self):
        threading.Thread(target=self.ctl.serve_forever, daemon=True).start()
        self.tls.serve_forever(poll_interval=0.2)

    def stop(self):
        self.stopping.set()
        threading.Thread(target=self.ctl.shutdown, daemon=True).start()
        threading.Thread(target=self.tls.shutdown, daemon=True).start()
