// The banner: the program's title and maker's notice in a double-lined box.
#pragma once

#include <string>
#include <vector>

constexpr char kProgramTitle[] = "GLYPHTAG 2.0";
constexpr char kMakerNotice[] = "Copyright (C) 2026 by the glyphtag project's developers";
static_assert(sizeof kMakerNotice - 1 == 55, "the editor's title row has room for 55");

// The four lines of the banner, 79 columns each, and their writing to the screen.
std::vector<std::string> BannerLines();
void WriteBanner();
