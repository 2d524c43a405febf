#!/usr/bin/python3
"""The Debian package that cpack -G DEB makes from a build directory.

  package_test.py CPACK BUILD_DIR VERSION

Makes the package in a directory of its own and checks its name, its control
fields, the files it holds (the program stripped but for the one colour
block, the manual page gzipped, the documents, the bash completion), and
what the completion offers.
"""

import gzip
import os
import shutil
import subprocess
import sys
import tempfile

from testkit import FAILURES, fail


def completions(script, words, cwd):
    """What the completion offers for the last of `words` (the word being typed)."""
    array = " ".join("'%s'" % w.replace("'", "'\\''") for w in words)
    program = ('source "$1"; COMP_WORDS=(%s); COMP_CWORD=%d; _glyphtag; '
               'printf "%%s\\n" "${COMPREPLY[@]}"' % (array, len(words) - 1))
    result = subprocess.run(["bash", "-c", program, "bash", script], cwd=cwd,
                            capture_output=True, text=True)
    return sorted(line for line in result.stdout.split("\n") if line)


def check_completion(script):
    work = tempfile.mkdtemp(prefix="glyphtag-completion-")
    try:
        for name in ("a.ttf", "B.TTF", "notes.txt"):
            open(os.path.join(work, name), "w").close()
        os.mkdir(os.path.join(work, "fonts"))
        fonts = ["B.TTF", "a.ttf", "fonts"]
        cases = [
            (["glyphtag", ""], fonts),
            (["glyphtag", "-"], ["--help", "--json", "--quiet", "--version"]),
            (["glyphtag", "-q", "-"], ["--help", "--json", "--version"]),
            (["glyphtag", "--quiet", ""], fonts),
            (["glyphtag", "a.ttf", ""], fonts),
            (["glyphtag", "a.ttf", "'"], ["'*'"]),
            (["glyphtag", "a.ttf", "out.ttf", "/"], []),
            (["glyphtag", "a.ttf", "out.ttf", "Name", "/"], ["/a", "/r"]),
            (["glyphtag", "-q", "a.ttf", "'*'", "Name", "/r", "/"], ["/a", "/r"]),
            (["glyphtag", "--json", ""], fonts),
            (["glyphtag", "--json", "a.ttf", ""], []),
        ]
        for words, want in cases:
            got = completions(script, words, work)
            if got != want:
                fail("completion of %r: %r, expected %r" % (words, got, want))
    finally:
        shutil.rmtree(work, ignore_errors=True)


def main(cpack, build, version):
    arch = subprocess.run(["dpkg", "--print-architecture"], capture_output=True,
                          text=True).stdout.strip()
    work = tempfile.mkdtemp(prefix="glyphtag-package-")
    try:
        made = subprocess.run([cpack, "-G", "DEB", "--config",
                               os.path.join(build, "CPackConfig.cmake"), "-B", work],
                              capture_output=True, text=True, stdin=subprocess.DEVNULL)
        package = os.path.join(work, "glyphtag_%s_%s.deb" % (version, arch))
        if made.returncode != 0 or not os.path.isfile(package):
            fail("cpack made no %s: %s%s" % (os.path.basename(package), made.stdout, made.stderr))
            return
        fields = {}
        for line in subprocess.run(["dpkg-deb", "-f", package], capture_output=True,
                                   text=True).stdout.split("\n"):
            if ": " in line and not line.startswith(" "):
                key, value = line.split(": ", 1)
                fields[key] = value
        for key, want in (("Package", "glyphtag"), ("Version", version), ("Architecture", arch)):
            if fields.get(key) != want:
                fail("control field %s is %r, expected %r" % (key, fields.get(key), want))
        if "TrueType" not in fields.get("Description", ""):
            fail("no description: %r" % fields.get("Description"))

        root = os.path.join(work, "root")
        subprocess.run(["dpkg-deb", "-x", package, root], check=True)
        program = os.path.join(root, "usr", "bin", "glyphtag")
        sections = subprocess.run(["readelf", "-S", "-W", program], capture_output=True,
                                  text=True).stdout
        for section in (".symtab", ".debug_info"):
            if section in sections:
                fail("the program is not stripped: it has %s" % section)
        with open(program, "rb") as f:
            if f.read().count(b"[colors]") != 1:
                fail("the colour block's marker is not in the program exactly once")
        answer = subprocess.run([program, "--version"], capture_output=True, text=True)
        if answer.stdout != "glyphtag %s\n" % version:
            fail("--version of the packaged program: %r" % answer.stdout)

        doc = os.path.join(root, "usr", "share", "doc", "glyphtag")
        for name in ("GLYPHTAG.DOC", "README.md"):
            if not os.path.isfile(os.path.join(doc, name)):
                fail("no %s in usr/share/doc/glyphtag" % name)
        page = os.path.join(root, "usr", "share", "man", "man1", "glyphtag.1.gz")
        try:
            with gzip.open(page, "rb") as f:
                if b"/usr/share/doc/glyphtag/GLYPHTAG.DOC" not in f.read():
                    fail("the manual page does not name /usr/share/doc/glyphtag/GLYPHTAG.DOC")
        except OSError as e:
            fail("no gzipped manual page: %s" % e)
        script = os.path.join(root, "usr", "share", "bash-completion", "completions", "glyphtag")
        if os.path.isfile(script):
            check_completion(script)
        else:
            fail("no bash completion")
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    if len(sys.argv) != 4:
        print(__doc__)
        sys.exit(2)
    main(*sys.argv[1:])
    print("package: %d failure(s)" % len(FAILURES) if FAILURES else "package: all good")
    sys.exit(1 if FAILURES else 0)
