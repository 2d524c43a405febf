// File layer over POSIX.
#include "run/files.h"

#include <sys/stat.h>

namespace {
constexpr uint32_t kPermissionBits = 07777;
}

bool FileExists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

uint32_t FileAttributes(const std::string& path) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return 0;
  return static_cast<uint32_t>(st.st_mode) & kPermissionBits;
}
