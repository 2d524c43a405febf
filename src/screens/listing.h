// List mode: the file and its three names on standard output, or every name
// record as JSON.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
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

// Writes the file's path and its three names (null where the font has
// none) and every record, in the table's order, as one JSON object on
// standard output (a record's text when it decodes exactly to whole
// characters, else its bytes) and ends the run.
[[noreturn]] void ListNamesAsJson(std::string_view file,
                                  const std::optional<std::u16string>& family,
                                  const std::optional<std::u16string>& style,
                                  const std::optional<std::u16string>& full,
                                  const std::vector<FoundRecord>& records);

// A record a rename would change: its text before (none for a record it
// adds) and after.
struct ChangedRecord {
  NameKey key;
  std::optional<std::u16string> before;
  std::u16string after;
};
// A dry run's list: a line for each record, in the table's order, on
// standard output ("name ID 6, platform 3, encoding 1, language 0x0409:
// "Lohit-Tamil" -> "Eco-Fam"", the texts as JSON strings), and ends the run.
[[noreturn]] void ListChanges(const std::vector<ChangedRecord>& changes);
