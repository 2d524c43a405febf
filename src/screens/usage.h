// The plain answers to --help and --version, for a shell and a pipe.
#pragma once

// Both write to standard output and end the run with exit code 0.
[[noreturn]] void ShowUsage();
[[noreturn]] void ShowVersion();
