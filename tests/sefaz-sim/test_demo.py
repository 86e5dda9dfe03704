"""The demonstration script: PKI, simulator and a services address file that works."""

import configparser
import os
import signal
import subprocess
import urllib.parse

from conftest import ROOT, Pki, Sim, Reply, soap, template


def test_demo_writes_a_working_services_address_file(tmp_path):
    folder = tmp_path / "demo"
    proc = subprocess.Popen(["bash", os.path.join(ROOT, "tools", "sefaz-sim", "demo.sh"), str(folder)],
                            stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    try:
        lines = []
        for line in proc.stdout:
            lines.append(line)
            if "Ctrl-C" in line:
                break
        assert any("not valid anywhere" in line for line in lines), lines
        ini = configparser.ConfigParser()
        ini.read(folder / "servicos-simulador.ini", encoding="utf-8")
        assert ini["MDFe_SP_H"]["Usar"] == "SVRS-H"
        keys = {k.lower() for k in ini["SVRS-H"]}
        # the key names of the application's services address resource
        assert keys == {s.lower() + "_3.00" for s in ("MDFeRecepcaoSinc", "MDFeStatusServico",
                                                      "MDFeConsultaProtocolo", "RecepcaoEvento",
                                                      "MDFeConsNaoEnc", "MDFeRecepcao", "MDFeRetRecepcao")}
        url = urllib.parse.urlsplit(ini["SVRS-H"]["MDFeStatusServico_3.00"])
        client = Sim.__new__(Sim)
        client.pki = Pki(str(folder / "pki"))
        client.port = url.port
        status, body = client.post(url.path, soap("MDFeStatusServico",
                                                  template("consStatServMDFe.xml").format(tpAmb="2")))
        assert status == 200
        assert Reply(status, body).cstat == "107"
    finally:
        os.kill(proc.pid, signal.SIGTERM)
        assert proc.wait(timeout=15) == 0
        proc.stdout.close()
    # the simulator went away with the script
    port_file = folder / "simulador.saida"
    port = int(port_file.read_text().split()[0])
    probe = subprocess.run(["bash", "-c", "exec 3<>/dev/tcp/127.0.0.1/%d" % port], capture_output=True)
    assert probe.returncode != 0
