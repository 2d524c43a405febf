// The screens as the user must see them, written once for the in-memory and
// the terminal tests: UTF-8, one string a row, trailing blanks left out.
#pragma once

#include <string>
#include <vector>

// The rows of a help page (1 to 4) above its footer, and the footer.
std::vector<std::string> ExpectedHelpRows(int page);
std::string ExpectedHelpFooter(int page);

struct ExpectedNames {
  std::string family, style, full;
};

// Rows 1 to 25 of the name editor showing the names found and the fields.
std::vector<std::string> ExpectedEditorRows(const ExpectedNames& found,
                                            const ExpectedNames& fields);

// The text without its trailing blanks.
std::string TrimmedRow(std::string row);
// Repeats s n times (box-drawing characters are several bytes in UTF-8).
std::string Repeat(const std::string& s, size_t n);
