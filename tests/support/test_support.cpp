// Files, directories and fields for the tests.
#include "test_support.h"

#include <dirent.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

// Supplies tests with files, directories, byte fields, key scripts, expected listings and special
// nodes. Files are handled whole as byte strings, so a font can be read, patched in memory and
// written back into a TempDir, which owns its directory until it is destroyed. Failures show in
// two ways: writing and directory set-up throw std::runtime_error, while reading, querying and
// node making give back an empty result, 0 or false that the test has to check.
std::string ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void WriteFileBytes(const std::string& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // A failed open puts the stream in its fail state too, so this check also catches a path that
  // cannot be opened.
  if (!out) throw std::runtime_error("cannot write " + path);
}

std::vector<std::string> DirectoryEntries(const std::string& dir) {
  std::vector<std::string> names;
  // A directory that cannot be opened gives the same empty list as an empty one.
  if (DIR* d = opendir(dir.c_str())) {
    while (const dirent* e = readdir(d)) {
      const std::string name = e->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    closedir(d);
  }
  // readdir promises no order, so sorting lets tests compare against a fixed list.
  std::sort(names.begin(), names.end());
  return names;
}

uint32_t PermissionBits(const std::string& path) {
  struct stat st {};
  // The mask drops the file type but keeps the set-ID and sticky bits: mode 0100644 gives 0644.
  return stat(path.c_str(), &st) == 0 ? static_cast<uint32_t>(st.st_mode & 07777) : 0;
}

TempDir::TempDir() {
  const char* base = std::getenv("TMPDIR");
  // An empty TMPDIR counts as unset; otherwise the directory would be made directly under the
  // root.
  std::string pattern = std::string(base != nullptr && *base != '\0' ? base : "/tmp") +
                        "/glyphtag-test-XXXXXX";
  // mkdtemp replaces the X characters in place, so path_ can take the name only after this call.
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  // The error_code overload reports a failed removal without throwing, since an exception leaving
  // a destructor would end the test program.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::string TempDir::File(std::string_view name) const { return path_ + "/" + std::string(name); }

void TempDir::Write(std::string_view name, std::string_view bytes) const {
  WriteFileBytes(File(name), bytes);
}

void TempDir::MakeDirectory(std::string_view name) const {
  if (mkdir(File(name).c_str(), 0755) != 0) throw std::runtime_error("mkdir failed");
}

uint16_t Be16(const std::string& s, size_t at) {
  // The size test comes first because s.size() - 2 would wrap round for a shorter string. In a
  // string of 4 bytes the last accepted position is 2.
  if (s.size() < 2 || at > s.size() - 2) return 0;
  return static_cast<uint16_t>((static_cast<uint8_t>(s[at]) << 8) | static_cast<uint8_t>(s[at + 1]));
}

uint32_t Be32(const std::string& s, size_t at) {
  // All four bytes are checked here, so a field half outside gives 0 and not its upper half.
  if (s.size() < 4 || at > s.size() - 4) return 0;
  return (uint32_t{Be16(s, at)} << 16) | Be16(s, at + 2);
}

void PutBe16(std::string& s, size_t at, uint16_t v) {
  // The string is not grown: at + 1 must already lie inside it.
  s[at] = static_cast<char>(v >> 8);
  s[at + 1] = static_cast<char>(v & 0xFF);
}

void PutBe32(std::string& s, size_t at, uint32_t v) {
  PutBe16(s, at, static_cast<uint16_t>(v >> 16));
  PutBe16(s, at + 2, static_cast<uint16_t>(v & 0xFFFF));
}

KeyScript TypedKeys(std::string_view text) {
  KeyScript keys;
  // Going through uint8_t makes byte 0xE9 the code 233 even where char is signed.
  for (char c : text) keys.push_back(static_cast<uint8_t>(c));
  return keys;
}

KeyScript JoinKeys(const std::vector<KeyScript>& parts) {
  KeyScript all;
  for (const KeyScript& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

std::string ColoredProgramCopy(const std::string& binary, const TempDir& dir,
                               const std::string& name, const std::string& colors) {
  std::string bytes = ReadFileBytes(binary);
  const std::string marker = "[colors]";
  const size_t at = bytes.find(marker);
  if (at == std::string::npos || bytes.find(marker, at + 1) != std::string::npos ||
      at + marker.size() + 4 > bytes.size() ||
      bytes.compare(at + marker.size(), 4, std::string(4, '\0')) != 0 || colors.size() != 4) {
    return "";
  }
  // Four bytes replace four, so everything after the marker keeps its file offset, which an
  // executable relies on.
  bytes.replace(at + marker.size(), 4, colors);
  dir.Write(name, bytes);
  const std::string path = dir.File(name);
  // A newly written file has no execute permission, so it is granted here before the path is
  // handed out.
  return chmod(path.c_str(), 0755) == 0 ? path : "";
}

std::string ListingLine(const ListingRow& row) { return row.label + row.value + "\r\n"; }

std::string ExpectedListing(const std::vector<ListingRow>& rows) {
  std::string listing = "\r\n";
  for (const ListingRow& row : rows) listing += ListingLine(row);
  return listing;
}

std::vector<ListingRow> ListingRows(const std::string& file, const std::string& family,
                                    const std::string& style, const std::string& full) {
  return {{kListingFile, file}, {kListingFamily, family}, {kListingStyle, style},
          {kListingFull, full}};
}

bool MakeNode(Node kind, const std::string& path) {
  switch (kind) {
    // The numbers of /dev/null and /dev/full, but nodes of the test's own.
    case Node::CharacterNull: return mknod(path.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;
    case Node::CharacterFull: return mknod(path.c_str(), S_IFCHR | 0666, makedev(1, 7)) == 0;
    // A RAM disk number no system has: were it opened, nothing is there.
    case Node::Block: return mknod(path.c_str(), S_IFBLK | 0666, makedev(1, 250)) == 0;
    case Node::Fifo: return mkfifo(path.c_str(), 0666) == 0;
    case Node::Socket: {
      const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
      struct sockaddr_un address {};
      address.sun_family = AF_UNIX;
      if (fd < 0 || path.size() >= sizeof address.sun_path) return false;
      // copy adds no terminator. The zeroed address supplies it, which is why a path that would
      // fill sun_path completely is refused above.
      path.copy(address.sun_path, path.size());
      const bool made = bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
      // The node that bind created stays in the file system after its descriptor is closed.
      close(fd);
      return made;
    }
  }
  return false;
}
