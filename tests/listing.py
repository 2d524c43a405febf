"""The listing glyphtag writes on standard output, as the Python tests expect it."""

# Every value starts in column 19.
LABELS = ("File:             ", "Font family name: ", "Font style name:  ", "Full font name:   ")


def listing_line(index, value):
    """One line of the listing: 0 the file, 1 the family, 2 the style, 3 the full name."""
    return LABELS[index] + value + "\r\n"


def expected_listing(file, family, style, full):
    """An empty line, the file as shown (in capitals) and the three names, CR LF line ends."""
    return "\r\n" + "".join(listing_line(i, v) for i, v in enumerate((file, family, style, full)))
