// List mode: the file and its three names on standard output, or every name
// record as JSON.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "state/values.h"

// Reads Shared.InFileName; writes the listing on standard output and ends the run.
[[noreturn]] void ListNames(const ShortString& family, const ShortString& style,
                            const ShortString& full);

// Reads Shared.InFilePath; writes the three names (null where the font has
// none) and every record, in the table's order, as one JSON object on
// standard output (a record's text when it decodes exactly to whole
// characters, else its bytes) and ends the run.
[[noreturn]] void ListNamesAsJson(const std::optional<std::u16string>& family,
                                  const std::optional<std::u16string>& style,
                                  const std::optional<std::u16string>& full,
                                  const std::vector<FoundRecord>& records);
