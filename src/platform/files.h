// The file layer: the only code that asks the operating system about files.
// Every call that can fail returns 0 or an error code, as a PC reports it:
// errno values, with the critical device errors mapped to 150 + n.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// True when the path names something that is not a directory.
bool FileExists(const std::string& path);
// What a path names, links followed, from one look. NameTooLong: the system
// refuses the path as too long (longer than PATH_MAX, or with a part longer
// than NAME_MAX). Other: a FIFO, socket or device, which is no font file (and
// a FIFO would wait for a writer).
enum class PathKind { Missing, NameTooLong, Directory, Regular, Other };
PathKind KindOfPath(const std::string& path);
// True when the path names an entry of a directory (of any kind, a dangling
// link too), as the shell's "*" or "sub/*" would list it: its last part is a
// name, not "." or "..", nor empty.
bool IsDirectoryEntry(const std::string& path);
// True when both paths name the same directory (links followed).
bool IsSameDirectory(const std::string& a, const std::string& b);
// True when both paths name the same file that is not a directory (links
// followed, hard links too).
bool IsSameFile(const std::string& a, const std::string& b);

// The running program's own file, as the kernel knows it; empty if unknown.
std::string ProgramFilePath();

struct FileHandle {
  int fd = -1;
  bool regular = true;  // what the open descriptor is, as the kernel says
  int64_t size = 0;     //   and its size then
};

int OpenForReading(const std::string& path, FileHandle& file);
// The size the file had when it was opened.
int QueryFileSize(FileHandle file, int64_t& size);
// One read request; `got` may come back smaller than `size` at the end of the file.
int ReadPiece(FileHandle file, uint8_t* into, size_t size, size_t& got);
int CloseFile(FileHandle& file);

// Writes all bytes, one request after another; a write that stores fewer
// bytes than asked (a full disk, a file-size limit) gives 101.
int WriteFully(int fd, const uint8_t* data, size_t size);

// The error code a PC program sees for an errno value.
int PcErrorCode(int errnoValue);

// What tests watch and break in the file layer.
struct FileLayerProbe {
  std::vector<size_t> readRequests;  // the size asked by each read request
  std::vector<size_t> writeRequests;
  int shortReadAt = -1;              // this read request (0-based) delivers a byte less
  // When set, every file opened for reading holds these bytes instead.
  const std::string* memoryInput = nullptr;
  // As on a file system without unnamed files (O_TMPFILE).
  bool namedTemporaryOnly = false;
};
extern FileLayerProbe FileProbe;

// The output font: written to a new file beside its final name (a file
// without a name until it is complete, where the file system offers that),
// flushed, given the permissions (and owner) of the file it replaces, then
// renamed over it. Until then every existing file keeps its bytes and
// permissions. An existing character device or FIFO is written into directly.
struct OutputFile {
  int fd = -1;
  int dirFd = -1;       // the directory of the entry replaced (a link's target's)
  std::string name;     // the entry's name in it
  int linkDirFd = -1;   // for an entry reached only through a /proc link
  int flushDirFd = -1;  // dirFd's directory opened for reading, to flush the rename
  bool unnamed = false; // O_TMPFILE: named only once complete
  bool direct = false;  // a character device or FIFO, written into as it stands
};

// Fails with EACCES (13) for an existing file that may not be written, unless
// `mayReplaceReadOnly` (the user agreed to reuse it); with EISDIR for a
// directory, EOPNOTSUPP for a block device or a socket, ELOOP for a loop or a
// chain of more than 40 links, EACCES for a link planted in a sticky
// world-writable directory by somebody else.
int CreateOutput(const std::string& path, bool mayReplaceReadOnly, OutputFile& out);
// 0 when a write could take the output: no directory, block device or socket
// stands there, nor a file that may not be written (unless
// `mayReplaceReadOnly`), and its directory takes the new file the write
// creates beside it (with `create` tried, then removed; else by its
// permission, nothing made); else the error code that write would meet.
int ProbeOutput(const std::string& path, bool create, bool mayReplaceReadOnly);
// One write request.
int WriteOutputPiece(OutputFile& out, const uint8_t* data, size_t size);
// Flushes, acts on an interrupt while every existing file is still as it
// was, renames the new file over the entry and flushes the directory. A
// failure of that last flush comes after the rename: the entry already holds
// the new file, which a crash may still take back.
int CommitOutput(OutputFile& out);
// Removes the temporary file of an output not yet committed. Safe inside a
// signal handler.
void RemovePendingOutput();
