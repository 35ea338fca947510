#!/usr/bin/env python3
"""The keys of data/keys.toml, made into each place that shows or maps them.

    keys.py page SHELL_IN SHELL_OUT KEYS_JS   the page's parts: its legend and on-screen keys
                                              in the shell, the key and gamepad maps in KEYS_JS
    keys.py check [SOURCE_DIR]                the copies in the sources: each one that differs
                                              from the table is named, with the difference
    keys.py write [SOURCE_DIR]                the copies in the sources written anew

The copies lie between a line holding BEGIN and one holding END (below), in README.md,
doc/web.md, doc/ringelix.6 and src/ringelix.cpp (--help)."""

import difflib
import html
import json
import os
import re
import sys
import tomllib

SOURCE = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
TABLE = "data/keys.toml"
SHELL = "src/hosts/web/shell.html"
BEGIN = "keys: from data/keys.toml"
END = "keys: end"


class Table:
    def __init__(self, source):
        with open(os.path.join(source, TABLE), "rb") as f:
            data = tomllib.load(f)
        self.keys = data["key"]
        self.by_name = {k["name"]: k for k in self.keys}
        self.pad_names = {int(n): name for n, name in data["pad"].items()}
        self.where = data["where"]
        self.lines = [self.filled(ln) for ln in data["line"]]
        self.codes = codes(os.path.join(source, "src/platform/keys.h"))
        self.problems = list(self.faults())

    def filled(self, line):
        """A line for one key names it as the key does, and shows it in the legend as the
        on-screen key does, unless it says otherwise."""
        if len(line["keys"]) != 1 or line["keys"][0] not in self.by_name:
            return line
        k = self.by_name[line["keys"][0]]
        out = {}
        if "help" in line:
            out["name"] = k.get("text", k["name"])
        if "legend" in line:
            out["cap"] = k.get("cap", k["name"])
        return dict(out, **line)

    def faults(self):
        for k in self.keys:
            if "code" in k and k["code"] not in self.codes:
                yield "%s: %s names %s, which src/platform/keys.h has not" % (
                    TABLE, k["name"], k["code"])
            if "code" not in k and len(k["name"]) != 1:
                yield "%s: %s makes no character and has no code" % (TABLE, k["name"])
            if k.get("on", "keys") not in ("cross", "keys"):
                yield "%s: %s is on no group of on-screen keys %s" % (TABLE, k["name"], k["on"])
            for b in k.get("pad", []):
                if b not in self.pad_names:
                    yield "%s: %s is on gamepad button %d, which has no name" % (
                        TABLE, k["name"], b)
        for line in self.lines:
            if line["where"] not in self.where:
                yield "%s: no place %s" % (TABLE, line["where"])
            for name in line["keys"]:
                if name not in self.by_name and len(name) != 1:
                    yield "%s: the line for %s names no key %s" % (
                        TABLE, line.get("name") or line.get("help") or line["legend"], name)

    def text_lines(self, heading):
        """The lines of the texts, by place, for the places with that kind of heading."""
        for where, headings in self.where.items():
            rows = [ln for ln in self.lines if ln["where"] == where and "name" in ln]
            if heading in headings and rows:
                yield headings[heading], rows

    # ---- the page ------------------------------------------------------------------------

    def legend(self):
        return "\n".join("    <dt>%s</dt><dd>%s</dd>" % (html.escape(ln["cap"], False),
                                                         html.escape(ln["legend"], False))
                         for ln in self.lines if "cap" in ln)

    def button(self, k, extra=""):
        said = ' aria-label="%s"' % html.escape(k["said"]) if "said" in k else ""
        return '<button data-key="%s"%s%s>%s</button>' % (
            html.escape(k["name"]), said, extra, html.escape(k.get("cap", k["name"]), False))

    def touch(self, group):
        keys = [k for k in self.keys if k.get("on") == group]
        if group == "keys":
            return "\n".join("  " + "".join(self.button(k) for k in keys[at:at + 2])
                             for at in range(0, len(keys), 2))
        if len(keys) != 5:
            sys.exit("%s: the cursor keys' cross takes 5 keys, not %d" % (TABLE, len(keys)))
        top, left, middle, right, bottom = keys
        # The middle key, which a thumb crosses between the others, takes a touch of its own.
        return "\n".join([
            "  <span></span>%s<span></span>" % self.button(top),
            "  " + self.button(left),
            "  " + self.button(middle, " data-no-slide"),
            "  " + self.button(right),
            "  <span></span>%s<span></span>" % self.button(bottom)])

    def script(self):
        def js(pairs):
            return "{%s}" % ", ".join("%s: %s" % (json.dumps(a), json.dumps(b)) for a, b in pairs)
        scan = [(k["name"], self.codes[k["code"]]) for k in self.keys
                if k.get("code", "").startswith("kScan")]
        control = [(k["name"], self.codes[k["code"]]) for k in self.keys
                   if k.get("code", "").startswith("kKey")]
        pad = sorted((b, k["name"]) for k in self.keys for b in k.get("pad", []))
        return "\n".join([
            "// Made from %s by tools/keys/keys.py." % TABLE,
            "// Keys that make no character, by the scan code the game knows them by.",
            "const RX_SCAN = %s;" % js(scan),
            "// Keys that make a control character, by its code.",
            "const RX_CONTROL = %s;" % js(control),
            "// The gamepad's buttons (standard mapping) by the keys they press.",
            "const RX_PAD_BUTTONS = %s;" % js(pad), ""])

    def parts(self):
        return {"legend": self.legend(), "cross": self.touch("cross"), "keys": self.touch("keys")}

    def page(self, shell, where):
        """The shell with its marks {{{ KEYS legend }}}, {{{ KEYS cross }}} and {{{ KEYS keys }}}
        made into the legend's lines and the two groups of on-screen keys."""
        for name, text in self.parts().items():
            mark = "{{{ KEYS %s }}}" % name
            if shell.count(mark) != 1:
                sys.exit("%s needs %s once, not %d times" % (where, mark, shell.count(mark)))
            shell = shell.replace(mark, text)
        return shell

    # ---- the copies in the sources -------------------------------------------------------

    def readme(self):
        out = ["| where | key | what it does |", "|---|---|---|"]
        for heading, rows in self.text_lines("readme"):
            out += ["| %s | %s | %s |" % (heading, ln["name"], ln["help"]) for ln in rows]
        return out

    def web(self):
        rows = []
        for k in self.keys:
            if "on" not in k and "pad" not in k:
                continue
            pad = ", ".join(self.pad_names[b] for b in k.get("pad", []))
            cap = k.get("cap", k["name"]) if "on" in k else ""
            rows.append(["`%s`" % md(k["name"]), md(cap), pad])
        # A run of keys that show their own names and have no button, as one row: 1 … 8.
        out, run = [], []
        for row in rows + [None]:
            if row and row[1] == row[0].strip("`") and not row[2]:
                run.append(row)
                continue
            if len(run) > 2:
                run = [[run[0][0] + " … " + run[-1][0], run[0][1] + " … " + run[-1][1], ""]]
            out += ["| %s |" % " | ".join(r) for r in run + ([row] if row else [])]
            run = []
        return ["| key | on the screen | gamepad button |", "|---|---|---|"] + out

    def man(self):
        out = []
        for heading, rows in self.text_lines("man"):
            out += [".PP" if out else None, heading]
            for ln in rows:
                out += [".TP", man_keys(ln["name"]), roff(ln["help"][0].upper() + ln["help"][1:])
                        + "."]
        return [line for line in out if line is not None]

    def help(self):
        rows = [ln for _, group in self.text_lines("help") for ln in group]
        width = max(len(ln["name"]) for ln in rows) + 2
        out = []
        for heading, group in self.text_lines("help"):
            out.append(c_string(heading + "\n"))
            out += [c_string("  %s%s\n" % (ln["name"].ljust(width), ln["help"])) for ln in group]
        return ["    " + line for line in out]


def codes(keys_h):
    """The key codes src/platform/keys.h names, by name."""
    with open(keys_h, encoding="utf-8") as f:
        text = f.read()
    out = {}
    for name, value in re.findall(r"\b(k(?:Key|Scan)\w+) = ('.'|\d+)", text):
        out[name] = ord(value[1]) if value.startswith("'") else int(value)
    return out


def md(text):
    return text.replace("|", "\\|")


def roff(text):
    return text.replace("\\", "\\e")


def man_keys(name):
    """The keys bold, the words between them not; a key that is a minus sign as one."""
    parts = [roff(p) if p != "-" else "\\-" for p in re.split(r"( to | and |, )", name) if p]
    if len(parts) == 1:
        return ".B " + parts[0]
    return ".BR " + " ".join('"%s"' % p if " " in p else p for p in parts)


def c_string(text):
    return '"%s"' % text.replace("\\", "\\\\").replace('"', '\\"').replace("\n", "\\n")


# The copies: the file, and what is written between its markers.
PLACES = [
    ("README.md", "the table of keys", Table.readme),
    ("doc/web.md", "the table of the page's keys", Table.web),
    ("doc/ringelix.6", "the man page's list of keys", Table.man),
    ("src/ringelix.cpp", "--help's list of keys", Table.help),
]


def between(lines):
    """Where the copy in a file's lines begins and ends (the markers' indexes)."""
    begins = [n for n, line in enumerate(lines) if BEGIN in line]
    ends = [n for n, line in enumerate(lines) if END in line]
    if len(begins) != 1 or len(ends) != 1 or ends[0] < begins[0]:
        return None
    return begins[0], ends[0]


def copies(source, write):
    table = Table(source)
    if table.problems:
        print("\n".join(table.problems))
        return 1
    problems, changed = [], []
    for path, what, render in PLACES:
        with open(os.path.join(source, path), encoding="utf-8") as f:
            lines = f.read().split("\n")
        at = between(lines)
        if at is None:
            problems.append("%s: %s needs one line with \"%s\" and one after it with \"%s\"" %
                            (path, what, BEGIN, END))
            continue
        want = render(table)
        have = lines[at[0] + 1:at[1]]
        if have == want:
            continue
        if write:
            lines[at[0] + 1:at[1]] = want
            with open(os.path.join(source, path), "w", encoding="utf-8") as f:
                f.write("\n".join(lines))
            changed.append(path)
            continue
        for tag, i1, i2, j1, j2 in difflib.SequenceMatcher(None, have, want).get_opcodes():
            if tag != "equal":
                problems.append("%s:%d: %s differs from %s:\n%s" % (
                    path, at[0] + 2 + i1, what, TABLE,
                    "\n".join(["  now:        " + ln for ln in have[i1:i2]] +
                              ["  the table:  " + ln for ln in want[j1:j2]])))
    # The page's parts are made as the page is built; made here too, so that a table they
    # cannot be made from fails here as well.
    table.script()
    with open(os.path.join(source, SHELL), encoding="utf-8") as f:
        table.page(f.read(), SHELL)
    for p in problems:
        print(p)
    if write:
        print("written: " + (", ".join(changed) if changed else "nothing, all were as the table"))
    elif problems:
        print("%d differences from %s: change the places named, or run python3 "
              "tools/keys/keys.py write" % (len(problems), TABLE))
    else:
        print("%d places are as %s has them" % (len(PLACES), TABLE))
    return 1 if problems else 0


def main(argv):
    if len(argv) >= 2 and argv[1] in ("check", "write") and len(argv) <= 3:
        return copies(os.path.abspath(argv[2]) if len(argv) == 3 else SOURCE, argv[1] == "write")
    if len(argv) == 5 and argv[1] == "page":
        table = Table(SOURCE)
        if table.problems:
            sys.exit("\n".join(table.problems))
        with open(argv[2], encoding="utf-8") as f:
            shell = f.read()
        with open(argv[3], "w", encoding="utf-8") as f:
            f.write(table.page(shell, argv[2]))
        with open(argv[4], "w", encoding="utf-8") as f:
            f.write(table.script())
        return 0
    sys.exit(__doc__.strip())


if __name__ == "__main__":
    sys.exit(main(sys.argv))
