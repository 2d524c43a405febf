// List mode: the file and its three names on standard output, or every name
// record as JSON.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "state/values.h"

// Reads Shared.InFileName; writes the listing on standard output and ends the run.
[[noreturn]] void ListNames(const ShortString& family, const ShortString& style,
                            const ShortString& full);

// A name record as the JSON listing gives it: its text when glyphtag decodes
// it exactly, else its bytes.
struct ListedRecord {
  uint16_t platform;
  uint16_t encoding;
  uint16_t language;
  uint16_t nameId;
  bool decoded;
  std::u16string text;
  std::string bytes;
};

// Reads Shared.InFilePath; writes the three names and every record, in the
// table's order, as one JSON object on standard output and ends the run.
[[noreturn]] void ListNamesAsJson(const std::u16string& family, const std::u16string& style,
                                  const std::u16string& full,
                                  const std::vector<ListedRecord>& records);
