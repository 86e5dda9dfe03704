"""Just enough DER reading to take from an X.509 certificate what the
authorizer looks at: validity, subject CN, issuer and the ICP-Brasil
otherName fields that carry the CNPJ or the CPF of the holder."""

import datetime
import re

_CNPJ = re.compile(r"[A-Z0-9]{12}[0-9]{2}")

OID_CN = "2.5.4.3"
OID_SAN = "2.5.29.17"
OID_ICP_CNPJ = "2.16.76.1.3.3"   # CNPJ of a legal-entity certificate
OID_ICP_PF = "2.16.76.1.3.1"     # birth date (8) + CPF (11) + ... of a person


class DerError(ValueError):
    pass


def _read_tlv(data, pos):
    if pos + 2 > len(data):
        raise DerError("truncated")
    tag = data[pos]
    length = data[pos + 1]
    pos += 2
    if length & 0x80:
        n = length & 0x7F
        if n == 0 or n > 4 or pos + n > len(data):
            raise DerError("bad length")
        length = int.from_bytes(data[pos:pos + n], "big")
        pos += n
    end = pos + length
    if end > len(data):
        raise DerError("truncated value")
    return tag, data[pos:end], end


def _children(data):
    out = []
    pos = 0
    while pos < len(data):
        tag, value, pos = _read_tlv(data, pos)
        out.append((tag, value))
    return out


def _oid(value):
    if not value:
        raise DerError("empty oid")
    parts = [value[0] // 40, value[0] % 40]
    acc = 0
    for b in value[1:]:
        acc = (acc << 7) | (b & 0x7F)
        if not b & 0x80:
            parts.append(acc)
            acc = 0
    return ".".join(str(p) for p in parts)


def _time(tag, value):
    text = value.decode("ascii")
    if tag == 0x17:  # UTCTime YYMMDDHHMMSSZ
        year = int(text[:2])
        year += 2000 if year < 50 else 1900
        text = str(year) + text[2:]
    return datetime.datetime.strptime(text[:14], "%Y%m%d%H%M%S").replace(
        tzinfo=datetime.timezone.utc)


def _string(tag, value):
    if tag == 0x1E:  # BMPString
        return value.decode("utf-16-be")
    return value.decode("utf-8", "replace")


def _names(name_der):
    """Attributes of a Name as a list of (oid, text)."""
    out = []
    for _, rdn in _children(name_der):
        for _, atv in _children(rdn):
            parts = _children(atv)
            if len(parts) == 2:
                out.append((_oid(parts[0][1]), _string(*parts[1])))
    return out


class Certificate:
    """The fields of one certificate the checks need."""

    def __init__(self, der):
        try:
            cert = _children(_read_tlv(der, 0)[1])
            tbs = _children(cert[0][1])
            i = 1 if tbs[0][0] == 0xA0 else 0
            self.serial = tbs[i][1].hex().upper()
            self.issuer_der = tbs[i + 2][1]
            validity = _children(tbs[i + 3][1])
            self.not_before = _time(*validity[0])
            self.not_after = _time(*validity[1])
            self.subject_der = tbs[i + 4][1]
            self.subject = _names(self.subject_der)
            self.issuer = _names(self.issuer_der)
            self.other_names = {}
            for tag, value in tbs[i + 6:]:
                if tag != 0xA3:
                    continue
                for _, ext in _children(_children(value)[0][1]):
                    fields = _children(ext)
                    if _oid(fields[0][1]) != OID_SAN:
                        continue
                    for gtag, gval in _children(_children(fields[-1][1])[0][1]):
                        if gtag != 0xA0:  # otherName
                            continue
                        on = _children(gval)
                        inner = _children(on[1][1])[0]
                        self.other_names[_oid(on[0][1])] = _string(*inner)
        except (IndexError, UnicodeDecodeError, ValueError) as exc:
            raise DerError(str(exc)) from exc

    @property
    def common_name(self):
        for oid, text in self.subject:
            if oid == OID_CN:
                return text
        return ""

    def cnpj_cpf(self):
        """The CNPJ (14 characters, letters allowed in the first twelve) or
        CPF (11 digits) of the holder, or "".

        ICP-Brasil certificates carry it after a colon in the CN
        ("NAME:CNPJ") and in an otherName of the subject alternative name."""
        cn = self.common_name
        if ":" in cn:
            tail = cn.rsplit(":", 1)[1].strip().upper()
            if (tail.isdigit() and len(tail) == 11) or _CNPJ.fullmatch(tail):
                return tail
        cnpj = self.other_names.get(OID_ICP_CNPJ, "").strip().upper()[:14]
        if _CNPJ.fullmatch(cnpj) and cnpj != "0" * 14:
            return cnpj
        pf = self.other_names.get(OID_ICP_PF, "").strip()
        if len(pf) >= 19 and pf[8:19].isdigit():
            return pf[8:19]
        return ""
