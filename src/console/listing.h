// List mode: the file and its three names on standard output.
#pragma once

#include "state/values.h"

// Reads Shared.InFileName; writes the listing on standard output and ends the run.
[[noreturn]] void ListNames(const ShortString& family, const ShortString& style,
                            const ShortString& full);
