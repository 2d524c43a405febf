// The help pager: four pages of usage text, PgDn/PgUp to page, Esc to leave.
#pragma once

#include <string>
#include <vector>

#include "platform/keys.h"

constexpr int kHelpPages = 4;

// The rows of a page (1 to 4) above its footer, and the footer itself.
std::vector<std::string> HelpPageRows(int page);
std::string HelpFooter(int page);

// What the pager does with a key, and the keys it acts on: every other key
// is ignored.
enum class PagerAction { NextPage, PreviousPage, Leave, Redraw };
const std::vector<KeyRow<PagerAction>>& PagerKeys();

[[noreturn]] void ShowHelp();
