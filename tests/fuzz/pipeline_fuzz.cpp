// Fuzz target: any byte string as the input font, through the whole in-memory
// pipeline from loading to the checksums. A font it accepts must come out with
// every invariant of a rebuilt font; one it refuses must have said why.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/console.h"
#include "platform/memory_screen.h"
#include "image/image.h"
#include "run/driver.h"
#include "state/values.h"
#include "platform/files.h"
#include "truetype/truetype.h"

namespace {

[[noreturn]] void Broken(const char* what) {
  std::fprintf(stderr, "invariant broken: %s\n", what);
  std::abort();
}

uint32_t Be32(const std::string& s, size_t at) {
  return (uint32_t{static_cast<uint8_t>(s[at])} << 24) |
         (uint32_t{static_cast<uint8_t>(s[at + 1])} << 16) |
         (uint32_t{static_cast<uint8_t>(s[at + 2])} << 8) | static_cast<uint8_t>(s[at + 3]);
}
uint16_t Be16(const std::string& s, size_t at) {
  return static_cast<uint16_t>((static_cast<uint8_t>(s[at]) << 8) | static_cast<uint8_t>(s[at + 1]));
}

// The bytes of [offset, offset + length) of s, or Broken when outside.
std::string Slice(const std::string& s, uint64_t offset, uint64_t length, const char* what) {
  if (offset > s.size() || length > s.size() - offset) Broken(what);
  return s.substr(offset, length);
}

uint32_t WordSum(const std::string& s) {
  uint32_t sum = 0;
  for (size_t i = 0; i < s.size(); i += 4) {
    uint32_t word = 0;
    for (size_t k = 0; k < 4; ++k) {
      word = (word << 8) | (i + k < s.size() ? static_cast<uint8_t>(s[i + k]) : 0u);
    }
    sum += word;
  }
  return sum;
}

const std::string* NewStringFor(int i) {
  if (i == Font.FamilyRecord.index) return &Font.EncodedFamily;
  if (i == Font.StyleRecord.index) return &Font.EncodedStyle;
  if (i == Font.FullRecord.index) return &Font.EncodedFull;
  return nullptr;
}

void CheckRebuiltFont(const std::string& in) {
  const int32_t size = Font.NewFontSize;
  if (size != Font.NewStorageStart + Font.NewStorageLength + Font.Padding + Font.TailLength) {
    Broken("the size is not the sum of its parts");
  }
  std::string out(static_cast<size_t>(size), '\0');
  if (!ReadImageBytes(0, size, reinterpret_cast<uint8_t*>(out.data()))) Broken("size past the image");
  if (WordSum(out) != kChecksumMagic) Broken("the whole-font sum");

  for (int i = 0; i < Font.NumTables; ++i) {
    const size_t entry = 12 + 16 * size_t(i);
    const std::string tag = in.substr(entry, 4);
    if (tag == "name" && i == Font.NameEntryIndex) continue;
    std::string before = Slice(in, Be32(in, entry + 8), Be32(in, entry + 12), "input table");
    std::string after = Slice(out, Be32(out, entry + 8), Be32(out, entry + 12), "output table");
    if (tag == "head") {
      std::memset(&before[8], 0, 4);
      std::memset(&after[8], 0, 4);
    }
    if (before != after) Broken("a table other than name changed");
  }

  // The rebuilt naming table reads back as the same records with the new strings.
  const size_t nameEntry = 12 + 16 * size_t(Font.NameEntryIndex);
  const std::string oldTable =
      Slice(in, Be32(in, nameEntry + 8), Be32(in, nameEntry + 12), "old naming table");
  const std::string newTable =
      Slice(out, Be32(out, nameEntry + 8), Be32(out, nameEntry + 12), "new naming table");
  if (Be32(out, nameEntry + 8) != Be32(in, nameEntry + 8)) Broken("the naming table moved");
  const uint16_t count = Be16(oldTable, 2);
  if (Be16(newTable, 2) != count || Be16(newTable, 4) != 6 + 12 * count) Broken("name header");
  const size_t oldStorage = Be16(oldTable, 4);
  const size_t newStorage = Be16(newTable, 4);
  for (int i = 0; i < count; ++i) {
    const size_t rec = 6 + 12 * size_t(i);
    if (oldTable.compare(rec, 8, newTable, rec, 8) != 0) Broken("a record changed identity");
    const std::string* fresh = NewStringFor(i);
    // Old strings may lie anywhere in the file; they are read from the file.
    const std::string want =
        fresh != nullptr ? *fresh
                         : Slice(in, Be32(in, nameEntry + 8) + oldStorage + Be16(oldTable, rec + 10),
                                 Be16(oldTable, rec + 8), "old string");
    const std::string got = Slice(newTable, newStorage + Be16(newTable, rec + 10),
                                  Be16(newTable, rec + 8), "new string");
    if (got != want) Broken("a string came out wrong");
  }
}

// Long enough that with its style it passes what a short string holds encoded.
const std::string kLongFamily(200, 'L');
const char* const kFamilies[] = {"", "F", "Fuzzed Family", kLongFamily.c_str()};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  StartMemoryConsole(0x07, {});
  Shared = RunValues();
  Font = FontValues();
  ReleaseImage();
  FileProbe = FileLayerProbe();
  FileProbe.memoryInput = &input;
  Shared.InFileName = "FUZZ.TTF";
  Shared.InFilePath = "fuzz.ttf";
  Shared.ChangeRequested = true;
  Shared.NewFamily = kFamilies[size % 4];
  try {
    PrepareFont();
  } catch (const ProcessEnded& e) {
    if (e.code != 1 || MemoryRowText(1) == std::string(kScreenColumns, ' ')) {
      Broken("a refused font ended without a message");
    }
    return 0;
  }
  CheckRebuiltFont(input);
  return 0;
}
