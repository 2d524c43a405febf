// The TrueType structures the program reads and rewrites, and the font stages.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "screens/listing.h"
#include "state/values.h"

// Offset table and table directory.
constexpr int32_t kNumTablesOffset = 4;
constexpr int32_t kDirectoryOffset = 12;
constexpr int32_t kDirectoryEntrySize = 16;
constexpr int32_t kEntryChecksum = 4;
constexpr int32_t kEntryOffset = 8;
constexpr int32_t kEntryLength = 12;

// Naming table. Format 1 adds language tags: their count and records
// follow the name records, their strings lie in the storage like the names'.
constexpr uint16_t kNameFormatTagged = 1;  // the highest format there is
constexpr int32_t kNameCountOffset = 2;
constexpr int32_t kStringOffsetField = 4;
constexpr int32_t kNameHeaderSize = 6;
constexpr int32_t kNameRecordSize = 12;
constexpr int32_t kRecordPlatform = 0;
constexpr int32_t kRecordEncoding = 2;
constexpr int32_t kRecordLanguage = 4;
constexpr int32_t kRecordNameId = 6;
constexpr int32_t kRecordLength = 8;
constexpr int32_t kRecordStringOffset = 10;
constexpr int32_t kLangTagCountSize = 2;
constexpr int32_t kLangTagRecordSize = 4;  // length, then offset
// In a name record and a language-tag record alike the string's offset
// follows its length.
constexpr int32_t kStringOffsetAfterLength = kRecordStringOffset - kRecordLength;

constexpr uint16_t kPlatformUnicode = 0;
constexpr uint16_t kPlatformMacintosh = 1;
constexpr uint16_t kPlatformMicrosoft = 3;
constexpr uint16_t kLanguageUsEnglish = 0x0409;
constexpr uint16_t kLanguageMacEnglish = 0;
constexpr uint16_t kNameIdFamily = 1;
constexpr uint16_t kNameIdStyle = 2;
constexpr uint16_t kNameIdUniqueId = 3;
constexpr uint16_t kNameIdFull = 4;
constexpr uint16_t kNameIdPostScript = 6;
constexpr uint16_t kNameIdTypoFamily = 16;
constexpr uint16_t kNameIdTypoSubfamily = 17;
constexpr uint16_t kNameIdCompatibleFull = 18;
constexpr uint16_t kNameIdWwsFamily = 21;
constexpr uint16_t kNameIdVariationsPrefix = 25;  // the variations PostScript name prefix
constexpr size_t kPostScriptNameMax = 63;

// head table.
constexpr int32_t kHeadAdjustmentOffset = 8;
constexpr uint32_t kChecksumMagic = 0xB1B0AFBA;

// Room for the three replaced names to grow, 255 bytes each.
constexpr int32_t kNameGrowthAllowance = 765;
constexpr int kRequiredTableCount = 10;
constexpr int kRequiredTableSlots = 20;


// Loading and the required tables.
// Ends the run for an input that is a FIFO, socket or device (reads Shared.InFileName).
[[noreturn]] void RefuseIrregularInput();
// Reads Shared.InFilePath, InFileName; sets Font.FontSize and fills the image.
void LoadFont();
// Reads the image's directory; sets nothing (ends the run without the ten tables).
void CheckRequiredTables();

// A big-endian field, or 0 when it lies outside the image (a short file, or a
// structure whose extent is checked where it matters).
uint16_t FieldU16(int32_t offset);
uint32_t FieldU32(int32_t offset);

// Directory entry i: where it is, whether its tag is `tag`, one of its fields
// (0 when it lies outside the image).
int32_t EntryAt(int i);
bool EntryTagIs(int i, const char* tag);
uint32_t EntryField(int i, int32_t field);
// Where name record i begins (reads Font.NameOffset), and one of its fields.
int32_t NameRecordAt(int i);
uint16_t RecordField(int i, int32_t field);
// The strings of the naming table: those of the name records, then the
// language tags of format 1 (reads Font.NameOffset, NameCount, LangTagCount).
int StringCount();
// Where string i's length field is; its offset field follows it.
int32_t StringLengthFieldAt(int i);

// Naming table and records.
// Reads Font.FontSize; sets Font.NumTables, NameEntryIndex, NameOffset,
// NameLength, NameCount, LangTagCount, StorageStart, NewStorageStart,
// NextTableOffset, TailLength.
void LocateNamingTable();

// The name records: the one place that reads them and chooses those the
// program works with.
// Reads Font.NameCount, NameOffset, StorageStart; sets Font.Records, the
// three names' records Font.FamilyRecord, StyleRecord, FullRecord (the last
// Microsoft US English record of IDs 1, 2 and 4), and Font.Groups. Only the
// family and style records (IDs 1, 2, 16, 17) are decoded.
void FindNameRecords();
// Decodes the others, for the JSON listing.
void DecodeEveryRecord();
// How a record's bytes are text: UTF-16 (the Unicode platform, Microsoft's
// encodings 0, 1 and 10), Mac Roman (Macintosh encoding 0 but in the
// languages whose encoding 0 is a variant of it), or a form glyphtag does
// not decode.
enum class TextForm { Utf16, MacRoman, Unknown };
TextForm FormOf(const NameKey& key);
// The record's text, when its bytes decode to it exactly.
bool DecodeText(TextForm form, const std::string& bytes, std::u16string& text);
// The bytes of the text in the form; false when the form lacks a character.
bool EncodeText(TextForm form, const std::u16string& text, std::string& bytes);
// The code units of UTF-16BE bytes; an odd final byte is dropped.
std::u16string Utf16Units(const std::string& bytes);
// No surrogate without its partner: text that UTF-8 can carry.
bool WholeCharacters(const std::u16string& text);
// Mac Roman text (the Macintosh platform's encoding 0) and back; false when
// the text holds a character Mac Roman lacks.
bool DecodeMacRoman(const std::string& bytes, std::u16string& text);
bool EncodeMacRoman(const std::u16string& text, std::string& bytes);
// Whether a family names one: it holds a letter or a digit (an ASCII letter
// or digit, or a whole character past ASCII but the blanks and punctuation
// of Latin-1 and of General Punctuation, U+3000 and U+FEFF). One that does
// not counts as absent, as an empty one does.
bool NamesAFamily(const std::u16string& family);
// A space, a tab, a no-break or an ideographic space.
bool IsBlankUnit(char16_t c);
// The text without the blanks at its start and its end.
std::u16string WithoutBlanksAround(const std::u16string& text);
// Appends a text to a list unless it is empty or there already.
void AddOnce(std::vector<std::u16string>& list, const std::u16string& text);
// Whether a code unit may be a letter or a digit, by the same rule (a
// surrogate is no character by itself).
bool MayBeLetterOrDigit(char16_t c);
// Whether `part` stands in `text` as a whole word or field (see RenameFamilyIn).
bool HoldsWord(const std::u16string& text, const std::u16string& part);
// The family before a style that ends it, as written or with the style's
// spaces dropped ("Roboto" of "RobotoBold" or "Roboto Bold" in the style
// "Bold"); empty when no style ends it or nothing that names a family is
// left before it.
std::u16string FamilyBeforeStyle(const std::u16string& family,
                                 const std::vector<std::u16string>& styles);
// The group of a platform and language (nullptr: none of its records is a
// family or a style).
const FamilyGroup* GroupOf(uint16_t platform, uint16_t language);

// Name text.
ShortString DecodeName(const uint8_t* bytes, uint16_t length);
std::string EncodeName(const ShortString& text);
// The full-name rule on the names as they go into the font (UTF-16BE), so the
// family and style keep every character of their own: the family alone for
// the style "Regular" or "Normal", else family, space and style; at most 255
// code units, a surrogate pair never split.
std::string DeriveEncodedFullName(const std::string& family, const std::string& style);
// A name as it goes into the font (UTF-16BE) cut to the 255 code units of a
// shown name, a surrogate pair kept whole or dropped.
std::string WithinNameLimit(const std::string& encoded);

// The name stage.
// List mode: reads the three records, Shared.JsonListing and Font.Records;
// lists them (as JSON with every record) and ends the run.
[[noreturn]] void ListFont();
// The JSON listing of the font in the image, under this file's path; ends the run.
[[noreturn]] void ListFontAsJson(std::string_view file);
// Reads the three records, Shared.Interactive, NewFamily, OutFilePath (its
// directory is tried before the editor); the editor supplies the names, or
// automatic mode derives them; sets Shared.NewFamily (editor), NewStyle,
// NewFull and their origins, and Font.EncodedFamily, EncodedStyle,
// EncodedFull and their entries in NewStrings.
void ObtainNewNames();

// The whole family ("/a").
enum class FamilyFate {
  Clear,           // the record does not hold the old family
  Renamed,         // the new bytes are in `bytes`
  KeptById,        // a name ID the rule leaves alone
  KeptEncoding,    // an encoding glyphtag can't decode and encode again exactly
  KeptCharacters,  // the encoding lacks a character of the new family
  KeptPostScript,  // no character of the new family may stand in a PostScript name
  KeptInStyle,     // the old family stands only in the style part
};
struct FamilyRenaming {
  FamilyFate fate;
  std::string bytes;
};
// What the rule reads besides the record: the old families of its platform
// and language (and the Microsoft US English ones), and their styles.
struct FamilyContext {
  std::vector<std::u16string> oldFamilies;
  std::vector<std::u16string> styles;
  // Family names (ID 1) that hold the typographic family and more ("EB
  // Garamond 08"): in glued names their own forms are renamed too.
  std::vector<std::u16string> longerFamilies = {};
};
// The line of a "/a" run whose font names no old family.
// Message: The old family has no letter or digit: /a changed only the three names.
constexpr char kNoOldFamilyLine[] =
    "The old family has no letter or digit: /a changed only the three names.";
// The line of a run without "/a" that leaves a variable font's named
// instances without a PostScript name prefix of their own.
// Message: The named instances will share one PostScript name; /a keeps them apart.
constexpr char kInstancesShareNameLine[] =
    "The named instances will share one PostScript name; /a keeps them apart.";
// The family rule for one record: in IDs 1, 4, 16, 18 and 21 every old family
// that stands as a whole word or field becomes the new one; in IDs 3 and 6
// also its form without spaces; never in the style part at the end of a full
// or PostScript name (IDs 3, 4, 6, 18). ID 6 keeps to PostScript-name
// characters and 63 of them, its style part whole. An old family that names
// none (NamesAFamily) is in no record.
FamilyRenaming RenameFamilyIn(const NameKey& key, const std::string& bytes,
                              const FamilyContext& context, const std::u16string& newFamily);
// Reads Shared.RenameAll, Font.EncodedFamily, EncodedFull,
// Records and Groups; with "/a" adds the renamed records to Font.NewStrings;
// sets Font.FamilyLeft (counted from the records as written), FamilyListedAs,
// FamilyListedById, FamilyListedIn and FamilyUnnamed.
void RenameFamilyRecords();
// After the write: reads Shared.RenameAll, Font.FamilyLeft, FamilyListedAs,
// FamilyListedIn, FamilyUnnamed; one line on the screen about the records that
// still hold the old family, or with "/a" that the font names none.
void ReportFamilyRecords();
// After it: reads Shared.NewFamilyOrigin, NewStyle and its origin,
// Interactive, Font.EncodedFamily and the font's OS/2 or head table; a line
// when Windows will cut the new family (more than 31 characters), and one
// when a style typed in the editor says other than the font's style bits.
void ReportOtherSystems();

// Rebuild and relayout.
// Where the record the family stage adds goes: before the first record that
// sorts after it, as the records are kept in order (reads Font.Records,
// AddedKey).
int AddedRecordIndex();
// Reads the naming-table values and Font.NewStrings; sets Font.NewStorage,
// NewStorageLength, NewNameLength, Padding and the records' lengths and offsets.
void RebuildStorage();
// Reads Font.NameOffset, NewNameLength, Padding, NextTableOffset; sets the
// directory's offsets and the naming table's length.
void RelocateTables();
// Reads Font.NewStorageStart, NewStorage, NewStorageLength, Padding,
// NextTableOffset, TailLength; sets Font.NewFontSize.
void MoveTail();

// Checksums and output.
// Reads Font.NumTables, NewFontSize; sets every table checksum and Font.HeadTable.
void ComputeTableChecksums();
// Reads Font.NewFontSize, HeadTable; sets head's checksum adjustment.
void ComputeChecksumAdjustment();
// Reads Shared.OutFilePath, OutAttrSaved, Font.NewFontSize; writes the output file.
void WriteFont();

// The dry run ("-n"), in place of the write: reads Shared.OutFilePath,
// OutAttrSaved, JsonListing, Font.Records, NewStrings and the added record;
// ends the run with the run-time error the write would meet, or after the
// lines the write would give, with the records that would change (or, with
// --json, the listing of the font as it would be written) on standard output.
[[noreturn]] void PreviewFont();

// Ends the run for a font that is damaged: the report's first line names the
// file, the second says what is wrong.
[[noreturn]] void RejectDamagedFont(const char* what);
