// What many tests need: files and directories, big-endian fields of a font
// held in a string, scripted keys, and names for table-driven cases.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "screens/listing.h"
#include "test_keys.h"

// The whole file, or empty when it cannot be read.
std::string ReadFileBytes(const std::string& path);
void WriteFileBytes(const std::string& path, std::string_view bytes);
// The names in a directory other than "." and "..", sorted.
std::vector<std::string> DirectoryEntries(const std::string& dir);
// The permission bits of a file (links followed), or 0 when it has none.
uint32_t PermissionBits(const std::string& path);

// A fresh directory under $TMPDIR (or /tmp), removed with its contents at the
// end of the scope.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& Path() const { return path_; }
  std::string File(std::string_view name) const;  // Path() + "/" + name
  void Write(std::string_view name, std::string_view bytes) const;
  void MakeDirectory(std::string_view name) const;

 private:
  std::string path_;
};

// A copy of the program file `binary` in dir, named `name`, executable, whose
// four colour bytes (after the one "[colors]" marker) are `colors`; empty when
// the marker is not there exactly once or its bytes are not as shipped (0).
std::string ColoredProgramCopy(const std::string& binary, const TempDir& dir,
                               const std::string& name, const std::string& colors);

// The listing on standard output for these rows (the program's labels, the
// values as the terminal gets them, UTF-8), CR LF line ends; and one of its
// lines, "Font family name: Orchard\r\n" say.
std::string ExpectedListing(const std::vector<ListingRow>& rows);
std::string ListingLine(const ListingRow& row);
// The rows of a file (as shown, in capitals) and its three names.
std::vector<ListingRow> ListingRows(const std::string& file, const std::string& family,
                                    const std::string& style, const std::string& full);

// Big-endian fields; reads outside the string give 0.
uint16_t Be16(const std::string& s, size_t at);
uint32_t Be32(const std::string& s, size_t at);
void PutBe16(std::string& s, size_t at, uint16_t v);
void PutBe32(std::string& s, size_t at, uint32_t v);

// What a node of the file system that is no regular file or directory is.
enum class Node { CharacterNull, CharacterFull, Block, Fifo, Socket };
// Makes a node of that kind at path; false when this process may not.
bool MakeNode(Node kind, const std::string& path);

// Where a run's lines start on the 80 x 25 screen. The banner takes the
// first four rows, so a message, the reuse question or the line after a
// write starts on the fifth; the editor clears the screen as it ends, so
// what its write says starts on the first.
constexpr int kRowBelowBanner = 5;
constexpr int kRowAfterEditor = 1;

// The in-memory keyboard's codes for the characters of `text`, and keys in a row.
KeyScript TypedKeys(std::string_view text);
KeyScript JoinKeys(const std::vector<KeyScript>& parts);

// Names the cases of a parameterised test by their `name` field.
struct CaseName {
  template <class ParamInfo>
  std::string operator()(const ParamInfo& info) const {
    return info.param.name;
  }
};
