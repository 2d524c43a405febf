// The name listing, written to standard output so it can be redirected, as
// text or as JSON.
#include "screens/listing.h"

#include <cstdio>

#include "platform/console.h"
#include "platform/cp437.h"

namespace {

// A control in a name or a file name shows as its picture and cannot forge
// a line of the listing.
void WriteListingLine(const ListingRow& row) {
  int err = WriteText(Channel::Output, row.label);
  if (err == 0) err = WriteOutsideText(Channel::Output, row.value);
  if (err == 0) err = WriteText(Channel::Output, "\r\n");
  if (err != 0) RunTimeError(err, "ListNames");
}

void AppendJsonCharacter(std::string& out, char32_t c) {
  switch (c) {
    case '"': out += "\\\""; return;
    case '\\': out += "\\\\"; return;
    case '\n': out += "\\n"; return;
    case '\r': out += "\\r"; return;
    case '\t': out += "\\t"; return;
    default: break;
  }
  if (c < 0x20) {
    char escaped[8];
    std::snprintf(escaped, sizeof escaped, "\\u%04X", static_cast<unsigned>(c));
    out += escaped;
  } else {
    AppendUtf8(out, c);
  }
}

// UTF-16 as a JSON string; a surrogate without its partner is no character.
std::string JsonText(const std::u16string& text) {
  std::string out = "\"";
  for (size_t i = 0; i < text.size(); ++i) {
    char32_t c = text[i];
    const bool pair = c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() &&
                      text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF;
    if (pair) {
      c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00u);
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = 0xFFFD;
    }
    AppendJsonCharacter(out, c);
  }
  return out + "\"";
}

// A file name as typed: bytes that are not UTF-8 are no characters.
std::string JsonPath(std::string_view path) {
  std::string out = "\"";
  size_t pos = 0;
  while (pos < path.size()) {
    const long c = DecodeUtf8(path, pos);
    AppendJsonCharacter(out, c < 0 ? 0xFFFD : static_cast<char32_t>(c));
  }
  return out + "\"";
}

std::string JsonName(const std::optional<std::u16string>& name) {
  return name ? JsonText(*name) : "null";
}

std::string JsonHex(const std::string& bytes) {
  static const char kDigits[] = "0123456789abcdef";
  std::string out = "\"";
  for (const char b : bytes) {
    out += kDigits[static_cast<uint8_t>(b) >> 4];
    out += kDigits[static_cast<uint8_t>(b) & 0x0F];
  }
  return out + "\"";
}

}  // namespace

void ListNamesAsJson(std::string_view file, const std::optional<std::u16string>& family,
                     const std::optional<std::u16string>& style,
                     const std::optional<std::u16string>& full,
                     const std::vector<FoundRecord>& records) {
  std::string json = "{\"file\": " + JsonPath(file) + ", \"family\": " +
                     JsonName(family) + ", \"style\": " + JsonName(style) + ", \"full\": " +
                     JsonName(full) + ", \"records\": [";
  for (size_t i = 0; i < records.size(); ++i) {
    const FoundRecord& r = records[i];
    json += i == 0 ? "\n" : ",\n";
    json += "  {\"platform\": " + std::to_string(r.key.platform) +
            ", \"encoding\": " + std::to_string(r.key.encoding) +
            ", \"language\": " + std::to_string(r.key.language) +
            ", \"nameID\": " + std::to_string(r.key.nameId) + ", " +
            (r.whole ? "\"text\": " + JsonText(r.text) : "\"hex\": " + JsonHex(r.bytes)) + "}";
  }
  json += records.empty() ? "]}\n" : "\n]}\n";
  // Already UTF-8: the bytes as they are, not code page 437 text.
  if (const int err = WriteStandardOutputBytes(json)) RunTimeError(err, "ListNames");
  CloseChannel(Channel::ScreenOut);
  EndProcess(0);
}

void ListChanges(const std::vector<ChangedRecord>& changes) {
  std::string lines;
  for (const ChangedRecord& c : changes) {
    char language[8];
    std::snprintf(language, sizeof language, "0x%04X", c.key.language);
    lines += "name ID " + std::to_string(c.key.nameId) + ", platform " +
             std::to_string(c.key.platform) + ", encoding " + std::to_string(c.key.encoding) +
             ", language " + language + ": " + JsonName(c.before) + " -> " + JsonText(c.after) +
             "\n";
  }
  // Already UTF-8, as the JSON listing is.
  if (const int err = WriteStandardOutputBytes(lines)) RunTimeError(err, "ListChanges");
  CloseChannel(Channel::ScreenOut);
  EndProcess(0);
}

void ListNames(const std::vector<ListingRow>& rows) {
  AttachOutputToStandardOutput();
  if (const int err = WriteText(Channel::Output, "\r\n")) RunTimeError(err, "ListNames");
  for (const ListingRow& row : rows) WriteListingLine(row);
  CloseChannel(Channel::Output);
  CloseChannel(Channel::ScreenOut);
  EndProcess(0);
}
