// Builds small but real TrueType fonts for the tests: the required tables with
// glyph outlines, a naming table that can be made odd on purpose, and the sfnt
// wrapper with its directory and checksums.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace fontgen {

struct SfntTable {
  std::string tag;   // up to 4 characters, padded with spaces
  std::string data;  // unpadded contents
};

struct AssembleOptions {
  // true: directory sorted by tag (stable); false: directory in the given order.
  bool sortDirectory = true;
  // Indexes into the given vector, in the order the tables go into the file;
  // empty means the directory order. Must be a permutation.
  std::vector<std::size_t> fileOrder;
  // Value written as numTables (searchRange and friends follow it); all
  // entries are written whatever it says.
  std::optional<std::uint16_t> numTables;
  std::uint32_t sfntVersion = 0x00010000;
  // false: the last table in the file gets no padding.
  bool padLast = true;
  // Bytes written after a table's padding, keyed by index into the given vector.
  // A length that isn't a multiple of 4 misaligns the tables after it.
  std::map<std::size_t, std::string> gapAfter;
  // Directory offsets written instead of the real ones, keyed by index into
  // the given vector: another table's index and a count of bytes into it.
  // The table's own bytes still go where they go: a table of no bytes
  // (empty data) so points inside another, or past its end.
  std::map<std::size_t, std::pair<std::size_t, std::uint32_t>> offsetInto;
  // false: head.checkSumAdjustment is left as the head data has it.
  bool setCheckSumAdjustment = true;
};

std::string AssembleSfnt(const std::vector<SfntTable>& directory, const AssembleOptions& opt = {});

// Sum of the big-endian 32-bit words, the data padded with zeros.
std::uint32_t CheckSum(std::string_view data);

struct DirectoryEntry {
  std::string tag;
  std::uint32_t checkSum, offset, length;
};
// Reads the table directory back (throws std::runtime_error if truncated).
std::vector<DirectoryEntry> ReadDirectory(std::string_view font);
// The data of the first table with that tag; throws if absent or out of range.
std::string TableData(std::string_view font, std::string_view tag);

struct NameRecord {
  std::uint16_t platform, encoding, language, nameId;
  std::string bytes;
};

struct NameTableOptions {
  bool shareStrings = false;  // records with identical bytes point at one copy
  // Per record index: offset/length written instead of the real ones. A record
  // with an offset override has no bytes of its own in the storage.
  std::map<std::size_t, std::uint16_t> offsetOverride, lengthOverride;
  std::size_t gapBeforeStorage = 0;  // zero bytes between records and storage
  std::string extraStorage;          // unused bytes after the strings
  std::optional<std::uint16_t> count, stringOffset;  // written values, for damage
  // Format 1: the language tags (UTF-16BE, such as Utf16Be("en-Latn")) that
  // records with language IDs 0x8000 and up name, in order. Their count and
  // records follow the name records; their strings follow the records'
  // strings in the storage.
  bool format1 = false;
  std::vector<std::string> langTags;
  std::optional<std::uint16_t> format, langTagCount;  // written values, for damage
};

// Format 0 (or 1 with language tags), records in the given order.
std::string NameTable(const std::vector<NameRecord>& records, const NameTableOptions& opt = {});
// Parses a format 0 or 1 naming table (throws std::runtime_error on bad bounds).
std::vector<NameRecord> ReadNameTable(std::string_view table);
// The language tags of a format 1 naming table (none for format 0); throws
// std::runtime_error on bad bounds.
std::vector<std::string> ReadLangTags(std::string_view table);

std::string Utf16Be(std::u16string_view text);
std::string Utf16Be(std::string_view utf8);  // ASCII or UTF-8
NameRecord MsName(std::uint16_t nameId, std::string_view text);   // 3, 1, 0x0409
NameRecord MacName(std::uint16_t nameId, std::string_view text);  // 1, 0, 0; bytes as given (ASCII is Mac Roman)
// Platform, encoding, language, name ID ascending.
void SortNames(std::vector<NameRecord>& records);

enum class Style { Regular, Bold, Italic, BoldItalic };
std::string StyleName(Style style);  // "Regular", "Bold", "Italic", "Bold Italic"
// "Family Style", or just the family for Regular.
std::string FullName(std::string_view family, std::string_view style);
// "FamilyName-StyleName": spaces and characters PostScript names forbid dropped.
std::string PostScriptName(std::string_view family, std::string_view style);
// Mac and Microsoft records for IDs 0 to 6, sorted.
std::vector<NameRecord> StandardNames(std::string_view family, std::string_view style);

struct BasicFontOptions {
  Style style = Style::Regular;  // macStyle, fsSelection, weight, bolder strokes, slant
  std::uint16_t unitsPerEm = 1000;
  bool longLoca = false;            // short loca is used only while glyf fits it
  bool unicodeCmap = true;          // also a platform 0 encoding 3 record
  bool postNames = false;           // post 2.0 with glyph names instead of 3.0
  // Mapped characters, one glyph each after .notdef; A-Z get letter outlines,
  // space is empty, anything else gets a box. Latin-1 bytes.
  std::string characters = " ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  std::size_t fillerBytes = 0;      // nonzero: one more table of that many bytes
  std::string fillerTag = "zfil";
};

// cmap, glyf, loca, head, hhea, hmtx, maxp, post, OS/2 (+ filler).
std::vector<SfntTable> BasicFontTables(const BasicFontOptions& opt = {});
// Deterministic non-zero filler bytes.
std::string FillerBytes(std::size_t size);

enum class NamePlace { First, Middle, Last };

struct FontRecipe {
  std::string family = "Glyphtag Test";
  Style style = Style::Regular;  // replaces font.style
  std::string styleName;         // empty: StyleName(style)
  std::string fullName;          // empty: FullName(family, styleName)
  // false: only Microsoft 1, 2, 4; true: StandardNames() with the full name above.
  bool standardNames = false;
  // Added to the base records; one with the same platform/encoding/language/ID
  // replaces the base one.
  std::vector<NameRecord> extraNames;
  bool sortNames = true;
  NameTableOptions nameOptions;
  // File order is head hhea maxp OS/2 hmtx cmap loca glyf post, extra tables,
  // filler; name goes first, after cmap (Middle) or at the very end.
  NamePlace namePlace = NamePlace::Last;
  std::vector<SfntTable> extraTables;
  BasicFontOptions font;
  // Nonzero: exact file size, reached with a filler table (font.fillerTag) that
  // goes last, or just before name when that is last. A size that isn't a
  // multiple of 4 leaves the last table unpadded.
  std::size_t totalSize = 0;
  // gapAfter counts tables in file order; fileOrder is set by BuildFont.
  AssembleOptions assemble;
};

// The tables of the recipe in file order.
std::vector<SfntTable> RecipeTables(const FontRecipe& recipe);
std::string BuildFont(const FontRecipe& recipe);
// A font of a family in a style with the standard names (Macintosh and
// Microsoft, IDs 0 to 6), its naming table where `place` says; an empty
// `fullName` gives the standard full name.
std::string StandardFont(const std::string& family, Style style, NamePlace place = NamePlace::Last,
                         const std::string& fullName = "");

}  // namespace fontgen
