// File layer over POSIX.
#include "platform/files.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "platform/console.h"

FileLayerProbe FileProbe;

namespace {
// The temporary output's name, kept in plain storage for the signal handlers.
char pendingOutput[PATH_MAX];
volatile sig_atomic_t outputPending = 0;
}  // namespace

namespace {

constexpr uint32_t kPermissionBits = 07777;
constexpr int kCriticalBase = 150;
constexpr int kWriteProtected = 0;  // device error numbers of a PC
constexpr int kNotReady = 2;
constexpr int kGeneralFailure = 12;
constexpr int kShortWrite = 101;

// A write or flush that could not store everything: a full disk, a quota, a
// file-size limit.
int WriteErrorCode(int errnoValue) {
  return errnoValue == ENOSPC || errnoValue == EFBIG || errnoValue == EDQUOT
             ? kShortWrite
             : PcErrorCode(errnoValue);
}

// A signal that breaks into a system call is the user's interrupt, if any.
bool Interrupted() {
  if (errno != EINTR) return false;
  ActOnInterrupt();
  return true;
}

}  // namespace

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
    if (n < 0) return WriteErrorCode(errno);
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

bool IsRegularFile(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool IsEntryHere(const std::string& name) {
  struct stat st;
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
         lstat(name.c_str(), &st) == 0;
}

namespace {
constexpr int kMemoryFd = -2;
size_t memoryPosition = 0;
}  // namespace

int OpenForReading(const std::string& path, FileHandle& file) {
  if (FileProbe.memoryInput != nullptr) {
    file.fd = kMemoryFd;
    file.regular = true;
    memoryPosition = 0;
    return 0;
  }
  // Without O_NONBLOCK a FIFO put in the file's place would wait for a writer.
  do {
    file.fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  } while (file.fd < 0 && Interrupted());
  if (file.fd < 0) return PcErrorCode(errno);
  struct stat st;
  if (fstat(file.fd, &st) != 0) return PcErrorCode(errno);
  file.regular = S_ISREG(st.st_mode);
  return 0;
}

int QueryFileSize(FileHandle file, int64_t& size) {
  if (file.fd == kMemoryFd) {
    size = static_cast<int64_t>(FileProbe.memoryInput->size());
    return 0;
  }
  struct stat st;
  if (fstat(file.fd, &st) != 0) return PcErrorCode(errno);
  size = st.st_size;
  return 0;
}

int ReadPiece(FileHandle file, uint8_t* into, size_t size, size_t& got) {
  const size_t request = FileProbe.readRequests.size();
  FileProbe.readRequests.push_back(size);
  if (static_cast<int>(request) == FileProbe.shortReadAt && size > 0) --size;
  got = 0;
  if (file.fd == kMemoryFd) {
    const std::string& bytes = *FileProbe.memoryInput;
    got = std::min(size, bytes.size() - std::min(memoryPosition, bytes.size()));
    if (got > 0) std::memcpy(into, bytes.data() + memoryPosition, got);
    memoryPosition += got;
    return 0;
  }
  while (got < size) {
    const ssize_t n = read(file.fd, into + got, size - got);
    if (n < 0 && Interrupted()) continue;
    if (n < 0) return PcErrorCode(errno);
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  return 0;
}

int SeekToStart(FileHandle file) {
  if (file.fd == kMemoryFd) {
    memoryPosition = 0;
    return 0;
  }
  return lseek(file.fd, 0, SEEK_SET) < 0 ? PcErrorCode(errno) : 0;
}

int CloseFile(FileHandle& file) {
  if (file.fd == kMemoryFd) {
    file.fd = -1;
    return 0;
  }
  const int r = close(file.fd);
  file.fd = -1;
  // Linux closes the descriptor even when close reports EINTR.
  return r != 0 && errno != EINTR ? PcErrorCode(errno) : 0;
}

namespace {

std::string DirectoryOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// The file a name stands for: symbolic links followed, also to a target that
// does not exist yet, so a link stays a link.
std::string ResolveOutputPath(std::string path) {
  constexpr int kMaxLinks = 40;  // as the kernel allows
  for (int i = 0; i < kMaxLinks; ++i) {
    struct stat st;
    if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    char target[PATH_MAX];
    const ssize_t n = readlink(path.c_str(), target, sizeof target - 1);
    if (n <= 0) return path;
    const std::string link(target, static_cast<size_t>(n));
    path = link[0] == '/' ? link : DirectoryOf(path) + "/" + link;
  }
  return path;  // a loop: the rename will report it
}

mode_t CurrentUmask() {
  const mode_t mask = umask(0);
  umask(mask);
  return mask;
}

}  // namespace

int CreateOutput(const std::string& path, bool mayReplaceReadOnly, OutputFile& out) {
  out.finalPath = ResolveOutputPath(path);
  struct stat st;
  const bool exists = stat(out.finalPath.c_str(), &st) == 0;
  // Read-only is the absence of write permission, also for root, as the
  // read-only attribute held on a PC for everybody.
  if (exists && !mayReplaceReadOnly) {
    if ((st.st_mode & 0222) == 0) return EACCES;
    if (access(out.finalPath.c_str(), W_OK) != 0) return PcErrorCode(errno);  // EROFS too
  }
  out.tempPath = DirectoryOf(out.finalPath) + "/.glyphtag-XXXXXX";
  if (out.tempPath.size() >= sizeof pendingOutput) return ENAMETOOLONG;
  std::vector<char> name(out.tempPath.begin(), out.tempPath.end());
  name.push_back('\0');
  std::memcpy(pendingOutput, name.data(), name.size());
  outputPending = 1;  // set before the file exists: a signal may come at any time
  do {
    out.fd = mkostemp(pendingOutput, O_CLOEXEC);
  } while (out.fd < 0 && Interrupted());
  if (out.fd < 0) {
    outputPending = 0;
    return PcErrorCode(errno);
  }
  out.tempPath = pendingOutput;
  const mode_t mode = exists ? (st.st_mode & kPermissionBits) : (0666 & ~CurrentUmask());
  // Only root may give a file away; for anybody else the new file stays theirs.
  if (exists && fchown(out.fd, st.st_uid, st.st_gid) != 0 && errno != EPERM) {
    return PcErrorCode(errno);
  }
  if (fchmod(out.fd, mode) != 0) return PcErrorCode(errno);
  return 0;
}

int WriteOutputPiece(OutputFile& out, const uint8_t* data, size_t size) {
  FileProbe.writeRequests.push_back(size);
  return WriteFully(out.fd, data, size);
}

int CommitOutput(OutputFile& out) {
  if (fsync(out.fd) != 0) return WriteErrorCode(errno);
  const int fd = out.fd;
  out.fd = -1;
  if (close(fd) != 0 && errno != EINTR) return PcErrorCode(errno);
  if (rename(out.tempPath.c_str(), out.finalPath.c_str()) != 0) return PcErrorCode(errno);
  // The file was flushed before the rename: a crash leaves the old file or the new one.
  outputPending = 0;
  return 0;
}

void RemovePendingOutput() {
  if (outputPending) {
    unlink(pendingOutput);
    outputPending = 0;
  }
}
