// Loading the font into the image and the check for the required tables.
#include <cstring>
#include <string>

#include "image/image.h"
#include "platform/console.h"
#include "platform/files.h"
#include "truetype/truetype.h"

namespace {

const char kRequiredTags[kRequiredTableCount][5] = {
    "cmap", "glyf", "head", "hhea", "hmtx", "loca", "maxp", "name", "post", "OS/2"};

int TagIndex(const char* tag) {
  for (int t = 0; t < kRequiredTableCount; ++t) {
    if (std::strcmp(kRequiredTags[t], tag) == 0) return t;
  }
  return 0;
}

// 649235 as "649,235": the way the documents write sizes.
std::string WithThousands(int64_t n) {
  std::string digits = std::to_string(n);
  for (size_t i = digits.size(); i > 3; i -= 3) digits.insert(i - 3, ",");
  return digits;
}

bool VersionTagIs(const char* tag) {
  uint8_t found[4];
  return ReadImageBytes(0, 4, found) && std::memcmp(found, tag, 4) == 0;
}

// What a file without the ten tables is, when its tag says: the four lines
// alone read as a damaged file. Without glyf and loca an OpenType font has
// PostScript outlines.
const char* KindOfFile(bool glyfOrLoca) {
  if (VersionTagIs("OTTO") && !glyfOrLoca) {
    // Message: Its outlines are PostScript (CFF): glyphtag renames TrueType fonts only.
    return "Its outlines are PostScript (CFF): glyphtag renames TrueType fonts only.";
  }
  // Message: It is a WOFF web font: glyphtag renames single TrueType fonts only.
  // Message: It is a WOFF2 web font: glyphtag renames single TrueType fonts only.
  // Message: It is a font collection: glyphtag renames single TrueType fonts only.
  if (VersionTagIs("wOFF")) return "It is a WOFF web font: glyphtag renames single TrueType fonts only.";
  if (VersionTagIs("wOF2")) return "It is a WOFF2 web font: glyphtag renames single TrueType fonts only.";
  if (VersionTagIs("ttcf")) return "It is a font collection: glyphtag renames single TrueType fonts only.";
  return nullptr;
}

void WriteUnableToProcess() {
  // Message: Unable to process NAME.
  WriteText(Channel::ScreenOut, "Unable to process ");
  WriteOutsideText(Channel::ScreenOut, Shared.InFileName);
  WriteLine(Channel::ScreenOut, ".");
}

}  // namespace

void RejectDamagedFont(const char* what) {
  WriteUnableToProcess();
  ErrorExit(what);
}

// Message: NAME is not a regular file.
void RefuseIrregularInput() { ErrorExit(Shared.InFileName + " is not a regular file."); }

void LoadFont() {
  FileHandle file;
  if (const int err = OpenForReading(Shared.InFilePath, file)) RunTimeError(err, "LoadFont");
  // The name was checked to be a file, but something else may stand there now.
  if (!file.regular) {
    CloseFile(file);
    RefuseIrregularInput();
  }
  int64_t size = 0;
  if (const int err = QueryFileSize(file, size)) RunTimeError(err, "LoadFont");
  // A size past the limit is refused as the limit plus one, so nothing overflows.
  const int32_t want =
      size > kImageMaxSize ? kImageMaxSize + 1 : static_cast<int32_t>(size) + kNameGrowthAllowance;
  uint16_t status = 0;
  if (!AllocateImage(want, status)) {
    if (status == kImageNoMemory) {
      // Message: Insufficient memory to load the font.
      // Message: glyphtag reads fonts of up to 649,235 bytes; NAME has N.
      if (want <= kImageMaxSize) ErrorExit("Insufficient memory to load the font.");
      // The designed message speaks of memory; the limit is what the user meets.
      WriteLine(Channel::ScreenOut, "Insufficient memory to load the font.");
      WriteText(Channel::ScreenOut,
                "glyphtag reads fonts of up to " +
                    WithThousands(kImageMaxSize - kNameGrowthAllowance) + " bytes; ");
      WriteOutsideText(Channel::ScreenOut, Shared.InFileName);
      ErrorExit(" has " + WithThousands(size) + ".");
    } else if (status == kImageNotContiguous) {
      // Message: Insufficient contiguous memory to load the font.
      ErrorExit("Insufficient contiguous memory to load the font.");
    } else {
      // Message: Unable to allocate a buffer to hold the font.
      ErrorExit("Unable to allocate a buffer to hold the font.");
    }
  }
  Font.FontSize = LoadImage(file, false, status);
  if (status != 0) {
    // Message: Error trying to load the font.  ErrorCode: N
    ErrorExit("Error trying to load the font.  ErrorCode: " + std::to_string(status));
  }
  if (const int err = CloseFile(file)) RunTimeError(err, "LoadFont");
}

void CheckRequiredTables() {
  bool present[kRequiredTableCount] = {};
  // A font may list more than 20 tables; the first 20 slots are read even
  // when it lists fewer.
  const uint16_t numTables = FieldU16(kNumTablesOffset);
  const int slots = numTables > kRequiredTableSlots ? numTables : kRequiredTableSlots;
  for (int j = 0; j < slots; ++j) {
    uint8_t tag[4];
    if (!ReadImageBytes(EntryAt(j), 4, tag)) break;
    for (int t = 0; t < kRequiredTableCount; ++t) {
      if (std::memcmp(tag, kRequiredTags[t], 4) == 0) {
        present[t] = true;
        break;
      }
    }
  }
  int count = 0;
  for (bool p : present) count += p ? 1 : 0;
  if (count == kRequiredTableCount) return;
  WriteUnableToProcess();
  // Message: The file may not contain a TrueType font, or the font may be defective.
  // Message: The file contains only N of the 10 tables that must be present in every
  // Message: The file doesn't contain any of the 10 tables that must be present in every
  // Message: TrueType font.
  WriteLine(Channel::ScreenOut,
            "The file may not contain a TrueType font, or the font may be defective.");
  WriteLine(Channel::ScreenOut,
            count > 0 ? "The file contains only " + std::to_string(count) +
                            " of the 10 tables that must be present in every"
                      : std::string("The file doesn't contain any of the 10 tables that must be "
                                    "present in every"));
  const char* kind = KindOfFile(present[TagIndex("glyf")] || present[TagIndex("loca")]);
  if (kind == nullptr) ErrorExit("TrueType font.");
  WriteLine(Channel::ScreenOut, "TrueType font.");
  ErrorExit(kind);
}
