// List mode: the file and its three names on standard output, or every name
// record as JSON.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "state/values.h"

// A line of the listing: its label (one of those below), then a value from
// outside, shown with its controls as pictures.
struct ListingRow {
  const char* label;
  ShortString value;
};
// The labels, each as wide as the others: every value starts in column 19.
inline constexpr char kListingFile[] = "File:             ";
inline constexpr char kListingFamily[] = "Font family name: ";
inline constexpr char kListingStyle[] = "Font style name:  ";
inline constexpr char kListingFull[] = "Full font name:   ";

// Writes the listing on standard output (an empty line, then the rows) and
// ends the run.
[[noreturn]] void ListNames(const std::vector<ListingRow>& rows);

// Reads Shared.InFilePath; writes the three names (null where the font has
// none) and every record, in the table's order, as one JSON object on
// standard output (a record's text when it decodes exactly to whole
// characters, else its bytes) and ends the run.
[[noreturn]] void ListNamesAsJson(const std::optional<std::u16string>& family,
                                  const std::optional<std::u16string>& style,
                                  const std::optional<std::u16string>& full,
                                  const std::vector<FoundRecord>& records);
