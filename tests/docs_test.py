#!/usr/bin/python3
"""Checks of the user documentation against the built program.

  docs_test.py examples GLYPHTAG SAMPLE DOCUMENT...
      runs every example of the documents (a line "    $ command", its
      continuation lines "    > ...", then the lines it prints, indented the
      same) in a fresh directory of example fonts, and compares what it
      prints; the colour example is checked on a pseudo-terminal as well
  docs_test.py docfile GLYPHTAG.DOC
      plain ASCII, lines of at most 79 columns
  docs_test.py messages SOURCE_DIR GLYPHTAG.DOC
      the messages of section 11 are the "// Message: " lines of the
      sources, both ways; each such line stands above code that holds most
      of its words, and each place that writes a message has one above it
  docs_test.py manpage GLYPHTAG.1 DOCDIR
      groff -man -Tutf8 -ww -z and mandoc -Tlint say nothing, the date is
      one they parse, the sections are there, and FILES names DOCDIR
  docs_test.py install CMAKE BUILD_DIR PREFIX BINDIR MANDIR DOCDIR SOURCE_DIR SAMPLE
      cmake --install with --prefix and with DESTDIR, then the installed
      program lists and renames the sample font
"""

import gzip
import os
import pty
import re
import select
import shutil
import struct
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "support"))
from testkit import FAILURES, expected_listing, fail, listing_line, word_sum


def finish(what):
    if FAILURES:
        print("%s: %d failure(s)" % (what, len(FAILURES)))
        sys.exit(1)
    print("%s: all checks passed" % what)
    sys.exit(0)


# ---------------------------------------------------------------------------
# Example fonts: the sample font with other Microsoft US English names.

def read_tables(font):
    count = struct.unpack_from(">H", font, 4)[0]
    tables = []
    for i in range(count):
        tag, _, offset, length = struct.unpack_from(">4sIII", font, 12 + 16 * i)
        tables.append((tag, font[offset:offset + length]))
    return tables


def assemble(tables):
    tables = sorted(tables)
    n = len(tables)
    power = max(k for k in range(16) if 1 << k <= n)
    font = struct.pack(">IHHHH", 0x00010000, n, 16 << power, power, 16 * n - (16 << power))
    offset = 12 + 16 * n
    entries, body, head_at = b"", b"", None
    for tag, data in tables:
        if tag == b"head":
            data = data[:8] + b"\0\0\0\0" + data[12:]
            head_at = offset + len(body)
        entries += struct.pack(">4sIII", tag, word_sum(data), offset + len(body), len(data))
        body += data + b"\0" * (-len(data) % 4)
    font = bytearray(font + entries + body)
    struct.pack_into(">I", font, head_at + 8, (0xB1B0AFBA - word_sum(bytes(font))) & 0xFFFFFFFF)
    return bytes(font)


def renamed(font, family, style, full):
    """The font with new names 1, 2 and 4 in Microsoft US English and
    Macintosh English, as a font of that family has them."""
    new = {1: family, 2: style, 4: full}
    tables = []
    for tag, data in read_tables(font):
        if tag == b"name":
            count, start = struct.unpack_from(">HH", data, 2)
            records = []
            for i in range(count):
                p, e, l, n, length, off = struct.unpack_from(">6H", data, 6 + 12 * i)
                text = data[start + off:start + off + length]
                if p == 3 and l == 0x0409 and n in new:
                    text = new[n].encode("utf-16-be")
                elif p == 1 and l == 0 and n in new:
                    text = new[n].encode("mac_roman", errors="replace")
                records.append((p, e, l, n, text))
            storage, packed = b"", b""
            for p, e, l, n, text in sorted(records):
                packed += struct.pack(">6H", p, e, l, n, len(text), len(storage))
                storage += text
            data = struct.pack(">3H", 0, count, 6 + len(packed)) + packed + storage
        tables.append((tag, data))
    return assemble(tables)


KURSIV = "\u041a\u0443\u0440\u0441\u0438\u0432"  # "Kursiv" in Cyrillic letters
FIXTURES = {
    "in.ttf": None,
    "font.ttf": None,
    "bold.ttf": ("Glyphtag Sample", "Bold", "Glyphtag Sample Bold"),
    "casablci.ttf": ("Casablanca", "Italic", "Casablanca Italic"),
    "arabian.ttf": ("Arabian", "Regular", "Arabian"),
    "paradisn.ttf": ("Paradise", "Normal", "Paradise"),
    "kursiv.ttf": ("Glyphtag Sample", KURSIV, "Glyphtag Sample " + KURSIV),
}


def make_fixtures(directory, sample):
    with open(sample, "rb") as f:
        font = f.read()
    with open(os.path.join(directory, "sample.ttf"), "wb") as f:
        f.write(font)
    for name, names in FIXTURES.items():
        with open(os.path.join(directory, name), "wb") as f:
            f.write(font if names is None else renamed(font, *names))


# ---------------------------------------------------------------------------
# Examples.

class Command:
    def __init__(self, text, line):
        self.text, self.line, self.expected = text, line, []


def parse_examples(path):
    """Blocks of commands: each block runs in one shell, in a fresh directory.

    A command's output is the lines under it indented by four spaces; empty
    lines before its first line belong to it, an empty line after it ends
    it. Then a further command continues the block; anything else ends it.
    """
    blocks, block, ended = [], None, False
    with open(path, encoding="utf-8") as f:
        lines = f.read().split("\n")
    for number, line in enumerate(lines, 1):
        if line.startswith("    $ "):
            if block is None:
                block = []
                blocks.append(block)
            block.append(Command(line[6:], number))
            ended = False
        elif block is None:
            continue
        elif line.startswith("    > ") and not block[-1].expected and not ended:
            block[-1].text += "\n" + line[6:]
        elif line == "":
            if any(e.strip() for e in block[-1].expected):
                ended = True
            elif not ended:
                block[-1].expected.append("")
        elif line.startswith("    ") and not ended:
            block[-1].expected.append(line[4:])
        else:
            block, ended = None, False
    for block in blocks:
        for command in block:
            while command.expected and command.expected[-1].strip() == "":
                command.expected.pop()
    return blocks


BANNER_TOP = "\u2554" + "\u2550" * 77 + "\u2557"
BANNER_TITLE = "\u2551" + " " * 32 + "GLYPHTAG 2.0" + " " * 33 + "\u2551"
BANNER_BOTTOM = "\u255a" + "\u2550" * 77 + "\u255d"


def without_banners(lines):
    """The output without the four-line banner, which the documents leave out."""
    out, i = [], 0
    while i < len(lines):
        window = lines[i:i + 4]
        if (len(window) == 4 and window[0] == BANNER_TOP and window[1] == BANNER_TITLE
                and window[3] == BANNER_BOTTOM and len(window[2]) == 79
                and window[2][0] == window[2][-1] == "\u2551" and "Copyright" in window[2]):
            i += 4
            continue
        out.append(lines[i])
        i += 1
    return out


MARK = "@@glyphtag-doc-example %s@@"


def run_block(block, bindir, directory):
    script = []
    # The marks between the commands keep $? for the next command.
    for i, command in enumerate(block):
        script.append("glyphtag_doc_status=$?; printf '\\n%s\\n'; (exit $glyphtag_doc_status)"
                      % (MARK % i))
        script.append(command.text)
    script.append("printf '\\n%s\\n'" % (MARK % "end"))
    env = {"PATH": bindir + ":/usr/bin:/bin", "LC_ALL": "C", "HOME": directory,
           "TERM": "dumb"}
    # A new session without a controlling terminal, no standard input.
    result = subprocess.run(["/bin/sh", "-c", "\n".join(script)], cwd=directory, env=env,
                            stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                            stderr=subprocess.STDOUT, start_new_session=True, timeout=120)
    text = result.stdout.decode("utf-8", errors="replace").replace("\r\n", "\n")
    parts = re.split(r"\n@@glyphtag-doc-example (?:\d+|end)@@\n", text)
    # parts[0] is before the first mark, the last after the end mark.
    return parts[1:-1] if len(parts) == len(block) + 2 else None, text


def compare(document, block, outputs, raw):
    if outputs is None:
        fail("%s:%d: the example's output could not be split:\n%s"
             % (document, block[0].line, raw))
        return
    for command, output in zip(block, outputs):
        got = without_banners(output.split("\n"))
        while got and got[-1].strip() == "":
            got.pop()
        got = [line.rstrip() for line in got]
        want = [line.rstrip() for line in command.expected]
        if got != want:
            fail("%s:%d: %s\n  the document says:\n%s\n  the program printed:\n%s"
                 % (document, command.line, command.text,
                    "\n".join("    | " + line for line in want),
                    "\n".join("    | " + line for line in got)))


def read_until(fd, wanted, output, deadline_seconds=60):
    """Reads the terminal until `wanted` has appeared in the output (or it ends)."""
    deadline = time.monotonic() + deadline_seconds
    while wanted not in output:
        remaining = deadline - time.monotonic()
        if remaining <= 0:
            return output, False
        ready, _, _ = select.select([fd], [], [], remaining)
        if not ready:
            continue
        try:
            data = os.read(fd, 65536)
        except OSError:
            data = b""
        if not data:
            return output, wanted in output
        output += data
    return output, True


def wait_or_kill(pid, deadline_seconds=60):
    """The exit status of the child, or None when it had to be killed."""
    deadline = time.monotonic() + deadline_seconds
    while time.monotonic() < deadline:
        done, status = os.waitpid(pid, os.WNOHANG)
        if done:
            return status
        time.sleep(0.05)
    os.kill(pid, 9)
    os.waitpid(pid, 0)
    return None


def check_colours(document, block, directory):
    """The patched copy of the colour example, on a pseudo-terminal."""
    program = os.path.join(directory, "glyphtag")
    text = "\n".join(c.text for c in block)
    if "printf '\\016\\001\\007\\001'" not in text:
        fail("%s:%d: the colour example no longer writes 14, 1, 7, 1" % (document, block[0].line))
        return
    with open(program, "rb") as f:
        data = f.read()
    if data.count(b"[colors]") != 1:
        fail("%s: the marker occurs %d times in the program" % (document, data.count(b"[colors]")))
        return
    at = data.index(b"[colors]")
    if list(data[at + 8:at + 12]) != [14, 1, 7, 1]:
        fail("%s: the colour bytes are %s" % (document, list(data[at + 8:at + 12])))
    pid, fd = pty.fork()
    if pid == 0:
        try:
            os.chdir(directory)
            # A terminal emulator says what it is; the tester's locale decides nothing.
            os.execve(program, [program], dict(os.environ, TERM="xterm", LC_ALL="C"))
        finally:
            os._exit(127)
    normal, highlight = b"\x1b[0;93;44m", b"\x1b[0;34;47m"  # yellow on blue, blue on grey
    out, ok = read_until(fd, b"Esc: return to DOS", b"")
    page1 = out
    if ok:
        os.write(fd, b"\x1b[6~")  # PgDn
        out, ok = read_until(fd, b"PgUp: previous page", out)
    if ok:
        os.write(fd, b"\x1b")  # Esc: the program ends, the terminal closes
        out, _ = read_until(fd, b"\0end of output\0", out)
    os.close(fd)
    status = wait_or_kill(pid)
    if status is None:
        fail("%s: the help pages of the patched program did not end" % document)
        return
    if not ok:
        fail("%s: the help pages of the patched program did not appear: %r" % (document, out[-300:]))
        return
    if highlight not in page1 or normal in page1:
        fail("%s: page 1 is not in the terminal's colours with a blue on light grey footer" % document)
    if normal not in out[len(page1):]:
        fail("%s: page 2 is not yellow on blue" % document)
    if os.waitstatus_to_exitcode(status) != 1:
        fail("%s: the help pages ended with %d" % (document, os.waitstatus_to_exitcode(status)))


def examples(glyphtag, sample, documents):
    work = tempfile.mkdtemp(prefix="glyphtag-docs-")
    try:
        bindir = os.path.join(work, "bin")
        os.mkdir(bindir)
        os.symlink(os.path.abspath(glyphtag), os.path.join(bindir, "glyphtag"))
        total = 0
        for document in documents:
            blocks = parse_examples(document)
            if not blocks:
                fail("%s: no examples found" % document)
            colours = 0
            for n, block in enumerate(blocks):
                directory = os.path.join(work, "%s-%d" % (os.path.basename(document), n))
                os.mkdir(directory)
                make_fixtures(directory, sample)
                outputs, raw = run_block(block, bindir, directory)
                compare(document, block, outputs, raw)
                if any("conv=notrunc" in c.text for c in block):
                    colours += 1
                    check_colours(document, block, directory)
                total += len(block)
            name = os.path.basename(document)
            if name == "GLYPHTAG.DOC" and colours != 1:
                fail("%s: %d colour examples, expected one" % (document, colours))
            print("%s: %d examples, %d commands" % (document, len(blocks),
                                                    sum(len(b) for b in blocks)))
    finally:
        shutil.rmtree(work, ignore_errors=True)
    finish("examples")


# ---------------------------------------------------------------------------
# The documents themselves.

def docfile(path):
    with open(path, "rb") as f:
        data = f.read()
    if not data.endswith(b"\n"):
        fail("%s: no line end at the end" % path)
    for number, line in enumerate(data.split(b"\n"), 1):
        if any(b < 0x20 or b > 0x7E for b in line):
            fail("%s:%d: not plain printable ASCII: %r" % (path, number, line))
        if len(line) > 79:
            fail("%s:%d: %d columns" % (path, number, len(line)))
        if line.endswith(b" "):
            fail("%s:%d: trailing space" % (path, number))
    finish("docfile")


# The messages: section 11 of GLYPHTAG.DOC against the program's sources,
# where each line of a designed message stands as a "// Message: " comment
# right above the code that writes it.
MARKER = re.compile(r"^\s*// Message: (.*)$")
# What writes a message: the check asks a marker above each.
WRITES = re.compile(r'(ErrorExit|RejectDamagedFont)\("|WriteLine\(Channel::ScreenOut,\s*("|$)|'
                    r'constexpr char k\w*Line\[\] =')
# The words that stand for a value in section 11.
PLACEHOLDER = re.compile(r"\b(?:NAME|NNN|N|OPTION|CHARSET|PLACE|FAMILY|STYLE|A|B)\b|U\+\.\.\.|\.\.\.|\d[\d,]*")
LITERAL = re.compile(r'"((?:[^"\\]|\\.)*)"')


def section_messages(path):
    """The message lines of section 11: the lines two spaces in (but an
    example's introduction), and the lines further in of a block that
    follows a line ending in a colon and an empty line (but a list's item
    and an example's commands and output)."""
    lines = open(path).read().split("\n")
    start = lines.index("11. MESSAGES")
    end = lines.index("12. EXIT STATUS")
    found = set()
    for i in range(start + 2, end):
        line = lines[i]
        if re.match(r"^  \S", line) and not line.endswith(":"):
            found.add(line.strip())
        elif re.match(r"^ {4,}[^\s$-]", line):
            first = i
            while first > start and re.match(r"^ {4,}\S", lines[first - 1]):
                first -= 1
            if re.match(r"^ {4,}(\$|- )", lines[first]):
                continue
            if first >= 2 and lines[first - 1] == "" and lines[first - 2].rstrip().endswith(":"):
                found.add(line.strip())
    return found


def literal_text(lines):
    """The strings of C++ source lines, joined, as the program has them."""
    parts = []
    for line in lines:
        for m in LITERAL.finditer(line):
            parts.append(m.group(1).replace('\\"', '"').replace("\\\\", "\\"))
    return "".join(parts)


def messages(source, document):
    markers = {}
    for root, _, names in os.walk(source):
        for name in sorted(names):
            if not name.endswith((".cpp", ".h")):
                continue
            path = os.path.join(root, name)
            lines = open(path, encoding="utf-8").read().split("\n")
            for i, line in enumerate(lines):
                m = MARKER.match(line)
                if m:
                    markers.setdefault(m.group(1), []).append("%s:%d" % (path, i + 1))
                    # The marker says what the code below it writes.
                    j = i + 1
                    while j < len(lines) and lines[j].lstrip().startswith("//"):
                        j += 1
                    # Most of its words, as a message made of pieces has them.
                    code = literal_text(lines[j:j + 12])
                    words = [w for w in re.findall(r"[A-Za-z']{3,}", PLACEHOLDER.sub(" ", m.group(1)))]
                    if words and 2 * sum(w in code for w in words) < len(words):
                        fail("%s:%d: the marker's words are not in the code below it: %r"
                             % (path, i + 1, m.group(1)))
                elif WRITES.search(line) and not line.lstrip().startswith("//"):
                    above = [l for l in lines[max(0, i - 14):i]]
                    if not any(MARKER.match(l) for l in above):
                        fail("%s:%d: a message written without a // Message: line above it"
                             % (path, i + 1))
    documented = section_messages(document)
    for text in sorted(set(markers) - documented):
        fail("%s: the program writes %r, which GLYPHTAG.DOC section 11 does not list"
             % (markers[text][0], text))
    for text in sorted(documented - set(markers)):
        fail("GLYPHTAG.DOC section 11 lists %r, which the program does not write" % text)
    finish("messages")


SECTIONS = ["NAME", "SYNOPSIS", "DESCRIPTION", "OPTIONS", "EXIT STATUS", "ENVIRONMENT",
            "FILES", "EXAMPLES", "SEE ALSO"]

# Where the build fills in the documentation's directory.
DOC_DIR_MARK = "@GLYPHTAG_DOC_DIR@"


def quiet(command, path):
    """The command (groff, mandoc) on the page says nothing."""
    if shutil.which(command[0]) is None:
        fail("%s is missing: tools/install-deps installs it" % command[0])
        return
    result = subprocess.run(command + [path], stdin=subprocess.DEVNULL, capture_output=True)
    if result.returncode != 0 or result.stdout or result.stderr:
        fail("%s %s: status %d\n%s%s" % (
            " ".join(command), path, result.returncode, result.stdout.decode(errors="replace"),
            result.stderr.decode(errors="replace")))


def manpage(path, docdir):
    quiet(["groff", "-man", "-Tutf8", "-ww", "-z"], path)
    quiet(["mandoc", "-Tlint", "-Wwarning"], path)
    with open(path, encoding="utf-8") as f:
        lines = f.read().split("\n")
    headings = [l[4:].strip().strip('"') for l in lines if l.startswith(".SH ")]
    if headings != SECTIONS:
        fail("%s: sections %s, expected %s" % (path, headings, SECTIONS))
    if not re.match(r'\.TH GLYPHTAG 1 \d{4}-\d{2}-\d{2} ', lines[0]):
        fail("%s: no date of the form YYYY-MM-DD: %s" % (path, lines[0]))
    files = lines[lines.index(".SH FILES"):]
    if ".I %s/GLYPHTAG.DOC" % docdir not in files:
        fail("%s: FILES does not name %s/GLYPHTAG.DOC" % (path, docdir))
    if any("@" in l for l in lines):
        fail("%s: a mark left unfilled" % path)
    finish("manpage")


# ---------------------------------------------------------------------------
# Installation.

def run_installed(program, directory):
    """The installed program lists the sample font, renames it, lists the result."""
    def run(*args):
        return subprocess.run([program, *args], cwd=directory, stdin=subprocess.DEVNULL,
                              capture_output=True, start_new_session=True, timeout=60)

    listing = run("sample.ttf")
    want = expected_listing("SAMPLE.TTF", "Glyphtag Sample", "Regular", "Glyphtag Sample").encode()
    if listing.returncode != 0 or listing.stdout != want:
        fail("%s sample.ttf: status %d, %r" % (program, listing.returncode, listing.stdout))
    rename = run("sample.ttf", "renamed.ttf", "Installed", "Name")
    if rename.returncode != 0 or rename.stdout:
        fail("%s sample.ttf renamed.ttf Installed Name: status %d, %r"
             % (program, rename.returncode, rename.stdout + rename.stderr))
    listing = run("renamed.ttf")
    if listing_line(1, "Installed Name").encode() not in listing.stdout:
        fail("%s renamed.ttf: %r" % (program, listing.stdout))


def check_tree(root, prefix, bindir, mandir, docdir, source, sample):
    """The files under root, installed for prefix (root without DESTDIR)."""
    program = os.path.join(root, bindir, "glyphtag")
    if not (os.path.isfile(program) and os.access(program, os.X_OK)):
        fail("no executable %s" % program)
        return
    with open(os.path.join(source, "doc", "glyphtag.1.in"), "rb") as f:
        page = f.read().replace(DOC_DIR_MARK.encode(),
                                os.path.join(prefix, docdir).encode())
    with open(os.path.join(source, "GLYPHTAG.DOC"), "rb") as f:
        doc = f.read()
    with open(os.path.join(source, "README.md"), "rb") as f:
        readme = f.read()
    completions = []
    for shell, path in (("bash", ("bash-completion", "completions", "glyphtag")),
                        ("zsh", ("zsh", "vendor-completions", "_glyphtag")),
                        ("fish", ("fish", "vendor_completions.d", "glyphtag.fish"))):
        source_name = os.path.join("doc", "glyphtag.%s-completion" % shell)
        with open(os.path.join(source, source_name), "rb") as f:
            completions.append((os.path.join(root, "share", *path), f.read(), source_name))
    for installed, original, what in ((os.path.join(root, mandir, "man1", "glyphtag.1.gz"), page,
                                       "doc/glyphtag.1.in with the installed GLYPHTAG.DOC"),
                                      (os.path.join(root, docdir, "GLYPHTAG.DOC"), doc,
                                       "GLYPHTAG.DOC"),
                                      (os.path.join(root, docdir, "README.md"), readme,
                                       "README.md"),
                                      *completions):
        if not os.path.isfile(installed):
            fail("not installed: %s" % installed)
            continue
        opener = gzip.open if installed.endswith(".gz") else open
        with opener(installed, "rb") as a:
            if a.read() != original:
                fail("%s differs from %s" % (installed, what))
    for name in ("copyright", "changelog.gz"):
        if not os.path.isfile(os.path.join(root, docdir, name)):
            fail("not installed: %s" % os.path.join(root, docdir, name))
    work = tempfile.mkdtemp(prefix="glyphtag-run-")
    try:
        shutil.copy(sample, os.path.join(work, "sample.ttf"))
        run_installed(program, work)
    finally:
        shutil.rmtree(work, ignore_errors=True)


def install(cmake, build, prefix, bindir, mandir, docdir, source, sample):
    work = tempfile.mkdtemp(prefix="glyphtag-install-")
    try:
        env = dict(os.environ)
        env.pop("DESTDIR", None)
        target = os.path.join(work, "prefix")
        result = subprocess.run([cmake, "--install", build, "--prefix", target], env=env,
                                stdin=subprocess.DEVNULL, capture_output=True, text=True)
        if result.returncode != 0:
            fail("cmake --install --prefix: %s%s" % (result.stdout, result.stderr))
        else:
            check_tree(target, target, bindir, mandir, docdir, source, sample)

        stage = os.path.join(work, "stage")
        env["DESTDIR"] = stage
        result = subprocess.run([cmake, "--install", build], env=env,
                                stdin=subprocess.DEVNULL, capture_output=True, text=True)
        if result.returncode != 0:
            fail("DESTDIR=... cmake --install: %s%s" % (result.stdout, result.stderr))
        else:
            check_tree(stage + prefix, prefix, bindir, mandir, docdir, source, sample)
            if os.path.exists(os.path.join(prefix, bindir, "glyphtag")) and \
                    not os.path.exists(os.path.join(stage + prefix, bindir, "glyphtag")):
                fail("DESTDIR was not honoured")
    finally:
        shutil.rmtree(work, ignore_errors=True)
    finish("install")


def main(argv):
    if len(argv) >= 4 and argv[1] == "examples":
        examples(argv[2], argv[3], argv[4:])
    elif len(argv) == 4 and argv[1] == "messages":
        messages(argv[2], argv[3])
    elif len(argv) == 3 and argv[1] == "docfile":
        docfile(argv[2])
    elif len(argv) == 4 and argv[1] == "manpage":
        manpage(argv[2], argv[3])
    elif len(argv) == 10 and argv[1] == "install":
        install(*argv[2:])
    else:
        print(__doc__)
        sys.exit(2)


if __name__ == "__main__":
    main(sys.argv)
