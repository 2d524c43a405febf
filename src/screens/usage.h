// The plain answers to --help and --version, for a shell and a pipe.
#pragma once

// The text --help writes before the documentation's place.
const char* UsageText();

// Both write to standard output and end the run with exit code 0.
[[noreturn]] void ShowUsage();
[[noreturn]] void ShowVersion();
