#!/usr/bin/python3
"""The Debian package that cpack -G DEB makes from a build directory.

  package_test.py CPACK CMAKE SOURCE_DIR BUILD_DIR VERSION STATIC_PIE

Makes the package in a directory of its own and checks its name, its control
fields, the files it holds (the program stripped but for the one colour
block, the manual page gzipped, the documents, the copyright file and
changelog in Debian's formats, the completions), what each shell's
completion offers in that shell, and, for the program as it is shipped
(STATIC_PIE 1), that lintian has nothing to say.
"""

import gzip
import os
import pty
import shutil
import subprocess
import sys
import tempfile
import threading

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "support"))
from testkit import FAILURES, fail


def bash_completions(script, words, cwd):
    """What the bash completion offers for the last of `words` (the word being typed)."""
    array = " ".join("'%s'" % w.replace("'", "'\\''") for w in words)
    program = ('source "$1"; COMP_WORDS=(%s); COMP_CWORD=%d; _glyphtag; '
               'printf "%%s\\n" "${COMPREPLY[@]}"' % (array, len(words) - 1))
    result = subprocess.run(["bash", "-c", program, "bash", script], cwd=cwd,
                            capture_output=True, text=True)
    return [line for line in result.stdout.split("\n") if line], None


# zsh completes only inside its line editor: an interactive zsh on a
# pseudo-terminal, whose compadd also writes each match it is given to a file,
# and a key that completes the line, notes the line as completed and exits.
ZSH_SETUP = r"""fpath=(%(dir)s $fpath); autoload -Uz compinit; compinit -u -D
compadd() { if [[ ${(j: :)@} == (|* )-[OAD]* ]]; then builtin compadd "$@"; return; fi; local -a m; builtin compadd -O m "$@"; print -rl -- $m >> %(out)s; builtin compadd "$@"; }
complete-and-exit() { zle complete-word; print -r -- "line:$BUFFER" >> %(out)s; BUFFER=exit; zle accept-line; }
zle -N complete-and-exit; bindkey '^T' complete-and-exit
"""


def zsh_completions(script, words, cwd):
    """What the zsh completion offers, and the line after completing it once."""
    directory = tempfile.mkdtemp(prefix="glyphtag-zsh-")
    try:
        shutil.copy(script, os.path.join(directory, "_glyphtag"))
        out = os.path.join(directory, "matches")
        leader, follower = pty.openpty()
        shell = subprocess.Popen(["zsh", "-f", "-i"], stdin=follower, stdout=follower,
                                 stderr=follower, cwd=cwd, start_new_session=True,
                                 env={"PATH": os.environ["PATH"], "HOME": directory,
                                      "TERM": "dumb"})
        os.close(follower)
        screen = []

        def drain():
            while True:
                try:
                    data = os.read(leader, 4096)
                except OSError:
                    return
                if not data:
                    return
                screen.append(data)

        reader = threading.Thread(target=drain, daemon=True)
        reader.start()
        os.write(leader, (ZSH_SETUP % {"dir": directory, "out": out}).encode())
        os.write(leader, " ".join(words).encode() + b"\x14")
        try:
            shell.wait(timeout=20)
        except subprocess.TimeoutExpired:
            shell.kill()
            shell.wait()
            fail("zsh did not complete %r: %r" % (words, b"".join(screen)[-500:]))
        reader.join(timeout=5)
        os.close(leader)
        # A file's match comes without the directory typed, which zsh keeps
        # apart; a word such as /r comes whole.
        directory_typed = words[-1][:words[-1].rfind("/") + 1]
        matches, line = [], None
        if os.path.exists(out):
            with open(out) as f:
                for entry in f.read().split("\n"):
                    if entry.startswith("line:"):
                        line = entry[5:].rstrip(" ")
                    elif entry:
                        matches.append(entry if entry.startswith(directory_typed)
                                       else directory_typed + entry)
        return matches, line
    finally:
        shutil.rmtree(directory, ignore_errors=True)


def fish_completions(script, words, cwd):
    """What the fish completion offers (without the descriptions)."""
    line = " ".join(words)
    result = subprocess.run(["fish", "--no-config", "-c", 'source $argv[1]; complete -C$argv[2]',
                             script, line], cwd=cwd, capture_output=True, text=True,
                            env={"PATH": os.environ["PATH"], "HOME": cwd})
    return [entry.split("\t")[0] for entry in result.stdout.split("\n") if entry], None


SHELLS = (("bash", ("share", "bash-completion", "completions", "glyphtag"), bash_completions),
          ("zsh", ("share", "zsh", "vendor-completions", "_glyphtag"), zsh_completions),
          ("fish", ("share", "fish", "vendor_completions.d", "glyphtag.fish"), fish_completions))


def check_completions(usr):
    """Each shell's completion, in that shell, offers the same choices."""
    work = tempfile.mkdtemp(prefix="glyphtag-completion-")
    try:
        for name in ("a.ttf", "B.TTF", "notes.txt", "fonts/c.ttf", "fonts/d.otf"):
            os.makedirs(os.path.dirname(os.path.join(work, name)), exist_ok=True)
            open(os.path.join(work, name), "w").close()
        fonts = ["B.TTF", "a.ttf", "fonts"]
        # The words so far, the last being typed; what is offered for it, a
        # directory without its slash and the star without its quotes.
        cases = [
            (["glyphtag", ""], fonts),
            (["glyphtag", "fonts/"], ["fonts/c.ttf"]),
            (["glyphtag", "-"], ["--dry-run", "--help", "--json", "--quiet", "--version"]),
            (["glyphtag", "-q", "-"], ["--dry-run", "--help", "--json", "--version"]),
            (["glyphtag", "--json", "-n", "-"], ["--help", "--quiet", "--version"]),
            (["glyphtag", "--quiet", ""], fonts),
            (["glyphtag", "a.ttf", ""], fonts),
            (["glyphtag", "a.ttf", "'"], ["*"]),
            (["glyphtag", "a.ttf", "out.ttf", ""], []),
            (["glyphtag", "a.ttf", "out.ttf", "/"], ["/r"]),
            (["glyphtag", "a.ttf", "'*'", "/"], ["/r"]),
            (["glyphtag", "a.ttf", "out.ttf", "Name", "/"], ["/a", "/r"]),
            (["glyphtag", "-q", "a.ttf", "'*'", "Name", "/r", "/"], ["/a", "/r"]),
            (["glyphtag", "--json", ""], fonts),
            (["glyphtag", "-q", "--json", ""], fonts),
            (["glyphtag", "--json", "a.ttf", ""], []),
            (["glyphtag", "-n", "--json", "a.ttf", ""], fonts),
            (["glyphtag", "--dry-run", "-q", "a.ttf", "out.ttf", "Name", "/"], ["/a", "/r"]),
        ]
        for shell, path, complete in SHELLS:
            script = os.path.join(usr, *path)
            if not os.path.isfile(script):
                fail("no %s completion at %s" % (shell, script))
                continue
            if shutil.which(shell) is None:
                fail("%s is missing: tools/install-deps installs it" % shell)
                continue
            for words, want in cases:
                got, line = complete(script, words, work)
                got = sorted(set("*" if g == "'*'" else g.rstrip("/") for g in got))
                if got != want:
                    fail("%s completion of %r: %r, expected %r" % (shell, words, got, want))
                if line is not None and want == ["*"] and line != "glyphtag a.ttf '*'":
                    fail("%s completed %r to %r, not to the quoted star" % (shell, words, line))
    finally:
        shutil.rmtree(work, ignore_errors=True)


# Tags about the machine code's bytes, not the package's texts: the spelling
# check reads stray bytes of the program as words ("wTH with"), which any
# change of code may make or unmake.
BINARY_BYTE_TAGS = ("spelling-error-in-binary",)


def reported_tags(output):
    """The lines of lintian's report that count: errors, warnings, pedantic
    and informational tags, but for those about the binary's bytes."""
    tags = []
    for line in output.split("\n"):
        if line[:2] not in ("E:", "W:", "I:", "P:"):
            continue
        words = line.split()
        if line[:2] == "I:" and len(words) > 2 and words[2] in BINARY_BYTE_TAGS:
            continue
        tags.append(line)
    return tags


def check_tag_filter():
    """Stray bytes of the program pass; a misspelt word in a document does not."""
    if reported_tags("I: glyphtag: spelling-error-in-binary wTH with [usr/bin/glyphtag]\n"):
        fail("a spelling tag about the binary's bytes was counted")
    for line in ("I: glyphtag: spelling-error-in-manpage teh the [usr/share/man/man1/glyphtag.1.gz]",
                 "W: glyphtag: spelling-error-in-binary wTH with [usr/bin/glyphtag]"):
        if reported_tags(line) != [line]:
            fail("not counted: %s" % line)


def check_lintian(package):
    """Debian's package checker finds nothing to report, and the one override is used."""
    if shutil.which("lintian") is None:
        fail("lintian is missing: tools/install-deps installs it")
        return
    result = subprocess.run(["lintian", "--info", "--pedantic", "--display-info",
                             "--show-overrides", package],
                            capture_output=True, text=True, stdin=subprocess.DEVNULL)
    print("lintian --info --pedantic --display-info --show-overrides:\n" + result.stdout)
    tags = reported_tags(result.stdout)
    if result.returncode != 0 or tags:
        fail("lintian (status %d): %s" % (result.returncode, tags or result.stderr))
    if "O: glyphtag: shared-library-lacks-prerequisites [usr/bin/glyphtag]" not in result.stdout:
        fail("the override for the static PIE was not used")


def check_copyright(path, source):
    """The copyright file, in Debian's machine-readable format, holds the MIT text of LICENSE."""
    try:
        with open(path) as f:
            text = f.read()
    except OSError as e:
        fail("no copyright file: %s" % e)
        return
    paragraphs = text.rstrip("\n").split("\n\n")
    if paragraphs[0] != ("Format: https://www.debian.org/doc/packaging-manuals/"
                         "copyright-format/1.0/\nUpstream-Name: glyphtag"):
        fail("the copyright file's header: %r" % paragraphs[0])
    files = [p for p in paragraphs if p.startswith("Files: *\n")]
    if len(files) != 1 or "\nCopyright: 2026 the glyphtag project's developers\n" not in files[0] \
            or "\nLicense: Expat\n" not in files[0]:
        fail("the copyright file has no Files: * paragraph naming the developers and Expat: %r"
             % files)
    with open(os.path.join(source, "LICENSE")) as f:
        licence = f.read()
    if not licence.startswith("MIT License\n\nCopyright (c) 2026 the glyphtag project's "
                              "developers\n\nPermission is hereby granted"):
        fail("LICENSE does not start as the MIT licence of the developers")
    body = licence.split("\n\n", 2)[2].rstrip("\n")
    want = "License: Expat\n" + "\n".join(" " + (line or ".") for line in body.split("\n"))
    if paragraphs[-1] != want:
        fail("the copyright file's licence paragraph is not the text of LICENSE")


def check_changelog(path, version, maintainer):
    """changelog.gz is gzipped Debian changelog whose newest entry is this version."""
    try:
        with gzip.open(path, "rb") as f:
            text = f.read()
    except OSError as e:
        fail("no gzipped changelog: %s" % e)
        return
    fields = {}
    for field in ("Source", "Version", "Distribution", "Maintainer"):
        fields[field] = subprocess.run(["dpkg-parsechangelog", "-l", "-", "-S", field],
                                       input=text, capture_output=True).stdout.decode().strip()
    want = {"Source": "glyphtag", "Version": version, "Distribution": "unstable",
            "Maintainer": maintainer}
    if fields != want:
        fail("the changelog's newest entry: %r, expected %r" % (fields, want))


def check_maintainer_setting(cmake, source, version):
    """GLYPHTAG_MAINTAINER, set when configuring, signs the package and its changelog."""
    work = tempfile.mkdtemp(prefix="glyphtag-maintainer-")
    try:
        maintainer = "Ann Smith <ann@example.org>"
        result = subprocess.run([cmake, "-S", source, "-B", work, "-DGLYPHTAG_TESTS=OFF",
                                 "-DGLYPHTAG_MAINTAINER=" + maintainer],
                                capture_output=True, text=True, stdin=subprocess.DEVNULL)
        if result.returncode != 0:
            fail("configuring with GLYPHTAG_MAINTAINER: %s%s" % (result.stdout, result.stderr))
            return
        with open(os.path.join(work, "CPackConfig.cmake")) as f:
            if 'set(CPACK_PACKAGE_CONTACT "%s")' % maintainer not in f.read():
                fail("GLYPHTAG_MAINTAINER is not the package's contact")
        with open(os.path.join(work, "installed", "changelog"), "rb") as f:
            if b"\n -- %s  " % maintainer.encode() not in f.read():
                fail("GLYPHTAG_MAINTAINER does not sign the changelog")
    finally:
        shutil.rmtree(work, ignore_errors=True)


def main(cpack, cmake, source, build, version, static):
    static = static == "1"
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
        for key, want in (("Package", "glyphtag"), ("Version", version), ("Architecture", arch),
                          ("Recommends", "bash-completion")):
            if fields.get(key) != want:
                fail("control field %s is %r, expected %r" % (key, fields.get(key), want))
        if "TrueType" not in fields.get("Description", ""):
            fail("no description: %r" % fields.get("Description"))

        root = os.path.join(work, "root")
        subprocess.run(["dpkg-deb", "-x", package, root], check=True)
        program = os.path.join(root, "usr", "bin", "glyphtag")
        sections = subprocess.run(["readelf", "-S", "-W", program], capture_output=True,
                                  text=True).stdout
        for section in (".symtab", ".debug_info", ".comment"):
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
        check_copyright(os.path.join(doc, "copyright"), source)
        check_changelog(os.path.join(doc, "changelog.gz"), version, fields.get("Maintainer"))
        check_completions(os.path.join(root, "usr"))
        if static:
            check_tag_filter()
            check_lintian(package)
        check_maintainer_setting(cmake, source, version)
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    if len(sys.argv) != 7:
        print(__doc__)
        sys.exit(2)
    main(*sys.argv[1:])
    print("package: %d failure(s)" % len(FAILURES) if FAILURES else "package: all good")
    sys.exit(1 if FAILURES else 0)
