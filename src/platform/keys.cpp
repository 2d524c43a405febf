// Key decoding for xterm, VT220 and Linux-console sequences.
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

// Length of an escape sequence starting at bytes[0] == ESC, or 0 for "not yet".
size_t EscapeLength(std::string_view bytes) {
  if (bytes.size() < 2) return 0;
  const char kind = bytes[1];
  if (kind != '[' && kind != 'O') return 1;  // Esc, then another key
  size_t i = 2;
  // The Linux console sends F1 to F5 as ESC [ [ A to E.
  if (kind == '[' && i < bytes.size() && bytes[i] == '[') {
    return bytes.size() > 3 ? 4 : 0;
  }
  while (i < bytes.size() && IsParameter(static_cast<uint8_t>(bytes[i]))) ++i;
  while (i < bytes.size() && IsIntermediate(static_cast<uint8_t>(bytes[i]))) ++i;
  if (i >= bytes.size()) return i >= kLongestSequence ? i : 0;
  if (IsFinal(static_cast<uint8_t>(bytes[i]))) return i + 1;
  return i;  // broken sequence: swallow what came before the stray byte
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

// Scan code for a final letter of ESC [ or ESC O, 0 if unknown.
uint8_t LetterScan(char final) {
  switch (final) {
    case 'A': return kScanUp;
    case 'B': return kScanDown;
    case 'C': return kScanRight;
    case 'D': return kScanLeft;
    case 'H': return kScanHome;
    case 'F': return kScanEnd;
    case 'P': case 'Q': case 'R': case 'S':
      return static_cast<uint8_t>(kScanF1 + (final - 'P'));
    case 'Z': return kScanShiftTab;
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
  return LetterScan(final);
}

}  // namespace

size_t KeySequenceLength(std::string_view bytes) {
  if (bytes.empty()) return 0;
  const uint8_t lead = static_cast<uint8_t>(bytes[0]);
  if (lead == static_cast<uint8_t>(kEsc)) return EscapeLength(bytes);
  const size_t want = Utf8Length(lead);
  for (size_t i = 1; i < want; ++i) {
    if (i >= bytes.size()) return 0;
    if ((static_cast<uint8_t>(bytes[i]) & 0xC0) != 0x80) return i;
  }
  return want;
}

void AppendKeyCodes(std::string_view seq, std::vector<KeyCode>& out) {
  if (seq.empty()) return;
  const uint8_t lead = static_cast<uint8_t>(seq[0]);
  if (lead == static_cast<uint8_t>(kEsc)) {
    if (seq.size() == 1) {
      out.push_back({kKeyEsc, false});
    } else if (seq.size() >= 3 && (seq[1] == '[' || seq[1] == 'O') &&
               IsFinal(static_cast<uint8_t>(seq.back()))) {
      if (const uint8_t scan = EscapeScan(seq)) AppendScan(out, scan);
    }
    return;
  }
  if (lead >= 0x80) {
    size_t pos = 0;
    const long c = DecodeUtf8(seq, pos);
    const int b = c < 0x80 ? -1 : UnicodeToCp437(static_cast<char32_t>(c));
    if (b >= 0x80) out.push_back({static_cast<uint8_t>(b), false});
    return;
  }
  if (lead == '\r' || lead == '\n') {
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
