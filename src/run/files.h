// The file layer: the only code that asks the operating system about files.
#pragma once

#include <cstdint>
#include <string>

// True when the path names something that is not a directory.
bool FileExists(const std::string& path);

// The permission bits of a file (the attribute word), or 0 when they cannot be had.
uint32_t FileAttributes(const std::string& path);
