"""What the authorizer remembers between requests and between runs: the
approved manifests with their events, the protocol and receipt sequences
and the batches waiting to be fetched. Kept as one JSON file in the state
folder, rewritten whole (through a temporary file) after every change, so a
simulator started again on the same folder answers consultations and
duplicates as before."""

import datetime
import json
import os
import threading

BRT = datetime.timezone(datetime.timedelta(hours=-3))


def fmt_dh(moment):
    """Date-time as the authorizer writes it: RS local time with offset."""
    return moment.astimezone(BRT).strftime("%Y-%m-%dT%H:%M:%S-03:00")


def parse_dh(text):
    """An xs:dateTime with offset (TDateTimeUTC), or None."""
    try:
        moment = datetime.datetime.fromisoformat(text.strip())
    except (ValueError, AttributeError):
        return None
    if moment.tzinfo is None:
        moment = moment.replace(tzinfo=BRT)
    return moment


def _empty():
    return {"seq": {}, "rec_seq": 0, "manifests": {}, "batches": {}}


class Store:
    def __init__(self, folder):
        self.folder = folder
        self.path = os.path.join(folder, "estado.json")
        self.lock = threading.RLock()
        self.clock_offset = 0.0
        os.makedirs(folder, exist_ok=True)
        if os.path.exists(self.path):
            with open(self.path, encoding="utf-8") as fh:
                self.data = json.load(fh)
            self.clock_offset = float(self.data.get("clock_offset", 0.0))
        else:
            self.data = _empty()

    # -- clock -------------------------------------------------------------
    def now(self):
        return (datetime.datetime.now(datetime.timezone.utc)
                + datetime.timedelta(seconds=self.clock_offset)).replace(microsecond=0)

    def advance(self, seconds):
        with self.lock:
            self.clock_offset += float(seconds)
            self.save()

    def set_now(self, moment):
        with self.lock:
            real = datetime.datetime.now(datetime.timezone.utc)
            self.clock_offset = (moment - real).total_seconds()
            self.save()

    # -- persistence -------------------------------------------------------
    def save(self):
        with self.lock:
            self.data["clock_offset"] = self.clock_offset
            tmp = self.path + ".tmp"
            with open(tmp, "w", encoding="utf-8") as fh:
                json.dump(self.data, fh, ensure_ascii=False, indent=1)
            os.replace(tmp, self.path)

    def reset(self):
        with self.lock:
            self.data = _empty()
            self.clock_offset = 0.0
            self.save()

    # -- numbering ---------------------------------------------------------
    def next_protocol(self, cuf):
        """15 digits: 9 (origin: national MDF-e environment) + UF + year + sequence."""
        with self.lock:
            yy = self.now().astimezone(BRT).strftime("%y")
            key = cuf + yy
            seq = self.data["seq"].get(key, 0) + 1
            self.data["seq"][key] = seq
            return "9%s%s%010d" % (cuf, yy, seq)

    def next_nsu(self):
        """The distribution's sequence: every approved manifest and every
        registered event gets the next one."""
        with self.lock:
            self.data["nsu_seq"] = self.data.get("nsu_seq", 0) + 1
            return self.data["nsu_seq"]

    def next_receipt(self, cuf):
        with self.lock:
            self.data["rec_seq"] += 1
            return "%s9%012d" % (cuf, self.data["rec_seq"])

    # -- manifests ---------------------------------------------------------
    def manifest(self, key):
        return self.data["manifests"].get(key)

    def by_natural_key(self, cuf, doc, serie, nmdf):
        for m in self.data["manifests"].values():
            if (m["cUF"], m["emit"], int(m["serie"]), int(m["nMDF"])) == (cuf, doc, int(serie), int(nmdf)):
                return m
        return None

    def manifests(self):
        return list(self.data["manifests"].values())

    def add_manifest(self, record):
        with self.lock:
            self.data["manifests"][record["chMDFe"]] = record
