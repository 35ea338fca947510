#!/usr/bin/env python3
"""Writes the page's service worker from its template: the files it keeps, the SHA-256 of
each, and the name of their cache, made of the version and a hash of the template and
the files' names and bytes, so that any change to any of them makes a new worker and a new
cache.

    service_worker.py TEMPLATE OUT VERSION FILE...

Each FILE is kept under its name, beside OUT."""

import hashlib
import json
import os
import sys


def main(argv):
    if len(argv) < 5:
        sys.exit("usage: service_worker.py TEMPLATE OUT VERSION FILE...")
    template, out, version, files = argv[1], argv[2], argv[3], argv[4:]
    with open(template, encoding="utf-8") as f:
        text = f.read()
    digest = hashlib.sha256(text.encode())
    kept = {}
    for path in files:
        with open(path, "rb") as f:
            body = f.read()
        name = os.path.basename(path)
        digest.update(b"%s\0%d\0" % (name.encode(), len(body)))
        digest.update(body)
        kept[name] = hashlib.sha256(body).hexdigest()
    text = text.replace("@CACHE@", "ringelix-%s-%s" % (version, digest.hexdigest()[:16]))
    text = text.replace("@FILES@", json.dumps(list(kept)))
    text = text.replace("@DIGESTS@", json.dumps(kept, indent=2))
    with open(out, "w", encoding="utf-8") as f:
        f.write(text)


if __name__ == "__main__":
    main(sys.argv)
