// List mode: the file and its three names on standard output.
#pragma once

#include "state/values.h"

[[noreturn]] void ListNames(const ShortString& family, const ShortString& style,
                            const ShortString& full);
