// The help pager: four pages of usage text, PgDn/PgUp to page, Esc to leave.
#pragma once

#include <string>
#include <vector>

constexpr int kHelpPages = 4;

// The rows of a page (1 to 4) above its footer, and the footer itself.
std::vector<std::string> HelpPageRows(int page);
std::string HelpFooter(int page);

[[noreturn]] void ShowHelp();
