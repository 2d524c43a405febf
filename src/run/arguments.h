// The command line: run mode, banner, input and output files, the new family name.
#pragma once

#include <string>
#include <string_view>
#include <vector>

constexpr char kProgramTitle[] = "GLYPHTAG 2.0";
constexpr char kMakerNotice[] = "Copyright (C) 2026 by the glyphtag project's developers";
static_assert(sizeof kMakerNotice - 1 == 55, "the editor's title row has room for 55");

void ParseArguments();
void UpperCase(std::string& s);
// The four lines of the banner, 79 columns each, and their writing to the screen.
std::vector<std::string> BannerLines();
void WriteBanner();

// A typed (UTF-8) file name as the program shows it: code page 437, "?" for
// what the code page lacks, upper-cased, at most 255 characters.
std::string ShownFileName(std::string_view typed);
