// File layer over POSIX.
#include "run/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "console/console.h"

// Wraps the POSIX file calls so that opening, sizing, reading, writing, seeking and closing return
// 0 or an error number, while the two queries by path answer false or 0 when stat fails. Opening,
// reading and writing try again after a signal, once the interrupt has been acted on.
FileLayerProbe FileProbe;

namespace {

constexpr uint32_t kPermissionBits = 07777;
constexpr int kCriticalBase = 150;
constexpr int kWriteProtected = 0;  // device error numbers of a PC
constexpr int kNotReady = 2;
constexpr int kGeneralFailure = 12;
constexpr int kShortWrite = 101;

// A signal that breaks into a system call is the user's interrupt, if any.
bool Interrupted() {
  if (errno != EINTR) return false;
  ActOnInterrupt();
  return true;
}

}  // namespace

// EROFS becomes 150, ENXIO 152 and EIO 162; any other errno passes through as it is.
int PcErrorCode(int errnoValue) {
  switch (errnoValue) {
    case EROFS: return kCriticalBase + kWriteProtected;
    case ENOMEDIUM: case ENXIO: case ENODEV: return kCriticalBase + kNotReady;
    case EIO: return kCriticalBase + kGeneralFailure;
    default: return errnoValue;
  }
}

int WriteFully(int fd, const uint8_t* data, size_t size) {
  while (size > 0) {
    const ssize_t n = write(fd, data, size);
    if (n < 0 && Interrupted()) continue;
    if (n < 0) return errno == ENOSPC || errno == EFBIG ? kShortWrite : PcErrorCode(errno);
    // No progress without an error reports the same code as a full disk; looping on could spin
    // forever.
    if (n == 0) return kShortWrite;
    data += n;
    size -= static_cast<size_t>(n);
  }
  return 0;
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

int OpenForReading(const std::string& path, FileHandle& file) {
  do {
    file.fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  } while (file.fd < 0 && Interrupted());
  return file.fd < 0 ? PcErrorCode(errno) : 0;
}

int QueryFileSize(FileHandle file, int64_t& size) {
  struct stat st;
  if (fstat(file.fd, &st) != 0) return PcErrorCode(errno);
  size = st.st_size;
  return 0;
}

int ReadPiece(FileHandle file, uint8_t* into, size_t size, size_t& got) {
  // Taken before the push, so shortReadAt counts requests from 0; the log keeps the size asked
  // for, not the one cut by a byte.
  const size_t request = FileProbe.readRequests.size();
  FileProbe.readRequests.push_back(size);
  if (static_cast<int>(request) == FileProbe.shortReadAt && size > 0) --size;
  got = 0;
  while (got < size) {
    const ssize_t n = read(file.fd, into + got, size - got);
    if (n < 0 && Interrupted()) continue;
    if (n < 0) return PcErrorCode(errno);
    // End of file is no error: the caller sees it as got below size.
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  return 0;
}

int SeekToStart(FileHandle file) {
  return lseek(file.fd, 0, SEEK_SET) < 0 ? PcErrorCode(errno) : 0;
}

int CloseFile(FileHandle& file) {
  const int r = close(file.fd);
  // Cleared even when close fails, so a second close can't hit a descriptor number that has since
  // been reused.
  file.fd = -1;
  // Linux closes the descriptor even when close reports EINTR.
  return r != 0 && errno != EINTR ? PcErrorCode(errno) : 0;
}
