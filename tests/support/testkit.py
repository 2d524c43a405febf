"""What the Python tests share: their list of failures, the font-wide word
sum, the listing glyphtag writes on standard output, and the packaged fonts
the real-font checks run over."""

import os
import struct
import subprocess

FAILURES = []


def fail(message):
    FAILURES.append(message)
    print("FAIL: " + message)


def word_sum(data):
    """The sum of the big-endian 32-bit words, the data padded with zeros."""
    data += b"\0" * (-len(data) % 4)
    return sum(struct.unpack(">%dI" % (len(data) // 4), data)) & 0xFFFFFFFF


# Every value of the listing starts in column 19.
LABELS = ("File:             ", "Font family name: ", "Font style name:  ", "Full font name:   ")


def listing_line(index, value):
    """One line of the listing: 0 the file, 1 the family, 2 the style, 3 the full name."""
    return LABELS[index] + value + "\r\n"


def expected_listing(file, family, style, full):
    """An empty line, the file as shown (in capitals) and the three names, CR LF line ends."""
    return "\r\n" + "".join(listing_line(i, v) for i, v in enumerate((file, family, style, full)))


# Every font of these is read back whole (fontTools decompiles every table,
# the OpenType Sanitizer checks it); those of the desktop packages too, but
# for those two, which would take CI's time.
PACKAGES = ["fonts-dejavu-core", "fonts-dejavu-extra", "fonts-liberation2", "fonts-noto-core"]
DESKTOP_PACKAGES = [line.strip() for line in open(
    os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "desktop_fonts.txt"))
    if line.strip() and not line.startswith("#")]


def font_files():
    """Every TrueType font file of the packages, once, with whether it is read
    back whole."""
    files = {}
    packages = DESKTOP_PACKAGES + PACKAGES
    # GLYPHTAG_ALL_FONTS=1: every installed package of Debian's fonts too.
    if os.environ.get("GLYPHTAG_ALL_FONTS") == "1":
        installed = subprocess.run(["dpkg-query", "-W", "-f", "${Package} ${Status}\n", "fonts-*"],
                                   capture_output=True, text=True).stdout.split("\n")
        packages += [line.split()[0] for line in installed if line.endswith(" installed")]
    for package in packages:
        listing = subprocess.run(["dpkg", "-L", package], capture_output=True, text=True,
                                 check=True).stdout.split()
        for p in listing:
            if p.lower().endswith(".ttf") and os.path.isfile(p):
                # GLYPHTAG_THOROUGH=1 reads every font back whole.
                files[p] = package in PACKAGES or os.environ.get("GLYPHTAG_THOROUGH") == "1"
    return sorted(files.items())
