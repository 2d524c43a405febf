"""The program's code page 437 against Python's cp437 codec, every byte from
0x80 to 0xFF both ways: the character each byte shows, and the byte each of
those characters is typed or written as.

Usage: cp437_codec.py CP437_TABLE
"""
import subprocess
import sys


def main():
    table = sys.argv[1]
    expected = {b: ord(bytes([b]).decode('cp437')) for b in range(0x80, 0x100)}
    shown = {}
    for line in subprocess.run([table], check=True, capture_output=True, text=True).stdout.split('\n'):
        if line:
            b, c = line.split()
            shown[int(b, 16)] = int(c, 16)
    faults = ['byte %02X shows U+%04X, the codec U+%04X' % (b, shown.get(b, -1), c)
              for b, c in expected.items() if shown.get(b) != c]

    codes = '\n'.join('%X' % c for c in expected.values()) + '\n'
    back = {}
    run = subprocess.run([table, '--bytes'], input=codes, check=True, capture_output=True, text=True)
    for line in run.stdout.split('\n'):
        if line:
            c, b = line.split()
            back[int(c, 16)] = int(b)
    for c in expected.values():
        want = chr(c).encode('cp437')[0]
        if back.get(c) != want:
            faults.append('U+%04X goes in as %s, the codec %02X' % (c, back.get(c), want))

    if len(shown) != 128 or len(back) != 128:
        faults.append('%d bytes and %d characters answered, not 128 each' % (len(shown), len(back)))
    for fault in faults:
        print(fault)
    sys.exit(1 if faults else 0)


main()
