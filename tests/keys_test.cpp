// Key decoding against the sequences real terminals send.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/keys.h"

namespace {

// Feeds raw terminal bytes to the key decoder and compares the result with PC keyboard codes. One
// test runs a table of byte strings through DecodeKeyBytes and looks at the code numbers alone; a
// second checks the marks that tell apart keys sharing a number. The last covers
// KeySequenceLength, which measures the first key of a buffer that may still be growing. The two
// functions differ on unfinished input: the decoder takes its bytes as all there is, while the
// length function answers 0.
struct KeyCase {
  // Only a label for the failure message. It need not be unique: two rows are called "plain".
  const char* terminal;
  // A std::string, not a char pointer, so that a row can hold a NUL byte by giving its length, as
  // the last row does.
  std::string bytes;
  // An extended key takes two entries. A character that cannot be typed takes two as well, 0 and
  // 0xFD, so a CJK character followed by "a" gives 0, 0xFD, 'a'.
  std::vector<int> codes;  // as a PC keyboard reports them: 0 then the scan code
};

// Flattens the decoded keys to their numbers and drops the scan and picture marks. PgDn, q, PgUp
// come out as 0, 0x51, 'q', 0, 0x49.
std::vector<int> Codes(const std::string& bytes) {
  std::vector<int> out;
  for (const KeyCode& k : DecodeKeyBytes(bytes)) out.push_back(k.code);
  return out;
}

TEST(KeyDecoder, MapsTerminalSequencesToPcCodes) {
  // Some literals are split because a hex escape takes in every hex digit after it: "\x1b" "b"
  // written as one literal would be a single escape, too big for a char. In the rows for swallowed
  // sequences, the trailing letter shows that decoding resumes right after the sequence.
  const std::vector<KeyCase> cases = {
      {"plain", "a", {'a'}},
      {"plain", "~!", {'~', '!'}},
      {"CR", "\r", {13}},
      {"LF", "\n", {13}},
      {"DEL as backspace", "\x7f", {8}},
      {"BS", "\x08", {8}},
      {"Ctrl-D", "\x04", {4}},
      {"lone Esc", "\x1b", {27}},
      // tmux and GNU screen send Esc and the key typed after it in one write.
      {"Esc and a letter", "\x1b" "b" "a", {27, 'b', 'a'}},
      {"Esc and a space", "\x1b ", {27, ' '}},
      {"Esc and punctuation", "\x1b.", {27, '.'}},
      {"Esc and Backspace", "\x1b\x7f", {27, 8}},
      {"Esc and Enter", "\x1b\r", {27, 13}},
      {"Esc and an accented letter", "\x1b\xc3\xa9", {27, 0x82}},
      {"Esc and a byte that is not UTF-8", "\x1b\xeb", {27, 0, 0xFD}},
      {"Esc O and letters no terminal sends", "\x1bOscar", {27, 'O', 's', 'c', 'a', 'r'}},
      {"Esc O and a space", "\x1bO B", {27, 'O', ' ', 'B'}},
      {"Esc [ and a control", "\x1b[\x01", {27, '[', 1}},
      {"Esc [ [ and no Linux console key", "\x1b[[Z", {27, '[', '[', 'Z'}},
      {"two Escs alone are Esc", "\x1b\x1b", {27}},
      {"two Escs and a letter", "\x1b\x1bR", {27, 'R'}},
      {"rxvt Alt and Up", "\x1b\x1b[A" "a", {'a'}},
      {"three Escs", "\x1b\x1b\x1b", {27, 27}},
      {"Esc 0 is F10", "\x1b" "0", {0, 0x44}},
      {"Esc 1 is F1", "\x1b" "1", {0, 0x3B}},
      {"Esc 3 is F3", "\x1b" "3", {0, 0x3D}},
      {"Esc 9 is F9", "\x1b" "9", {0, 0x43}},
      {"CR LF pasted is one Enter", "One\r\nTwo\r\n", {'O', 'n', 'e', 13, 'T', 'w', 'o', 13}},
      {"CR CR is two Enters", "\r\r", {13, 13}},
      {"LF CR is two Enters", "\n\r", {13, 13}},
      {"VT100 F5", "\x1bOt", {0, 0x3F}},
      {"VT100 F7", "\x1bOv", {0, 0x41}},
      {"VT100 F8", "\x1bOl", {0, 0x42}},
      {"VT100 F9", "\x1bOw", {0, 0x43}},
      {"VT100 F10", "\x1bOx", {0, 0x44}},
      {"keypad Enter, application mode", "\x1bOM", {13}},
      {"PuTTY VT100+ F5", "\x1bOT", {0, 0x3F}},
      {"PuTTY VT100+ F10", "\x1bOY", {0, 0x44}},
      {"PuTTY VT100+ F12", "\x1bO[", {0, 0x86}},
      {"PuTTY SCO F1", "\x1b[M", {0, 0x3B}},
      {"PuTTY SCO F3", "\x1b[O", {0, 0x3D}},
      {"PuTTY SCO F8", "\x1b[T", {0, 0x42}},
      {"PuTTY SCO F10", "\x1b[V", {0, 0x44}},
      {"PuTTY SCO F12", "\x1b[X", {0, 0x86}},
      {"PuTTY SCO PgUp", "\x1b[I", {0, 0x49}},
      {"PuTTY SCO PgDn", "\x1b[G", {0, 0x51}},
      {"PuTTY SCO Insert", "\x1b[L", {0, 0x52}},
      {"xterm Up", "\x1b[A", {0, 0x48}},
      {"xterm Down", "\x1b[B", {0, 0x50}},
      {"xterm Right", "\x1b[C", {0, 0x4D}},
      {"xterm Left", "\x1b[D", {0, 0x4B}},
      {"xterm app Up", "\x1bOA", {0, 0x48}},
      {"xterm app Down", "\x1bOB", {0, 0x50}},
      {"xterm Home", "\x1b[H", {0, 0x47}},
      {"xterm End", "\x1b[F", {0, 0x4F}},
      {"xterm app Home", "\x1bOH", {0, 0x47}},
      {"VT220 Home", "\x1b[1~", {0, 0x47}},
      {"VT220 Insert", "\x1b[2~", {0, 0x52}},
      {"VT220 Delete", "\x1b[3~", {0, 0x53}},
      {"VT220 End", "\x1b[4~", {0, 0x4F}},
      {"VT220 PgUp", "\x1b[5~", {0, 0x49}},
      {"VT220 PgDn", "\x1b[6~", {0, 0x51}},
      {"rxvt Home", "\x1b[7~", {0, 0x47}},
      {"rxvt End", "\x1b[8~", {0, 0x4F}},
      {"xterm F1", "\x1bOP", {0, 0x3B}},
      {"xterm F3", "\x1bOR", {0, 0x3D}},
      {"xterm F4", "\x1bOS", {0, 0x3E}},
      {"VT220 F1", "\x1b[11~", {0, 0x3B}},
      {"VT220 F3", "\x1b[13~", {0, 0x3D}},
      {"VT220 F5", "\x1b[15~", {0, 0x3F}},
      {"VT220 F6", "\x1b[17~", {0, 0x40}},
      {"VT220 F10", "\x1b[21~", {0, 0x44}},
      {"VT220 F11", "\x1b[23~", {0, 0x85}},
      {"VT220 F12", "\x1b[24~", {0, 0x86}},
      {"Linux console F1", "\x1b[[A", {0, 0x3B}},
      {"Linux console F3", "\x1b[[C", {0, 0x3D}},
      {"Linux console F5", "\x1b[[E", {0, 0x3F}},
      {"Shift-Tab", "\x1b[Z", {0, 0x0F}},
      {"keys in a row", "\x1b[6~q\x1b[5~", {0, 0x51, 'q', 0, 0x49}},
      {"modified arrow is swallowed", "\x1b[1;5A" "x", {'x'}},
      {"unknown tilde key is swallowed", "\x1b[99~" "x", {'x'}},
      {"mouse report is swallowed", "\x1b[<0;10;5M" "x", {'x'}},
      {"cut sequence is Esc and what was typed", "\x1b[1", {27, '[', '1'}},
      {"cut Esc O", "\x1bO", {27, 'O'}},
      {"cut sequence after two Escs", "\x1b\x1b[", {27, '['}},
      {"UTF-8 e-acute", "\xc3\xa9", {0x82}},
      {"UTF-8 box corner", "\xe2\x95\x94", {0xC9}},
      {"UTF-8 outside the code page is refused", "\xe4\xb8\xad" "a", {0, 0xFD, 'a'}},
      {"euro sign is refused", "Euro\xe2\x82\xac" "S", {'E', 'u', 'r', 'o', 0, 0xFD, 'S'}},
      {"picture of a control is refused", "\xe2\x98\xba", {0, 0xFD}},
      {"house picture is refused", "\xe2\x8c\x82", {0, 0xFD}},
      {"section sign", "\xc2\xa7", {0x15}},
      {"pilcrow", "\xc2\xb6", {0x14}},
      {"e and a combining acute", "Cafe\xcc\x81!", {'C', 'a', 'f', 0x82, '!'}},
      {"n and a combining tilde", "n\xcc\x83", {0xA4}},
      {"U and a combining diaeresis", "U\xcc\x88", {0x9A}},
      {"composition code page 437 lacks", "q\xcc\x81" "a", {0, 0xFD, 'a'}},
      {"lone combining accent", "\xcc\x81", {0, 0xFD}},
      {"stray continuation byte is refused", "\x80" "a", {0, 0xFD, 'a'}},
      {"cut UTF-8 is refused", "\xc3" "a", {0, 0xFD, 'a'}},
      {"Latin-1 e-diaeresis is refused", "Zo\xeb", {'Z', 'o', 0, 0xFD}},
      {"Latin-1 letter before Enter", "Zo\xeb\r", {'Z', 'o', 0, 0xFD, 13}},
      {"byte that never starts UTF-8", "\xff", {0, 0xFD}},
      {"NUL never starts an extended key", std::string("\0a", 2), {'a'}},
  };
  for (const KeyCase& c : cases) {
    EXPECT_EQ(Codes(c.bytes), c.codes) << c.terminal;
  }
}

TEST(KeyDecoder, ScanCodesAreMarked) {
  const std::vector<KeyCode> codes = DecodeKeyBytes("\x1b[6~Q");
  // PgDn gives two entries, the leading 0 and 0x51, and Q the third. An ASSERT, since the lines
  // below index all three.
  ASSERT_EQ(codes.size(), 3u);
  EXPECT_FALSE(codes[0].scan);
  // Only the code after the 0 carries the mark, not the 0 itself.
  EXPECT_TRUE(codes[1].scan);
  EXPECT_FALSE(codes[2].scan);  // the letter Q has the code of PgDn's scan code

  // The section sign's byte is Ctrl-U's code: it is marked as a character.
  const std::vector<KeyCode> typed = DecodeKeyBytes("\xc2\xa7\x15");
  // Both keys have the code 0x15: the first from the two bytes of the section sign, the second
  // from the control byte itself.
  ASSERT_EQ(typed.size(), 2u);
  EXPECT_TRUE(typed[0].picture);
  EXPECT_FALSE(typed[1].picture);
}

// The result is the number of bytes the first key takes, or 0 while the bytes so far do not settle
// it.
TEST(KeyDecoder, WaitsForTheRestOfASequence) {
  EXPECT_EQ(KeySequenceLength(""), 0u);
  // The decoder turns this same byte into 27, but here it may be the start of a longer sequence.
  EXPECT_EQ(KeySequenceLength("\x1b"), 0u);
  EXPECT_EQ(KeySequenceLength("\x1b["), 0u);
  EXPECT_EQ(KeySequenceLength("\x1b[2"), 0u);
  // A second bracket does not end the sequence: Linux console F1 is Esc [ [ A.
  EXPECT_EQ(KeySequenceLength("\x1b[["), 0u);
  // The lead byte 0xE2 announces three bytes and only two are there.
  EXPECT_EQ(KeySequenceLength("\xe2\x95"), 0u);
  // Esc, [, 2, 4 and ~ make five; the x belongs to the next key.
  EXPECT_EQ(KeySequenceLength("\x1b[24~x"), 5u);
  // An arrow sequence may follow, as in rxvt's Alt and Up, which is swallowed whole.
  EXPECT_EQ(KeySequenceLength("\x1b\x1b"), 0u);
  EXPECT_EQ(KeySequenceLength("\x1bO"), 0u);
  EXPECT_EQ(KeySequenceLength("\x1b\x1b["), 0u);
  // Esc and a character that begins no sequence: Esc alone.
  EXPECT_EQ(KeySequenceLength("\x1b\xc3"), 1u);
  EXPECT_EQ(KeySequenceLength("\x1bxy"), 1u);
  // Esc O needs its third byte to be judged. With s no key matches, so Esc counts alone, and O and
  // s are left as keys of their own.
  EXPECT_EQ(KeySequenceLength("\x1bOs"), 1u);
  // Esc and a digit is complete at two bytes, here F10, with nothing to wait for.
  EXPECT_EQ(KeySequenceLength("\x1b" "0x"), 2u);
  EXPECT_EQ(KeySequenceLength("\xeb"), 0u);  // a UTF-8 lead byte: the rest may follow
  // Measures one key at a time, even when the buffer holds more.
  EXPECT_EQ(KeySequenceLength("ab"), 1u);
  // 0xCC is the first byte of combining accents such as the acute, 0xCC 0x81, which would merge
  // with the e into one key.
  EXPECT_EQ(KeySequenceLength("e\xcc"), 0u);  // an accent may follow
  EXPECT_EQ(KeySequenceLength("e"), 1u);       // but is not waited for
  EXPECT_EQ(KeySequenceLength("\r"), 1u);     // nor is a line feed after a CR
  // CR and LF together are one Enter of two bytes; the second CR starts another.
  EXPECT_EQ(KeySequenceLength("\r\n\r"), 2u);
  // A run of parameters that never ends is no sequence, not waited for.
  EXPECT_EQ(KeySequenceLength("\x1b[" + std::string(40, '1')), 1u);
}

}  // namespace
