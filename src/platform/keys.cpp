// Key decoding for the sequences of xterm, VT100, VT220, the Linux console and
// PuTTY, Esc-digit keys, and typed UTF-8.
#include "platform/keys.h"

#include "platform/cp437.h"

namespace {

constexpr char kEsc = '\x1b';
// Nothing a terminal sends for a key is longer; longer runs are swallowed.
constexpr size_t kLongestSequence = 32;

bool IsParameter(uint8_t b) { return b >= 0x30 && b <= 0x3F; }
bool IsIntermediate(uint8_t b) { return b >= 0x20 && b <= 0x2F; }
bool IsFinal(uint8_t b) { return b >= 0x40 && b <= 0x7E; }

size_t Utf8Length(uint8_t lead) {
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 1;
}

// A combining accent (U+0300 to U+036F) at the front of bytes: its length, or
// 0 when there is none or it is still arriving (then `arriving` is set).
size_t CombiningLength(std::string_view bytes, bool& arriving) {
  arriving = false;
  if (bytes.empty()) return 0;
  const uint8_t lead = static_cast<uint8_t>(bytes[0]);
  if (lead != 0xCC && lead != 0xCD) return 0;
  if (bytes.size() < 2) {
    arriving = true;
    return 0;
  }
  size_t pos = 0;
  const long c = DecodeUtf8(bytes.substr(0, 2), pos);
  return c >= 0x300 && c <= 0x36F ? 2 : 0;
}

void AppendScan(std::vector<KeyCode>& out, uint8_t scan) {
  out.push_back({0, false});
  out.push_back({scan, true});
}

// Scan code for ESC [ n ~ (VT220 editing and function keys), 0 if unknown.
uint8_t TildeScan(int n) {
  switch (n) {
    case 1: case 7: return kScanHome;
    case 2: return kScanInsert;
    case 3: return kScanDelete;
    case 4: case 8: return kScanEnd;
    case 5: return kScanPgUp;
    case 6: return kScanPgDn;
    case 11: case 12: case 13: case 14: case 15:
      return static_cast<uint8_t>(kScanF1 + (n - 11));
    case 17: case 18: case 19: case 20: case 21:
      return static_cast<uint8_t>(kScanF1 + 5 + (n - 17));
    case 23: return kScanF11;
    case 24: return kScanF12;
    default: return 0;
  }
}

// Scan code for the final letter of an unmodified ESC [ or ESC O key, 0 if
// unknown. Besides xterm's forms: the VT100 function keys (ESC O P to S, then
// t u v l w x for F5 to F10), PuTTY's VT100+ ones (ESC O T to [ for F5 to
// F12) and its SCO ones (ESC [ M to X, with ESC [ I, G, L for PgUp, PgDn,
// Insert) where they do not stand for another key already (ESC [ P to S).
uint8_t LetterScan(char kind, char final) {
  switch (final) {
    case 'A': return kScanUp;
    case 'B': return kScanDown;
    case 'C': return kScanRight;
    case 'D': return kScanLeft;
    case 'H': return kScanHome;
    case 'F': return kScanEnd;
    case 'P': case 'Q': case 'R': case 'S':
      return static_cast<uint8_t>(kScanF1 + (final - 'P'));
    default: break;
  }
  if (kind == '[') {
    switch (final) {
      case 'Z': return kScanShiftTab;
      case 'M': case 'N': case 'O': return static_cast<uint8_t>(kScanF1 + (final - 'M'));
      case 'T': case 'U': case 'V': return static_cast<uint8_t>(kScanF1 + 7 + (final - 'T'));
      case 'W': return kScanF11;
      case 'X': return kScanF12;
      case 'I': return kScanPgUp;
      case 'G': return kScanPgDn;
      case 'L': return kScanInsert;
      default: return 0;
    }
  }
  switch (final) {
    case 't': case 'u': case 'v': return static_cast<uint8_t>(kScanF1 + 4 + (final - 't'));
    case 'l': return static_cast<uint8_t>(kScanF1 + 7);
    case 'w': return static_cast<uint8_t>(kScanF1 + 8);
    case 'x': return kScanF10;
    case 'T': case 'U': case 'V': case 'W': case 'X': case 'Y':
      return static_cast<uint8_t>(kScanF1 + 4 + (final - 'T'));
    case 'Z': return kScanF11;
    case '[': return kScanF12;
    default: return 0;
  }
}

uint8_t EscapeScan(std::string_view seq) {
  if (seq.size() == 4 && seq[1] == '[' && seq[2] == '[') {
    return seq[3] >= 'A' && seq[3] <= 'E' ? static_cast<uint8_t>(kScanF1 + (seq[3] - 'A')) : 0;
  }
  const char final = seq.back();
  const std::string_view params = seq.substr(2, seq.size() - 3);
  if (final == '~') {
    int n = 0;
    for (char c : params) {
      if (c < '0' || c > '9' || n > 99) return 0;  // modified keys are not PC keys
      n = n * 10 + (c - '0');
    }
    return TildeScan(n);
  }
  // Unmodified keys only: no parameter, or the "1" some terminals put first.
  if (!params.empty() && params != "1") return 0;
  return LetterScan(seq[1], final);
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Length of the key that starts with the ESC at bytes[0], or 0 for "not yet".
// After "[" or "O" a sequence that terminals send is one key; Esc and a digit
// is a function key; Esc Esc is Esc, or Alt with the sequence after it.
// Anything else is Esc alone, the bytes after it typed characters: tmux and
// GNU screen hand an Esc over together with the key typed after it.
size_t EscapeLength(std::string_view bytes) {
  if (bytes.size() < 2) return 0;
  const char kind = bytes[1];
  if (kind == kEsc) {
    if (bytes.size() < 3) return 0;
    if (bytes[2] == kEsc) return 1;
    if (bytes[2] != '[' && bytes[2] != 'O') return 2;
    const size_t rest = EscapeLength(bytes.substr(1));
    return rest == 0 ? 0 : rest == 1 ? 2 : rest + 1;
  }
  if (IsDigit(kind)) return 2;
  if (kind != '[' && kind != 'O') return 1;
  size_t i = 2;
  // The Linux console sends F1 to F5 as ESC [ [ A to E.
  if (kind == '[' && i < bytes.size() && bytes[i] == '[') {
    if (bytes.size() < 4) return 0;
    return bytes[3] >= 'A' && bytes[3] <= 'E' ? 4 : 1;
  }
  while (i < bytes.size() && IsParameter(static_cast<uint8_t>(bytes[i]))) ++i;
  // Only a control sequence has intermediate bytes; ESC O takes a letter.
  while (kind == '[' && i < bytes.size() && IsIntermediate(static_cast<uint8_t>(bytes[i]))) ++i;
  if (i >= bytes.size()) return i >= kLongestSequence ? 1 : 0;
  const char final = bytes[i];
  if (!IsFinal(static_cast<uint8_t>(final))) return 1;
  // Of ESC O, terminals send only the keys below ("Oscar" typed after Esc
  // is no key); any control sequence may be one, of a key not known here.
  if (kind == 'O' && final != 'M' && LetterScan(kind, final) == 0) return 1;
  return i + 1;
}

// The letters of code page 437 that a letter and a combining accent make.
struct Composition {
  char letter;
  char16_t accent;
  char16_t composed;
};
constexpr Composition kCompositions[] = {
    {'a', 0x300, 0xE0}, {'a', 0x301, 0xE1}, {'a', 0x302, 0xE2}, {'a', 0x308, 0xE4},
    {'a', 0x30A, 0xE5}, {'A', 0x308, 0xC4}, {'A', 0x30A, 0xC5}, {'c', 0x327, 0xE7},
    {'C', 0x327, 0xC7}, {'e', 0x300, 0xE8}, {'e', 0x301, 0xE9}, {'e', 0x302, 0xEA},
    {'e', 0x308, 0xEB}, {'E', 0x301, 0xC9}, {'i', 0x300, 0xEC}, {'i', 0x301, 0xED},
    {'i', 0x302, 0xEE}, {'i', 0x308, 0xEF}, {'n', 0x303, 0xF1}, {'N', 0x303, 0xD1},
    {'o', 0x300, 0xF2}, {'o', 0x301, 0xF3}, {'o', 0x302, 0xF4}, {'o', 0x308, 0xF6},
    {'O', 0x308, 0xD6}, {'u', 0x300, 0xF9}, {'u', 0x301, 0xFA}, {'u', 0x302, 0xFB},
    {'u', 0x308, 0xFC}, {'U', 0x308, 0xDC}, {'y', 0x308, 0xFF},
};

// A typed character (with the accent that followed it, if any) as the code
// page 437 byte that shows it; what the code page cannot hold is refused.
void AppendCharacter(std::string_view seq, std::vector<KeyCode>& out) {
  size_t pos = 0;
  long c = DecodeUtf8(seq, pos);
  if (c < 0) {  // not UTF-8: a Latin-1 terminal's letter, say
    AppendScan(out, kScanRefused);
    return;
  }
  if (pos < seq.size()) {
    const long accent = DecodeUtf8(seq, pos);
    long composed = -1;
    for (const Composition& k : kCompositions) {
      if (k.letter == c && k.accent == accent) composed = k.composed;
    }
    c = composed;
  }
  // The section and pilcrow signs have the codes of two controls: marked, so
  // they are typed as characters. Other control pictures are no text.
  const int b = c < 0x20 ? -1 : UnicodeToCp437(static_cast<char32_t>(c));
  if (b == 0x14 || b == 0x15) {
    out.push_back({static_cast<uint8_t>(b), false, true});
  } else if (b < 0x20 || b == 0x7F) {
    AppendScan(out, kScanRefused);
  } else {
    out.push_back({static_cast<uint8_t>(b), false});
  }
}

}  // namespace

// A character, a CR LF pair, a character with the combining accent after it,
// or an escape sequence.
size_t KeySequenceLength(std::string_view bytes) {
  if (bytes.empty()) return 0;
  const uint8_t lead = static_cast<uint8_t>(bytes[0]);
  if (lead == static_cast<uint8_t>(kEsc)) return EscapeLength(bytes);
  // A pasted line ends in CR LF: one Enter. A CR alone does not wait for more.
  if (lead == '\r') return bytes.size() > 1 && bytes[1] == '\n' ? 2 : 1;
  const size_t want = Utf8Length(lead);
  for (size_t i = 1; i < want; ++i) {
    if (i >= bytes.size()) return 0;
    if ((static_cast<uint8_t>(bytes[i]) & 0xC0) != 0x80) return i;
  }
  if (lead < 0x20 || lead == 0x7F) return want;
  bool arriving = false;
  const size_t accent = CombiningLength(bytes.substr(want), arriving);
  if (arriving) return 0;
  return want + accent;
}

void AppendKeyCodes(std::string_view seq, std::vector<KeyCode>& out) {
  if (seq.empty()) return;
  const uint8_t lead = static_cast<uint8_t>(seq[0]);
  if (lead == static_cast<uint8_t>(kEsc)) {
    if (KeySequenceLength(seq) != seq.size()) {
      // Cut short, or Esc alone: the Esc key (Esc Esc is one), and whatever
      // followed it was typed.
      out.push_back({kKeyEsc, false});
      seq.remove_prefix(seq.size() > 1 && seq[1] == kEsc ? 2 : 1);
      const std::vector<KeyCode> typed = DecodeKeyBytes(seq);
      out.insert(out.end(), typed.begin(), typed.end());
    } else if (seq.size() == 2 && IsDigit(seq[1])) {
      // For terminals that keep F10 for their own menu, as mc does.
      AppendScan(out, seq[1] == '0' ? kScanF10 : static_cast<uint8_t>(kScanF1 + (seq[1] - '1')));
    } else if (seq == "\x1bOM") {
      out.push_back({kKeyEnter, false});  // the keypad's Enter in application mode
    } else if (seq[1] != kEsc) {
      if (const uint8_t scan = EscapeScan(seq)) AppendScan(out, scan);
    }
    return;  // Alt with a key, or a key not known here
  }
  if (lead >= 0x80 || (seq.size() > 1 && lead >= 0x20)) {
    AppendCharacter(seq, out);
  } else if (lead == '\r' || lead == '\n') {
    out.push_back({kKeyEnter, false});
  } else if (lead == 0x7F || lead == 0x08) {
    out.push_back({kKeyBackspace, false});
  } else if (lead != 0) {  // a NUL would read as the start of an extended key
    out.push_back({lead, false});
  }
}

std::vector<KeyCode> DecodeKeyBytes(std::string_view bytes) {
  std::vector<KeyCode> out;
  while (!bytes.empty()) {
    size_t n = KeySequenceLength(bytes);
    if (n == 0) n = bytes.size();
    AppendKeyCodes(bytes.substr(0, n), out);
    bytes.remove_prefix(n);
  }
  return out;
}
