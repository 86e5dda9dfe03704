"""XML helpers of the simulator: the official schemas (compiled once),
the enveloped-signature check with xmlsec, and small element readers."""

import base64
import os
import ssl
import subprocess
import tempfile
import threading

import xmlsec
from lxml import etree

from .der import Certificate, DerError

NS = "http://www.portalfiscal.inf.br/mdfe"
DS = "http://www.w3.org/2000/09/xmldsig#"
N = "{%s}" % NS
NSMAP = {"m": NS, "ds": DS}

PARSER = etree.XMLParser(resolve_entities=False, no_network=True, huge_tree=True,
                         remove_blank_text=False)


class Schemas:
    """The official XSD files, each compiled on first use."""

    def __init__(self, folder):
        self.folder = folder
        self._cache = {}
        self._lock = threading.Lock()

    def get(self, name):
        with self._lock:
            schema = self._cache.get(name)
            if schema is None:
                path = os.path.join(self.folder, name)
                schema = etree.XMLSchema(etree.parse(path))
                self._cache[name] = schema
            return schema

    def validate(self, name, element):
        """None when valid, else the validator's first message."""
        schema = self.get(name)
        if schema.validate(element):
            return None
        err = schema.error_log[0] if len(schema.error_log) else None
        return err.message if err is not None else "erro de validação"


def child_text(element, path):
    """Text of the first element at a path of local names ("ide/cUF"), or ""."""
    found = element.find("/".join(N + p for p in path.split("/")))
    if found is None or found.text is None:
        return ""
    return found.text.strip()


class SignatureResult:
    def __init__(self, code=None, digest="", signer=None, detail="", der=b""):
        self.code = code          # None when the signature is acceptable
        self.digest = digest      # DigestValue of the reference
        self.signer = signer      # der.Certificate of the signer
        self.detail = detail
        self.der = der            # the signer's certificate as DER


def check_signature(doc_root, signed_element, ca_file, now):
    """Verifies the enveloped signature of signed_element, a child of
    doc_root, the way the authorizer does: the project's pattern (298), the
    digest and signature value (297), then the signer's certificate
    (290 unreadable, 291 outside its validity, 293 not issued by the trusted
    CA, 292 without CNPJ/CPF)."""
    sig = doc_root.find("ds:Signature", NSMAP)
    if sig is None:
        return SignatureResult(298, detail="sem assinatura")
    ref = sig.find("ds:SignedInfo/ds:Reference", NSMAP)
    ident = signed_element.get("Id", "")
    if ref is None or ref.get("URI") != "#" + ident:
        return SignatureResult(298, detail="URI da referência")
    digest = (sig.findtext("ds:SignedInfo/ds:Reference/ds:DigestValue", "", NSMAP) or "").strip()
    certs = sig.findall("ds:KeyInfo/ds:X509Data/ds:X509Certificate", NSMAP)
    if len(certs) != 1:
        return SignatureResult(298, digest, detail="X509Certificate")
    try:
        der = base64.b64decode("".join((certs[0].text or "").split()), validate=True)
        signer = Certificate(der)
        key = xmlsec.Key.from_memory(der, xmlsec.constants.KeyDataFormatCertDer, None)
    except (ValueError, DerError, xmlsec.Error) as exc:
        return SignatureResult(290, digest, detail=str(exc))

    xmlsec.tree.add_ids(doc_root, ["Id"])
    ctx = xmlsec.SignatureContext()
    ctx.key = key
    try:
        ctx.verify(sig)
    except xmlsec.Error as exc:
        return SignatureResult(297, digest, signer, str(exc))

    if not (signer.not_before <= now <= signer.not_after):
        return SignatureResult(291, digest, signer)
    problem = chain_problem(der, ca_file)
    if problem:
        return SignatureResult(293, digest, signer, problem)
    if not signer.cnpj_cpf():
        return SignatureResult(292, digest, signer)
    return SignatureResult(None, digest, signer, der=der)


def chain_problem(der, ca_file):
    """"" when the certificate was issued under the trusted CA, else
    OpenSSL's reason. Validity dates are checked apart, against the
    simulator's own clock."""
    with tempfile.NamedTemporaryFile("w", suffix=".pem") as fh:
        fh.write(ssl.DER_cert_to_PEM_cert(der))
        fh.flush()
        run = subprocess.run(["openssl", "verify", "-no_check_time", "-purpose", "any", "-CAfile", ca_file,
                              fh.name], capture_output=True, text=True)
    if run.returncode == 0:
        return ""
    return (run.stderr or run.stdout).strip() or "cadeia"


def signer_matches(doc, cert_doc):
    """None when the certificate may sign for doc (CNPJ or CPF of the
    emitter or author), else the rejection code: a CNPJ certificate must
    share the 8-digit root (213), a CPF certificate the whole CPF (202)."""
    if len(cert_doc) == 14:
        if len(doc) != 14 or doc[:8] != cert_doc[:8]:
            return 213
        return None
    if len(doc) != 11 or doc != cert_doc:
        return 202
    return None


def peer_document(sslsock):
    """CNPJ/CPF of the TLS client certificate, or ""."""
    der = sslsock.getpeercert(binary_form=True)
    if not der:
        return ""
    try:
        return Certificate(der).cnpj_cpf()
    except DerError:
        return ""


def pem_of(der):
    return ssl.DER_cert_to_PEM_cert(der)
