// The driver: the fixed sequence of stages over the run's shared values.
#pragma once

#include <string>
#include <vector>

// The font stages that read it: loading to the name records.
void ReadFont();
// The stages from the family's other records to the checksums.
void RenameFont();
// A rename's stages from loading to the checksums: everything but the write.
void PrepareFont();

// The whole run, from colours to exit; never returns.
[[noreturn]] void RunGlyphtag(const std::vector<std::string>& arguments);
