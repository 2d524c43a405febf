// The run's shared values, grouped by the stage that sets them, the two exits
// every stage may take, and the full-name rule the editor and automatic mode
// share.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

// A string of at most 255 8-bit (code page 437) characters; storing a longer
// value keeps its first 255.
using ShortString = std::string;
constexpr size_t kShortStringMax = 255;
ShortString ToShortString(std::string_view text);

// Where a new name came from, which decides what goes into the font.
enum class NameOrigin {
  Found,    // left as found: the record's own bytes, whatever the screen showed
  Typed,    // typed in the editor or given as arguments: code page 437 text
  Derived,  // the full-name rule, from the family and style as they go into the font
};

struct RunValues {
  // Set by the driver: the command tail, the colours, the message of ErrorExit.
  std::vector<std::string> Arguments;  // the command tail's words, as typed
  uint8_t SavedAttr = 0;               // the attribute at start, put back at the end
  uint8_t NormalAttr = 0;
  uint8_t HighlightAttr = 0;
  ShortString ErrorMessage;

  // Set by the command line. File names as shown (upper-cased code page 437)
  // and as typed (for access: Linux names are case-sensitive and may be
  // longer than 255 bytes).
  ShortString InFileName;
  std::string InFilePath;
  ShortString OutFileName;
  std::string OutFilePath;
  bool ChangeRequested = false;  // an output was named: not list mode
  bool Interactive = false;      // the editor supplies the names
  bool OutAttrSaved = false;     // the user agreed to reuse an existing output
  bool RenameAll = false;        // "/a": the family's other records change too
  bool OutputIsInput = false;    // the output names the input by another path
  bool Quiet = false;            // "--quiet": no banner
  bool JsonListing = false;      // "--json": every record as JSON, no banner
  bool DryRun = false;           // "-n": the changes listed, nothing written

  // Set by the command line (family) or the name stage and the editor: the
  // new names as 8-bit text, as shown, and where each came from.
  ShortString NewFamily;
  ShortString NewStyle;
  ShortString NewFull;
  NameOrigin NewFamilyOrigin = NameOrigin::Found;
  NameOrigin NewStyleOrigin = NameOrigin::Found;
  NameOrigin NewFullOrigin = NameOrigin::Found;
};
extern RunValues Shared;

// A selected name record: its index, string offset and string length. A
// record of length 0 counts as missing: nothing was found.
struct NameSlot {
  uint16_t index = 0;
  uint16_t offset = 0;
  uint16_t length = 0;
  bool found() const { return length != 0; }
};

// A name record's platform, encoding, language and name ID.
struct NameKey {
  uint16_t platform;
  uint16_t encoding;
  uint16_t language;
  uint16_t nameId;
};

// A name record as found: its index, its key, its bytes and, where glyphtag
// decodes them exactly, its text (in the family and style records; in every
// record once DecodeEveryRecord has run).
struct FoundRecord {
  uint16_t index = 0;
  NameKey key = {};
  std::string bytes;
  bool decoded = false;  // `text` gives the bytes back exactly
  bool whole = false;    // and holds whole characters only (no lone surrogate)
  std::u16string text;
};

// The old families and the styles of one platform and language, as the
// family rule and the note after a rename read them.
struct FamilyGroup {
  uint16_t platform = 0;
  uint16_t language = 0;
  // Its typographic family (ID 16), and its family name (ID 1) where that
  // does not hold the typographic one; each the last that names a family.
  std::vector<std::u16string> families;
  std::vector<std::u16string> typographic;  // those of its families that are an ID 16
  std::vector<std::u16string> styles;  // its style names (IDs 2 and 17)
  // Its family name where that is the typographic family and more ("EB
  // Garamond 08" beside "EB Garamond").
  std::vector<std::u16string> longerFamilies;
};

// Records left holding the old family, by why.
struct FamilyLeftCounts {
  int nameId = 0;      // a name ID the family rule does not touch (styles, copyright ...)
  int encoding = 0;    // an encoding glyphtag can't decode and encode again exactly
  int characters = 0;  // the encoding lacks a character of the new family
  int postScript = 0;  // no character of the new family may stand in a PostScript name
  int style = 0;       // it stands in the style part of a full or PostScript name
  int unchangedPostScript = 0;  // a PostScript name the run left as it was
  int unchangedFull = 0;        // a full name the run left as it was
};

struct FontValues {
  // Set by loading.
  int32_t FontSize = 0;

  // Set by the naming-table stages.
  uint16_t NumTables = 0;
  uint16_t NameEntryIndex = 0;  // the naming table's directory entry
  int32_t NameOffset = 0;
  int32_t NameLength = 0;
  uint16_t NameCount = 0;
  uint16_t LangTagCount = 0;    // language tags of a format 1 table (0 for format 0)
  int32_t StorageStart = 0;     // image offset of the old string storage
  int32_t NewStorageStart = 0;  // where the rebuilt storage goes: after the records
  int32_t NextTableOffset = 0;  // the first table after the naming table
  int32_t TailLength = 0;       // bytes from there to the end of the font
  NameSlot FamilyRecord;
  NameSlot StyleRecord;
  NameSlot FullRecord;
  // Every name record, in the table's order, and the families of each
  // platform and language; the Microsoft US English group comes first.
  std::vector<FoundRecord> Records;
  std::vector<FamilyGroup> Groups;

  // Set by the name stage: the new names in their encoded (UTF-16BE) form.
  std::string EncodedFamily;
  std::string EncodedStyle;
  std::string EncodedFull;

  // Set by the name stage (the three records) and the family stage (with
  // "/a", every record that names the family): a record's new string, by its
  // index. The rebuild copies every other record's string as it is.
  std::map<uint16_t, std::string> NewStrings;
  // Set by the family stage: records that still hold the old family after the
  // run, by why they were left; without "/a", the record desktops will still
  // list the font by (a typographic family, ID 16, or a family, ID 1, that
  // the run left, holding another family than the new one), as shown, its
  // name ID (0: none) and where it is ("Macintosh name ID 1", "name ID 1,
  // Korean").
  FamilyLeftCounts FamilyLeft;
  ShortString FamilyListedAs;
  uint16_t FamilyListedById = 0;
  std::string FamilyListedIn;
  // No old family: no ID 16 or ID 1 of any platform or language holds a
  // letter or a digit.
  bool FamilyUnnamed = false;
  // A variable font's named instances will share one PostScript name: the
  // new family is no PostScript name prefix, and the font has none of its
  // own (ID 25). With "/a" the family stage adds one instead (AddedKey,
  // AddedString); the rebuild puts it among the records in their order.
  bool InstancesShareName = false;
  bool AddsRecord = false;
  NameKey AddedKey = {};
  std::string AddedString;
  uint16_t AddedStringOffset = 0;  // set by the rebuild: where its string went

  // Set by the rebuild.
  std::vector<uint8_t> NewStorage;  // every record's string, then the padding
  uint16_t NewStorageLength = 0;
  uint32_t NewNameLength = 0;
  uint16_t Padding = 0;
  int32_t NewFontSize = 0;

  // Set by the checksums.
  int32_t HeadTable = 0;
};
extern FontValues Font;

// Writes ErrorMessage (when there is one) to the screen and ends with code 1.
[[noreturn]] void ErrorExit();
// The same with this message.
[[noreturn]] void ErrorExit(std::string_view message);
// An unhandled operating-system failure: one line on standard output, exit
// code. When standard output cannot take the line (closed, full, a pipe
// without a reader), it goes to standard error as well, where the user can
// see it.
[[noreturn]] void RunTimeError(int code, std::string_view place);

// True for a name of no character but spaces (the no-break space of code
// page 437 too): written, it would show nothing, or, of length 0, count as
// no record at all.
bool IsEmptyName(const ShortString& name);

// The full name for a family and a style: the family alone for a regular
// style. This is the text shown; what the font gets is built from the names
// as encoded.
ShortString DeriveFullName(const ShortString& family, const ShortString& style);
