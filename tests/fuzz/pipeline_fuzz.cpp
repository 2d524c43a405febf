// Fuzz target: any byte string as the input font, through the whole in-memory
// pipeline from loading to the checksums. A font it accepts must come out with
// every invariant of a rebuilt font; one it refuses must have said why.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "image/image.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/memory_screen.h"
#include "renamed_font.h"
#include "run/driver.h"
#include "state/values.h"
#include "truetype/truetype.h"

namespace {

[[noreturn]] void Broken(const char* what) {
  std::fprintf(stderr, "invariant broken: %s\n", what);
  std::abort();
}

uint16_t Be16(const std::string& s, size_t at) {
  return static_cast<uint16_t>((static_cast<uint8_t>(s[at]) << 8) | static_cast<uint8_t>(s[at + 1]));
}

// The new strings are the three names, and with /a only records of the
// family's name IDs in an encoding the program rewrites; a PostScript name
// (and the variations PostScript name prefix) stays within 63 characters.
void CheckNewStrings(const uint8_t* names, size_t length) {
  const std::string table(reinterpret_cast<const char*>(names), length);
  if (Font.NewStrings.count(Font.FamilyRecord.index) == 0 ||
      Font.NewStrings.count(Font.StyleRecord.index) == 0 ||
      Font.NewStrings.count(Font.FullRecord.index) == 0) {
    Broken("a selected name has no new string");
  }
  if (Font.NewStrings.at(Font.StyleRecord.index) != Font.EncodedStyle) Broken("the style changed");
  if (!Shared.RenameAll && Font.NewStrings.size() != 3) Broken("records renamed without /a");
  for (const auto& [index, bytes] : Font.NewStrings) {
    if (index >= Font.NameCount) Broken("a new string for no record");
    if (index == Font.FamilyRecord.index || index == Font.StyleRecord.index ||
        index == Font.FullRecord.index) {
      continue;
    }
    const size_t rec = 6 + 12 * size_t(index);
    if (rec + 12 > table.size()) Broken("a record outside the naming table");
    const uint16_t platform = Be16(table, rec), encoding = Be16(table, rec + 2);
    const uint16_t nameId = Be16(table, rec + 6);
    const bool utf16 = platform == 0 || (platform == 3 && (encoding == 0 || encoding == 1 || encoding == 10));
    if (!utf16 && !(platform == 1 && encoding == 0)) Broken("a record of another encoding renamed");
    if (nameId != 1 && nameId != 3 && nameId != 4 && nameId != 6 && nameId != 16 && nameId != 18 &&
        nameId != 21 && nameId != 25) {
      Broken("a record of another name ID renamed");
    }
    if (utf16 && bytes.size() % 2 != 0) Broken("an odd UTF-16 string");
    if ((nameId == 6 || nameId == 25) && bytes.size() > (utf16 ? 126u : 63u)) {
      Broken("a PostScript name past 63");
    }
  }
}

uint32_t Be32(const std::string& s, size_t at) {
  return (uint32_t{Be16(s, at)} << 16) | Be16(s, at + 2);
}

// The tail starts at a table that has bytes, so nothing of the old naming
// table is kept; every entry after the naming table keeps its place on the
// grid relative to the tail (an empty one inside the old table goes to where
// the tail starts, one past the end to the new end); no entry points past
// the end.
void CheckLayout(const std::string& in, const std::string& out) {
  const uint32_t nameOffset = static_cast<uint32_t>(Font.NameOffset);
  const uint32_t next = static_cast<uint32_t>(Font.NextTableOffset);
  const uint32_t tailStart = nameOffset + Font.NewNameLength + Font.Padding;
  bool tailAtATable = Font.TailLength == 0;
  for (size_t i = 0; i < Font.NumTables; ++i) {
    const size_t entry = 12 + 16 * i;
    const uint32_t offset = Be32(in, entry + 8), length = Be32(in, entry + 12);
    const uint32_t moved = Be32(out, entry + 8);
    if (moved > out.size()) Broken("an entry past the end of the output");
    if (length > 0 && offset == next) tailAtATable = true;
    if (offset <= nameOffset) continue;
    if (length == 0 && offset < next) {
      if (moved != tailStart) Broken("an empty entry not where the tail starts");
    } else if (length == 0 && offset > in.size()) {
      if (moved != out.size()) Broken("an empty entry past the end not at the new end");
    } else if (moved - tailStart != offset - next) {
      Broken("a table after the naming table moved by another shift");
    }
  }
  if (!tailAtATable) Broken("the tail starts at no table");
}

void CheckRebuiltFont(const std::string& in) {
  const int32_t size = Font.NewFontSize;
  const int32_t added = Font.AddsRecord ? 12 : 0;
  if (size != Font.NewStorageStart + added + Font.NewStorageLength + Font.Padding + Font.TailLength) {
    Broken("the size is not the sum of its parts");
  }
  std::string out(static_cast<size_t>(size), '\0');
  if (!ReadImageBytes(0, size, reinterpret_cast<uint8_t*>(out.data()))) Broken("size past the image");
  CheckLayout(in, out);
  // A variable font given a variations prefix has one record more than the
  // checks below expect: its count and its tables are checked here, its
  // records by the real-font check, which reads such fonts back whole.
  if (Font.AddsRecord) {
    if (Be16(out, static_cast<size_t>(Font.NameOffset) + 2) != Font.NameCount + 1) {
      Broken("the added record is not counted");
    }
    const std::string problem = TablesProblem(in, out);
    if (!problem.empty()) Broken(problem.c_str());
    return;
  }
  CheckNewStrings(ImageAt(Font.NameOffset), static_cast<size_t>(Font.NewNameLength));
  const NewRecordStrings fresh(Font.NewStrings.begin(), Font.NewStrings.end());
  const std::string problem = RenamedFontProblem(in, out, fresh);
  if (!problem.empty()) Broken(problem.c_str());
}

// Long enough that with its style it passes what a short string holds encoded.
const std::string kLongFamily(200, 'L');
// No family is empty (the command line and the editor refuse one); one of
// punctuation alone has no letter to match.
const char* const kFamilies[] = {"-", "F", "Fuzzed Family", kLongFamily.c_str()};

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
  Shared.RenameAll = (size / 4) % 2 == 1;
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
