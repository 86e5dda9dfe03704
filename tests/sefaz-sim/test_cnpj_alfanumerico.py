"""CNPJs with letters in their first twelve positions: the simulator takes
them where the official package does (parties, listed documents' keys) with
the same check digits as the application, and refuses an emitter with such a
CNPJ where the package's manifest identifier is still digits only."""

import os
import re
import sys

import pytest

from conftest import NS, ROOT, Manifest, key_dv, now_brt

sys.path.insert(0, os.path.join(ROOT, "tools", "sefaz-sim"))
from sefazsim import services  # noqa: E402

# (CNPJ, valid)
CNPJS = [
    ("12ABC34501DE35", True),
    ("VL1J4ZDW000163", True),
    ("00000000E08G12", True),
    ("12ABC345000269", True),
    ("12345678000195", True),
    ("12ABC34501DE36", False),
    ("12abc34501de35", False),   # the wire form is in capitals
    ("12ABC34501DEX5", False),
    ("12ABC34501D35", False),
    ("12.ABC.345/01DE-35", False),
    ("00000000000000", False),
]


@pytest.mark.parametrize("cnpj,valid", CNPJS, ids=[c[0] for c in CNPJS])
def test_cnpj_check_digits(cnpj, valid):
    assert services.cnpj_ok(cnpj) is valid


# Keys of manifests (model 58), with letters in the issuer's positions or
# not, and what the event services say of them (the last one, published in a
# public test suite, is of 2006: its check digit passes, its year does not).
KEYS = [
    ("35190312345678000195580010000001231000000010", ""),
    ("35261212ABC34501DE35580010000001231000000012", ""),
    ("35261212ABC34501DE35580010000001232000000010", ""),
    ("35261212345678000195580010000001231000000012", ""),
    ("31261200012345678909589200000000451102030400", ""),
    ("520604VL1J4ZDW000163580120000007801267301616", "Ano menor que 2012 ou maior que o atual"),
]


@pytest.mark.parametrize("key,problem", KEYS, ids=[k[0] for k in KEYS])
def test_key_check_digit(key, problem):
    assert services.key_dv(key[:43]) == int(key[43])
    assert key_dv(key[:43]) == key[43]
    assert services.key_problem(key, now_brt()) == problem


def test_key_problems():
    good = KEYS[1][0]
    assert services.key_problem(good[:43] + "3", now_brt()) == "DV inválido"
    assert services.key_problem(good.lower(), now_brt()) == "DV inválido"
    letter_in_month = good[:4] + "A2" + good[6:43]
    assert services.key_problem(letter_in_month + key_dv(letter_in_month), now_brt()) == "DV inválido"
    wrong_cnpj = good[:18] + "36" + good[20:43]
    assert services.key_problem(wrong_cnpj + key_dv(wrong_cnpj), now_brt()) == "CNPJ zerado ou inválido"


def _alphanumeric_key(model, cnpj, number, dh):
    base = "35" + dh[2:4] + dh[5:7] + cnpj + model + "001" + "%09d" % number + "1" + "%08d" % (number + 7)
    return base + key_dv(base)


def test_manifest_listing_keys_of_alphanumeric_emitters_is_approved(sim, pki, schemas):
    first = Manifest()
    key = _alphanumeric_key("55", "12ABC34501DE35", 901, first.fields["dhEmi"])
    manifest = Manifest(chNFe=key)
    assert manifest.xml.count(key) == 1
    reply = sim.sinc(manifest.signed(pki))
    assert reply.cstat == "100", reply.xmotivo
    assert sim.consulta(manifest.key).cstat == "100"
    assert schemas("retMDFe_v3.00.xsd").validate(reply.ret)


def test_emitter_with_letters_fails_the_identifiers_pattern(sim, pki):
    # The package's Id of infMDFe is MDFe[0-9]{44}: the authorizer refuses the
    # manifest by its schema (and the signer's root differs in any case).
    manifest = Manifest(CNPJ="12ABC34501DE35")
    assert "MDFe351" not in manifest.key and manifest.key[6:20] == "12ABC34501DE35"
    reply = sim.sinc(manifest.signed(pki))
    assert reply.cstat == "215", reply.xmotivo
    assert re.search(r"Falha no schema XML \[.*Id.*\]", reply.xmotivo), reply.xmotivo
    assert reply.ret.find("{%s}protMDFe" % NS) is None
