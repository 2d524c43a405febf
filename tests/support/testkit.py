"""What the Python tests share: their list of failures, the font-wide word
sum, and the listing glyphtag writes on standard output."""

import struct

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
