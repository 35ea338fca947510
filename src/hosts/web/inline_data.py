#!/usr/bin/env python3
"""Puts files into the page's shell as data: URLs, so that the single file carries them
(the favicon, opened from disk with nothing beside it): every {{{ DATA_URL name }}} becomes
the data: URL of DIR/name.

    inline_data.py SHELL OUT DIR"""

import base64
import mimetypes
import os
import re
import sys


def main(argv):
    if len(argv) != 4:
        sys.exit("usage: inline_data.py SHELL OUT DIR")
    shell, out, folder = argv[1:]
    with open(shell, encoding="utf-8") as f:
        text = f.read()

    def data_url(match):
        name = match.group(1)
        kind = mimetypes.guess_type(name)[0]
        if kind is None:
            sys.exit("inline_data: no media type for %s" % name)
        with open(os.path.join(folder, name), "rb") as f:
            return "data:%s;base64,%s" % (kind, base64.b64encode(f.read()).decode("ascii"))

    text = re.sub(r"\{\{\{ DATA_URL ([\w.-]+) \}\}\}", data_url, text)
    with open(out, "w", encoding="utf-8") as f:
        f.write(text)


if __name__ == "__main__":
    main(sys.argv)
