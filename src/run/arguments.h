// The command line: run mode, banner, input and output files, the new family name.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// Reads Shared.Arguments; sets Shared.InFileName, InFilePath, OutFileName,
// OutFilePath, ChangeRequested, Interactive, OutAttrSaved and, in automatic
// mode, NewFamily and RenameAll. May end in the help pager or ErrorExit.
void ParseArguments();
void UpperCase(std::string& s);

// A typed (UTF-8) file name as the program shows it: code page 437, "?" for
// what the code page lacks, upper-cased, at most 255 characters.
std::string ShownFileName(std::string_view typed);
