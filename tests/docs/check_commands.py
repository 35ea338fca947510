#!/usr/bin/env python3
"""Reads out every command of the README and of the pages in doc/, tests/ and bench/ (the
lines of their indented blocks) and checks that it works as written on a fresh clone: the
shell can parse it; every program it runs is on the PATH, in the repository or made by the
build; every file, folder, preset, target, test and label it names exists. The cheap ones
run: the game's options that touch no terminal, and the man page. The pages' links to other
files of the repository, and to their headings, must lead somewhere too.

  check_commands.py SOURCE_DIR BUILD_DIR RINGELIX
"""

import glob
import json
import os
import re
import shlex
import shutil
import subprocess
import sys
import tempfile

# Options of the game that neither touch the terminal nor wait for anything.
CHEAP_OPTIONS = {"--help", "-h", "--version", "--scores"}
# Targets that CMake or CPack make without being named in a CMakeLists.txt.
BUILTIN_TARGETS = {"all", "clean", "help", "install", "package", "test"}


class Checker:
    def __init__(self, source, build, ringelix):
        self.source, self.build, self.ringelix = source, build, ringelix
        self.problems = []
        self.checked = 0
        with open(os.path.join(source, "CMakePresets.json"), encoding="utf-8") as f:
            presets = json.load(f)
        self.presets = {kind: {p["name"] for p in presets.get(kind + "Presets", [])}
                        for kind in ("configure", "build", "test", "workflow")}
        self.targets, self.executables = set(BUILTIN_TARGETS), set()
        for path in glob.glob(os.path.join(source, "**", "CMakeLists.txt"), recursive=True):
            top = os.path.relpath(path, source).split(os.sep)[0]
            if top.startswith("build") or "node_modules" in path:
                continue
            with open(path, encoding="utf-8") as f:
                text = f.read()
            self.targets.update(re.findall(
                r"add_(?:custom_target|executable|library)\(\s*([A-Za-z0-9_]+)", text))
            self.executables.update(re.findall(r"add_executable\(\s*([A-Za-z0-9_]+)", text))
            self.executables.update(re.findall(r"OUTPUT_NAME\s+([A-Za-z0-9_]+)", text))
        listing = subprocess.run(["ctest", "--test-dir", build, "-N"], capture_output=True,
                                 text=True, check=False).stdout
        self.tests = re.findall(r"Test\s+#\d+: (\S+)", listing)
        labels = subprocess.run(["ctest", "--test-dir", build, "--print-labels"],
                                capture_output=True, text=True, check=False).stdout
        self.labels = {line.strip() for line in labels.splitlines()[1:] if line.strip()}

    def problem(self, where, what):
        self.problems.append("%s: %s" % (where, what))

    # ---- finding the commands ------------------------------------------------------------

    def pages(self):
        names = ["README.md", "tests/README.md", "bench/README.md"]
        names += sorted(os.path.relpath(p, self.source)
                        for p in glob.glob(os.path.join(self.source, "doc", "*.md")))
        return [n for n in names if os.path.exists(os.path.join(self.source, n))]

    @staticmethod
    def command_lines(text):
        """The lines of the indented blocks, outside fenced ones, with their line numbers."""
        out, fenced, in_block, blank_before = [], False, False, True
        for number, line in enumerate(text.splitlines(), 1):
            if line.startswith("```"):
                fenced = not fenced
                in_block = False
                continue
            if fenced:
                continue
            if line.startswith("    ") and line.strip() and (blank_before or in_block):
                out.append((number, line.strip()))
                in_block = True
            elif line.strip():
                in_block = False
            blank_before = not line.strip()
        return out

    # ---- checking one command ------------------------------------------------------------

    def check_line(self, where, line):
        self.checked += 1
        parsed = subprocess.run(["bash", "-n", "-c", line], capture_output=True, text=True,
                                check=False)
        if parsed.returncode:
            self.problem(where, "the shell cannot parse it: " + parsed.stderr.strip())
            return
        lexer = shlex.shlex(line, posix=True, punctuation_chars=";&|")
        lexer.whitespace_split = True
        words, simple = list(lexer), []
        cwd = self.source
        for word in words + [";"]:
            if word in (";", "&&", "||", "|", "&"):
                if simple:
                    cwd = self.check_simple(where, simple, cwd)
                simple = []
            else:
                simple.append(word)

    def check_simple(self, where, words, cwd):
        while words and re.match(r"^[A-Z_][A-Z0-9_]*=", words[0]):
            words = words[1:]
        if not words:
            return cwd
        program, args = words[0], words[1:]
        if program == "cd":
            target = os.path.normpath(os.path.join(cwd, args[0]))
            if not os.path.isdir(target):
                self.problem(where, "no folder " + args[0])
            return target
        if program in ("bash", "sh"):
            self.need_file(where, cwd, args[0])
        elif program == "emcmake":
            self.need_program(where, program)
            return self.check_simple(where, args, cwd)
        elif "/" in program:
            self.check_path_program(where, cwd, program, args)
        elif program == "ringelix":
            self.run_game(where, self.ringelix, args)
        else:
            self.need_program(where, program)
        if program == "cmake":
            self.check_cmake(where, cwd, args)
        elif program == "ctest":
            self.check_ctest(where, args)
        elif program == "man" and args[:1] == ["-l"]:
            self.need_file(where, cwd, args[1])
            shown = subprocess.run(["man", "-l", os.path.join(cwd, args[1])], capture_output=True,
                                   env=dict(os.environ, MANPAGER="cat", MANWIDTH="80"),
                                   check=False)
            if shown.returncode or not shown.stdout:
                self.problem(where, "man -l %s shows nothing" % args[1])
        elif program == "npm" and args[:1] == ["ci"]:
            self.need_file(where, cwd, "package-lock.json")
        elif program == "python3" and args[:1] != ["-m"]:
            self.need_file(where, cwd, args[0])
        return cwd

    def need_program(self, where, program):
        if not shutil.which(program):
            self.problem(where, "no program %s on the PATH" % program)

    def need_file(self, where, cwd, name):
        if not os.path.exists(os.path.join(cwd, name)):
            self.problem(where, "no file " + name)

    def check_path_program(self, where, cwd, program, args):
        """A program named by its path: one of the repository's scripts, or the game as a
        build tree holds it."""
        path = os.path.normpath(os.path.join(cwd, program))
        first = os.path.relpath(path, self.source).split(os.sep)[0]
        if first.startswith("build"):
            if os.path.basename(path) not in self.executables:
                self.problem(where, "%s is no program the build makes" % program)
            elif os.path.basename(path) == "ringelix":
                self.run_game(where, self.ringelix, args)
            return
        if not os.path.isfile(path):
            self.problem(where, "no file " + program)
        elif not os.access(path, os.X_OK):
            self.problem(where, program + " is not executable")

    def run_game(self, where, binary, args):
        if not args or any(a not in CHEAP_OPTIONS for a in args):
            return  # it plays: the end-to-end tests do that
        with tempfile.TemporaryDirectory() as home:
            env = dict(os.environ, HOME=home, XDG_STATE_HOME=home)
            run = subprocess.run([binary] + args, capture_output=True, env=env, timeout=30,
                                 stdin=subprocess.DEVNULL, check=False)
        if run.returncode or not run.stdout:
            self.problem(where, "ringelix %s: status %d, %d bytes out" %
                         (" ".join(args), run.returncode, len(run.stdout)))

    def option_values(self, args, *names):
        return [args[k + 1] for k, a in enumerate(args[:-1]) if a in names]

    def check_cmake(self, where, cwd, args):
        if "--workflow" in args:
            kind = "workflow"
        elif "--build" in args:
            kind = "build"
        else:
            kind = "configure"
        for name in self.option_values(args, "--preset"):
            if name not in self.presets[kind]:
                self.problem(where, "no %s preset %s in CMakePresets.json" % (kind, name))
        for name in self.option_values(args, "--target", "-t"):
            if name not in self.targets:
                self.problem(where, "no target " + name)
        for folder in self.option_values(args, "-S"):
            if not os.path.isdir(os.path.join(cwd, folder)):
                self.problem(where, "no source folder " + folder)

    def check_ctest(self, where, args):
        for name in self.option_values(args, "--preset"):
            if name not in self.presets["test"]:
                self.problem(where, "no test preset %s in CMakePresets.json" % name)
        for pattern in self.option_values(args, "-R"):
            if not any(re.search(pattern, t) for t in self.tests):
                self.problem(where, "no test matches -R " + pattern)
        for label in self.option_values(args, "-L"):
            if label not in self.labels:
                self.problem(where, "no test is labelled " + label)

    # ---- links ---------------------------------------------------------------------------

    @staticmethod
    def anchors(path):
        with open(path, encoding="utf-8") as f:
            heads = re.findall(r"^#+ (.*)$", f.read(), re.M)
        return {re.sub(r"[^\w\- ]", "", h.strip().lower()).replace(" ", "-") for h in heads}

    def check_links(self, page, text):
        base = os.path.dirname(os.path.join(self.source, page))
        for number, line in enumerate(text.splitlines(), 1):
            for link in re.findall(r"\]\(([^)\s]+)\)", line):
                if re.match(r"^[a-z]+:", link):
                    continue
                where = "%s:%d" % (page, number)
                name, _, anchor = link.partition("#")
                target = os.path.join(base, name) if name else os.path.join(self.source, page)
                if not os.path.exists(target):
                    self.problem(where, "the link %s leads nowhere" % link)
                elif anchor and target.endswith(".md") and anchor not in self.anchors(target):
                    self.problem(where, "no heading #%s in %s" % (anchor, name or page))

    def run(self):
        for page in self.pages():
            with open(os.path.join(self.source, page), encoding="utf-8") as f:
                text = f.read()
            self.check_links(page, text)
            for number, line in self.command_lines(text):
                self.check_line("%s:%d: %s" % (page, number, line), line)
        for p in self.problems:
            print(p)
        print("%d commands in %d pages; %d problems" %
              (self.checked, len(self.pages()), len(self.problems)))
        return 1 if self.problems or not self.checked else 0


def main():
    if len(sys.argv) != 4:
        sys.exit(__doc__.strip().splitlines()[-1].strip())
    sys.exit(Checker(*sys.argv[1:4]).run())


if __name__ == "__main__":
    main()
