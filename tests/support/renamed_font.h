// The check of a renamed font that the rebuild tests, the screen tests and
// the fuzz target share.
#pragma once

#include <map>
#include <string>

// The new string of each name record a rename replaced, by record index.
using NewRecordStrings = std::map<int, std::string>;

// Empty when `out` is `in` renamed: the whole-font sum and every table's
// checksum right, the same directory, every table but the naming table kept
// byte for byte (head all but its adjustment), and the naming table holding
// the same records with these new strings and every other string as it was.
// Otherwise the first problem found. Safe on any bytes.
std::string RenamedFontProblem(const std::string& in, const std::string& out,
                               const NewRecordStrings& fresh);
// The same for the tables but the naming table alone: for a rename that
// changes the naming table's records too (a record added).
std::string TablesProblem(const std::string& in, const std::string& out);

// The records a rename to these names replaces: the last Microsoft US English
// records of name IDs 1, 2 and 4 of `in`, with the names in UTF-16BE.
NewRecordStrings MicrosoftNames(const std::string& in, const std::string& family,
                                const std::string& style, const std::string& full);
