#!/usr/bin/env python3
"""Reads a ZIP file with Python's zipfile for the export tests and prints it as JSON: every
entry in the archive's order (name, bytes in base64, CRC checked by reading), whether testzip
found a bad entry, and whether the archive ends with ZIP64 records.

usage: read_zip.py FILE [--names-only]
"""
import base64
import json
import sys
import zipfile


def main():
    path = sys.argv[1]
    names_only = "--names-only" in sys.argv[2:]
    with zipfile.ZipFile(path) as z:
        bad = z.testzip()
        entries = []
        for info in z.infolist():
            e = {"name": info.filename}
            if not names_only:
                e["data"] = base64.b64encode(z.read(info)).decode("ascii")
            entries.append(e)
    with open(path, "rb") as f:
        f.seek(0, 2)
        size = f.tell()
        f.seek(max(0, size - 65536 - 100))
        tail = f.read()
    json.dump({"entries": entries, "bad": bad, "zip64": b"PK\x06\x06" in tail and b"PK\x06\x07" in tail},
              sys.stdout)


if __name__ == "__main__":
    main()
