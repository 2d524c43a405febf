// File layer over POSIX.
#include "platform/files.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "platform/console.h"

FileLayerProbe FileProbe;

namespace {

constexpr uint32_t kPermissionBits = 07777;
// What a new file asks for: the kernel takes the umask, or the directory's
// default ACL, from it as for any program's new file.
constexpr mode_t kNewFileMode = 0666;
// A file that is to replace another one is the user's own until it gets the
// replaced file's mode.
constexpr mode_t kReplacementMode = 0600;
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

// Linux closes the descriptor even when close reports EINTR.
int CloseReporting(int fd) { return close(fd) != 0 && errno != EINTR ? PcErrorCode(errno) : 0; }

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

PathKind KindOfPath(const std::string& path) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) {
    return errno == ENAMETOOLONG ? PathKind::NameTooLong : PathKind::Missing;
  }
  if (S_ISDIR(st.st_mode)) return PathKind::Directory;
  return S_ISREG(st.st_mode) ? PathKind::Regular : PathKind::Other;
}

std::string ProgramFilePath() {
  char path[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", path, sizeof path);
  return n > 0 && static_cast<size_t>(n) < sizeof path ? std::string(path, static_cast<size_t>(n))
                                                       : std::string();
}

bool IsDirectoryEntry(const std::string& path) {
  const std::string name = path.substr(path.rfind('/') + 1);  // all of it without a "/"
  struct stat st;
  return !name.empty() && name != "." && name != ".." && lstat(path.c_str(), &st) == 0;
}

namespace {

bool SameEntry(const std::string& a, const std::string& b, bool directory) {
  struct stat first, second;
  return stat(a.c_str(), &first) == 0 && stat(b.c_str(), &second) == 0 &&
         S_ISDIR(first.st_mode) == directory && first.st_dev == second.st_dev &&
         first.st_ino == second.st_ino;
}

}  // namespace

bool IsSameDirectory(const std::string& a, const std::string& b) { return SameEntry(a, b, true); }

bool IsSameFile(const std::string& a, const std::string& b) { return SameEntry(a, b, false); }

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
  file.size = st.st_size;
  return 0;
}

int QueryFileSize(FileHandle file, int64_t& size) {
  if (file.fd == kMemoryFd) {
    size = static_cast<int64_t>(FileProbe.memoryInput->size());
    return 0;
  }
  size = file.size;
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

int CloseFile(FileHandle& file) {
  if (file.fd == kMemoryFd) {
    file.fd = -1;
    return 0;
  }
  const int fd = file.fd;
  file.fd = -1;
  return CloseReporting(fd);
}

namespace {

constexpr int kMaxLinks = 40;  // as the kernel follows them
constexpr uint32_t kAnyWrite = 0222;

// "a/b/c" is the entry "c" of the directory "a/b"; "c" one of ".".
void SplitPath(const std::string& path, std::string& dir, std::string& name) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) {
    dir = ".";
    name = path;
  } else {
    dir = slash == 0 ? "/" : path.substr(0, slash);
    name = path.substr(slash + 1);
  }
}

void CloseQuietly(int fd) {
  if (fd >= 0) close(fd);
}

// The kernel's fs.protected_symlinks rule: in a sticky world-writable
// directory (/tmp) only a link of the user's own or of the directory's owner
// is followed, so nobody can plant one there to steer another user's write.
bool MayFollow(int dirFd, const struct stat& link) {
  struct stat dir;
  if (fstat(dirFd, &dir) != 0) return false;
  const bool shared = (dir.st_mode & S_ISVTX) != 0 && (dir.st_mode & S_IWOTH) != 0;
  return !shared || link.st_uid == geteuid() || link.st_uid == dir.st_uid;
}

// Where the output goes: the entry a name stands for, as a directory (opened
// by the kernel, which follows the links on the way) and a name in it.
struct OutputEntry {
  int dirFd = -1;
  std::string name;
  bool exists = false;
  struct stat st {};
  // A link whose text names nothing, though the kernel follows it (a /proc
  // link to a pipe): the entry is reached only through that link.
  int linkDirFd = -1;
  std::string linkName;
};

// Follows the links of the last component itself, so that the new file can
// replace the entry at the end of them and a link stays a link; their count
// and the protected-link rule are the kernel's.
int FindOutputEntry(const std::string& path, OutputEntry& entry) {
  std::string current = path;
  int base = AT_FDCWD;  // where a relative name starts: a link's own directory
  for (int links = 0;;) {
    std::string dir, name;
    SplitPath(current, dir, name);
    if (name.empty() || name == "." || name == "..") {
      // A name for a directory itself ("fonts/", "."), or for nothing.
      const int fd = openat(base, current.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
      const int err = fd < 0 ? PcErrorCode(errno) : EISDIR;
      CloseQuietly(fd);
      CloseQuietly(entry.linkDirFd);
      return err;
    }
    int dirFd;
    do {
      dirFd = openat(base, dir.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    } while (dirFd < 0 && Interrupted());
    if (dirFd < 0) {
      CloseQuietly(entry.linkDirFd);
      return PcErrorCode(errno);
    }
    struct stat st;
    if (fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
      const int err = errno;
      struct stat through;
      if (err == ENOENT && entry.linkDirFd >= 0 &&
          fstatat(entry.linkDirFd, entry.linkName.c_str(), &through, 0) == 0) {
        CloseQuietly(dirFd);
        entry.exists = true;
        entry.st = through;
        return 0;
      }
      CloseQuietly(entry.linkDirFd);
      entry.linkDirFd = -1;
      if (err != ENOENT) {
        CloseQuietly(dirFd);
        return PcErrorCode(err);
      }
      entry.dirFd = dirFd;
      entry.name = name;
      return 0;
    }
    if (!S_ISLNK(st.st_mode)) {
      CloseQuietly(entry.linkDirFd);
      entry.linkDirFd = -1;
      entry.dirFd = dirFd;
      entry.name = name;
      entry.exists = true;
      entry.st = st;
      return 0;
    }
    char target[PATH_MAX];
    const ssize_t n = readlinkat(dirFd, name.c_str(), target, sizeof target);
    int err = 0;
    if (++links > kMaxLinks) {
      err = ELOOP;
    } else if (!MayFollow(dirFd, st)) {
      err = EACCES;
    } else if (n < 0 || static_cast<size_t>(n) >= sizeof target) {
      err = n < 0 ? PcErrorCode(errno) : ENAMETOOLONG;
    }
    CloseQuietly(entry.linkDirFd);
    entry.linkDirFd = -1;
    if (err != 0) {
      CloseQuietly(dirFd);
      return err;
    }
    entry.linkDirFd = dirFd;
    entry.linkName = name;
    current.assign(target, static_cast<size_t>(n));
    base = dirFd;
  }
}

// The temporary output's directory and name, in plain storage for the
// signal handlers.
char pendingName[NAME_MAX + 1];
volatile sig_atomic_t pendingDirFd = -1;
volatile sig_atomic_t outputPending = 0;

// A fresh ".glyphtag-XXXXXX" as the name to be removed if the run ends early;
// set before the file has it, since a signal may come at any time.
void MarkPending(int dirFd) {
  static const char kLetters[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  uint8_t random[6] = {};
  if (getrandom(random, sizeof random, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof random)) {
    // Only a clash with another run's name is at stake: O_EXCL or link tell.
    static uint32_t counter = 0;
    const uint32_t mix = static_cast<uint32_t>(getpid()) * 2654435761u + ++counter * 40503u +
                         static_cast<uint32_t>(time(nullptr));
    for (size_t i = 0; i < sizeof random; ++i) random[i] = static_cast<uint8_t>(mix >> (4 * i));
  }
  outputPending = 0;
  std::memcpy(pendingName, ".glyphtag-", 10);
  for (size_t i = 0; i < sizeof random; ++i) pendingName[10 + i] = kLetters[random[i] % 62];
  pendingName[16] = '\0';
  pendingDirFd = dirFd;
  outputPending = 1;
}

// O_TMPFILE where the file system offers it: a file without a name, which a
// kill -9 cannot leave behind.
int CreateUnnamed(int dirFd, mode_t mode, int& fd) {
  if (FileProbe.namedTemporaryOnly) return EOPNOTSUPP;
  do {
    fd = openat(dirFd, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
  } while (fd < 0 && Interrupted());
  return fd < 0 ? errno : 0;
}

int CreateNamed(int dirFd, mode_t mode, int& fd) {
  for (int tries = 0; tries < 100; ++tries) {
    MarkPending(dirFd);
    do {
      fd = openat(dirFd, pendingName, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    } while (fd < 0 && Interrupted());
    if (fd >= 0) return 0;
    outputPending = 0;
    if (errno != EEXIST) return PcErrorCode(errno);
  }
  return EEXIST;
}

// Gives the unnamed file its temporary name, once it is complete.
int NameUnnamed(int fd, int dirFd) {
  char self[32];
  std::snprintf(self, sizeof self, "/proc/self/fd/%d", fd);
  for (int tries = 0; tries < 100; ++tries) {
    MarkPending(dirFd);
    int r = linkat(AT_FDCWD, self, dirFd, pendingName, AT_SYMLINK_FOLLOW);
    // Without /proc only a privileged process may link a descriptor.
    if (r != 0 && errno == ENOENT) r = linkat(fd, "", dirFd, pendingName, AT_EMPTY_PATH);
    if (r == 0) return 0;
    outputPending = 0;
    if (errno != EEXIST) return PcErrorCode(errno);
  }
  return EEXIST;
}

// A character device or a FIFO is written into as it stands: never created,
// truncated or replaced (so /dev/null serves as a dry run).
int OpenDirect(const OutputEntry& entry, OutputFile& out) {
  // Without O_NONBLOCK a FIFO with no reader would wait; with it, ENXIO at once.
  const int flags = O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
  do {
    out.fd = entry.linkDirFd >= 0 ? openat(entry.linkDirFd, entry.linkName.c_str(), flags)
                                  : openat(entry.dirFd, entry.name.c_str(), flags | O_NOFOLLOW);
  } while (out.fd < 0 && Interrupted());
  if (out.fd < 0) return PcErrorCode(errno);
  out.direct = true;
  struct stat st;
  if (fstat(out.fd, &st) != 0) return PcErrorCode(errno);
  // What was checked must be what was opened: never write into a file in place.
  if (!(S_ISCHR(st.st_mode) || S_ISFIFO(st.st_mode)) || st.st_ino != entry.st.st_ino ||
      st.st_dev != entry.st.st_dev) {
    return EEXIST;
  }
  const int status = fcntl(out.fd, F_GETFL);
  if (status < 0 || fcntl(out.fd, F_SETFL, status & ~O_NONBLOCK) != 0) return PcErrorCode(errno);
  return 0;
}

// The directory opened for reading, so that its new entry can be flushed
// after the rename: the O_PATH one cannot be. Opened before anything is
// written, so a failure still leaves every file as it was. A directory the
// user may write but not read cannot be flushed by them: the kernel writes
// it back in its own time.
int OpenForFlush(OutputFile& out) {
  do {
    out.flushDirFd = openat(out.dirFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  } while (out.flushDirFd < 0 && Interrupted());
  return out.flushDirFd < 0 && errno != EACCES ? PcErrorCode(errno) : 0;
}

// Closes what an output that failed has open and gives its error.
int Abandon(OutputFile& out, int err) {
  if (err != 0) RemovePendingOutput();
  CloseQuietly(out.fd);
  CloseQuietly(out.dirFd);
  CloseQuietly(out.linkDirFd);
  CloseQuietly(out.flushDirFd);
  out.fd = out.dirFd = out.linkDirFd = out.flushDirFd = -1;
  return err;
}

// The new file in out.dirFd: unnamed where the file system offers it.
int CreateNewFile(OutputFile& out, mode_t mode) {
  const int unnamed = CreateUnnamed(out.dirFd, mode, out.fd);
  out.unnamed = unnamed == 0;
  // Not every file system (nor every kernel) offers unnamed files.
  if (unnamed != 0 && unnamed != EOPNOTSUPP && unnamed != EISDIR && unnamed != EINVAL) {
    return PcErrorCode(unnamed);
  }
  return out.unnamed ? 0 : CreateNamed(out.dirFd, mode, out.fd);
}

// What no output is written into: a directory, a block device (a disk) or a
// socket (no file).
int RefusedKind(const struct stat& st) {
  if (S_ISDIR(st.st_mode)) return EISDIR;
  if (!S_ISREG(st.st_mode) && !S_ISCHR(st.st_mode) && !S_ISFIFO(st.st_mode)) return EOPNOTSUPP;
  return 0;
}

// What an existing output refuses: its kind, or, unless the user agreed to
// replace it, the lack of write permission.
int RefusedExisting(const OutputEntry& entry, bool mayReplaceReadOnly) {
  const struct stat& st = entry.st;
  if (const int err = RefusedKind(st)) return err;
  // Read-only is the absence of write permission, also for root, as the
  // read-only attribute held on a PC for everybody.
  if (!mayReplaceReadOnly) {
    if ((st.st_mode & kAnyWrite) == 0) return EACCES;
    const int r = entry.linkDirFd >= 0
                      ? faccessat(entry.linkDirFd, entry.linkName.c_str(), W_OK, 0)
                      : faccessat(entry.dirFd, entry.name.c_str(), W_OK, 0);
    if (r != 0) return PcErrorCode(errno);  // EROFS too
  }
  return 0;
}

int PrepareOutput(const std::string& path, bool mayReplaceReadOnly, OutputFile& out) {
  OutputEntry entry;
  if (const int err = FindOutputEntry(path, entry)) return err;
  out.dirFd = entry.dirFd;
  out.name = entry.name;
  out.linkDirFd = entry.linkDirFd;
  const struct stat& st = entry.st;
  if (entry.exists) {
    if (const int err = RefusedExisting(entry, mayReplaceReadOnly)) return err;
    if (!S_ISREG(st.st_mode)) return OpenDirect(entry, out);
    // A regular file behind a /proc link has no name to replace.
    if (entry.linkDirFd >= 0) return ENOENT;
  }
  if (const int err = OpenForFlush(out)) return err;
  if (const int err = CreateNewFile(out, entry.exists ? kReplacementMode : kNewFileMode)) {
    return err;
  }
  // A new output keeps what the kernel gave it: a chmod of our own would
  // narrow the ACL mask that a default ACL of the directory set.
  if (!entry.exists) return 0;
  // Only root may give a file away; for anybody else the new file stays theirs.
  // Mostly it already has the owner and group, and a change would only cost.
  struct stat made;
  if (fstat(out.fd, &made) != 0) return PcErrorCode(errno);
  if ((made.st_uid != st.st_uid || made.st_gid != st.st_gid) &&
      fchown(out.fd, st.st_uid, st.st_gid) != 0 && errno != EPERM) {
    return PcErrorCode(errno);
  }
  if (fchmod(out.fd, st.st_mode & kPermissionBits) != 0) return PcErrorCode(errno);
  return 0;
}

}  // namespace

int CreateOutput(const std::string& path, bool mayReplaceReadOnly, OutputFile& out) {
  const int err = PrepareOutput(path, mayReplaceReadOnly, out);
  return err != 0 ? Abandon(out, err) : 0;
}

int ProbeOutput(const std::string& path, bool create, bool mayReplaceReadOnly) {
  OutputEntry entry;
  if (const int err = FindOutputEntry(path, entry)) return err;
  OutputFile probe;
  probe.dirFd = entry.dirFd;
  probe.linkDirFd = entry.linkDirFd;
  int err = entry.exists ? RefusedExisting(entry, mayReplaceReadOnly) : 0;
  if (err != 0) return Abandon(probe, err);
  // An existing output that is not a regular file takes no new file beside
  // it: it is written into, or refused, as it stands. Without a file made,
  // the directory's permission says what the making would.
  if (!entry.exists || S_ISREG(entry.st.st_mode)) {
    if (create) {
      err = CreateNewFile(probe, kReplacementMode);
    } else if (faccessat(entry.dirFd, ".", W_OK | X_OK, AT_EACCESS) != 0) {
      err = PcErrorCode(errno);
    }
  }
  RemovePendingOutput();
  return Abandon(probe, err);
}

int WriteOutputPiece(OutputFile& out, const uint8_t* data, size_t size) {
  FileProbe.writeRequests.push_back(size);
  return WriteFully(out.fd, data, size);
}

namespace {

int Commit(OutputFile& out) {
  if (out.direct) {
    // Nothing to flush or rename: the bytes went where the name points.
    const int fd = out.fd;
    out.fd = -1;
    return CloseReporting(fd);
  }
  while (fsync(out.fd) != 0) {
    if (!Interrupted()) return WriteErrorCode(errno);
  }
  // The flush is the slow step (a USB stick, a network file system), when
  // users press Ctrl-C: until the rename every existing file is as it was.
  ActOnInterrupt();
  if (out.unnamed) {
    if (const int err = NameUnnamed(out.fd, out.dirFd)) return err;
  }
  const int fd = out.fd;
  out.fd = -1;
  if (const int err = CloseReporting(fd)) return err;
  ActOnInterrupt();
  // The point of no return. The file was flushed before it: a crash leaves
  // the old file or the new one.
  if (renameat(out.dirFd, pendingName, out.dirFd, out.name.c_str()) != 0) {
    return PcErrorCode(errno);
  }
  outputPending = 0;
  // The new name lives in the directory, which the kernel writes back in its
  // own time: flushed, it survives a crash as the bytes do. A file system that
  // cannot flush a directory says EINVAL or EOPNOTSUPP; that is no failure of
  // the write.
  if (out.flushDirFd < 0) return 0;
  while (fsync(out.flushDirFd) != 0) {
    if (errno == EINVAL || errno == EOPNOTSUPP) return 0;
    if (!Interrupted()) return WriteErrorCode(errno);
  }
  return 0;
}

}  // namespace

int CommitOutput(OutputFile& out) { return Abandon(out, Commit(out)); }

void RemovePendingOutput() {
  if (outputPending) {
    unlinkat(pendingDirFd, pendingName, 0);
    outputPending = 0;
  }
}
