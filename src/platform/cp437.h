// Code page 437, the program's 8-bit text, and its mapping to and from Unicode.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The Unicode character that shows code page 437 byte b on screen; below 0x20
// and at 0x7F this is the byte's picture (smiley, arrows, house), not a control.
char32_t Cp437ToUnicode(uint8_t b);

// The code page 437 byte that shows c, or -1 when the code page has none.
// ASCII maps to itself, controls included; the section and pilcrow signs
// (U+00A7, U+00B6), which the code page has only as the pictures of two
// controls, are 0x15 and 0x14.
int UnicodeToCp437(char32_t c);

// The character byte b stands for in a name written into a font: controls
// stay controls, but 0x15 and 0x14 are the section and pilcrow signs their
// pictures show, as the program's text holds those two signs.
char32_t Cp437ToNameCharacter(uint8_t b);

// Appends c as UTF-8.
void AppendUtf8(std::string& out, char32_t c);

// Decodes one UTF-8 character at text[pos]; advances pos past it. Returns -1
// for a malformed sequence (pos then moves past the bad bytes).
long DecodeUtf8(std::string_view text, size_t& pos);

// 8-bit text to UTF-8 for a terminal or a file: CR, LF, backspace and bell stay
// controls, every other byte becomes the character the PC screen shows for it.
std::string Cp437ToUtf8(std::string_view text);
// The same for text from outside (a name from a font, a file name, an
// argument): every byte below 0x20, CR, LF, backspace and bell included,
// becomes its picture, so the text cannot act on the terminal.
std::string Cp437PicturesToUtf8(std::string_view text);

// UTF-8 to 8-bit text for display: characters the code page lacks, and
// malformed bytes, become "?".
std::string Utf8ToCp437Shown(std::string_view text);
// UTF-8 from outside, kept as UTF-8 for display but unable to act on a
// terminal: a control below 0x20 and 0x7F become their pictures, a C1
// control and malformed bytes "?".
std::string ShownUtf8(std::string_view text);
