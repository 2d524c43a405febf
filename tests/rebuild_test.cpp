// The rebuilt naming table, the tables moved after it, and the checksums.
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "font_fixture.h"
#include "renamed_font.h"
#include "truetype/truetype.h"

namespace {

using fontgen::DirectoryEntry;
using fontgen::MsName;
using fontgen::NameRecord;


DirectoryEntry Entry(const std::vector<DirectoryEntry>& dir, const std::string& tag) {
  for (const DirectoryEntry& e : dir) {
    if (e.tag == tag) return e;
  }
  ADD_FAILURE() << "no " << tag << " entry";
  return {};
}

uint32_t Padded(uint32_t n) { return (n + 3) & ~3u; }

// The strings the last run put into the three records it renamed.
NewRecordStrings ThisRunsNames() {
  return {{Font.FamilyRecord.index, Font.EncodedFamily},
          {Font.StyleRecord.index, Font.EncodedStyle},
          {Font.FullRecord.index, Font.EncodedFull}};
}

std::vector<NameRecord> NamesOf(const std::string& font) {
  return fontgen::ReadNameTable(fontgen::TableData(font, "name"));
}

class Rebuild : public FontRun {
 protected:
  // Renames in automatic mode; the output font.
  std::string Rename(const std::string& font, const std::vector<std::string>& family) {
    Write("in.ttf", font);
    std::vector<std::string> args = {"in.ttf", "out.ttf"};
    args.insert(args.end(), family.begin(), family.end());
    args.push_back("/r");
    EXPECT_EQ(Run(args), 0) << testing::PrintToString(Messages());
    const std::string out = Read("out.ttf");
    EXPECT_EQ(RenamedFontProblem(font, out, ThisRunsNames()), "");
    for (const DirectoryEntry& e : fontgen::ReadDirectory(out)) {
      // An entry of no bytes may stay off the grid where it moves with the tail.
      if (e.length > 0) {
        EXPECT_EQ(e.offset % 4, 0u) << e.tag << " off the grid";
      }
      EXPECT_LE(e.offset, out.size()) << e.tag << " past the end";
    }
    EXPECT_EQ(OtherFiles({"in.ttf", "out.ttf"}), std::vector<std::string>{});
    return out;
  }
};

TEST_F(Rebuild, NamesChangeAndOtherRecordsStay) {
  const std::string font = FontNamed("Orchard", fontgen::Style::Bold);
  const std::string out = Rename(font, {"Park", "Avenue"});
  const std::vector<NameRecord> before = NamesOf(font);
  const std::vector<NameRecord> after = NamesOf(out);
  ASSERT_EQ(after.size(), before.size());
  for (size_t i = 0; i < after.size(); ++i) {
    const NameRecord& r = after[i];
    SCOPED_TRACE(i);
    if (r.platform == 3 && r.nameId == 1) {
      EXPECT_EQ(r.bytes, fontgen::Utf16Be(std::string("Park Avenue")));
    } else if (r.platform == 3 && r.nameId == 4) {
      EXPECT_EQ(r.bytes, fontgen::Utf16Be(std::string("Park Avenue Bold")));
    } else {
      EXPECT_EQ(r.bytes, before[i].bytes);
    }
  }
}

TEST_F(Rebuild, TablesAfterTheNamingTableMoveByThePaddedChange) {
  // Orchard (7) -> Orchardxxxx (11): the family grows by 8 bytes, the full name too.
  for (const auto& [family, growth] : std::vector<std::pair<std::string, int>>{
           {"Orchardxxxx", 16}, {"Orchar", -4}, {"O", -24}, {"Oorchard", 4}}) {
    SCOPED_TRACE(family);
    const std::string font = FontNamed("Orchard", fontgen::Style::Bold, fontgen::NamePlace::Middle);
    const std::string out = Rename(font, {family});
    const std::vector<DirectoryEntry> a = fontgen::ReadDirectory(font);
    const std::vector<DirectoryEntry> b = fontgen::ReadDirectory(out);
    const DirectoryEntry oldName = Entry(a, "name");
    const DirectoryEntry newName = Entry(b, "name");
    EXPECT_EQ(newName.offset, oldName.offset);
    EXPECT_EQ(static_cast<int>(newName.length) - static_cast<int>(oldName.length), growth);
    const int delta =
        static_cast<int>(Padded(newName.length)) - static_cast<int>(Padded(oldName.length));
    for (size_t i = 0; i < a.size(); ++i) {
      const int moved = a[i].offset > oldName.offset ? delta : 0;
      EXPECT_EQ(static_cast<int>(b[i].offset) - static_cast<int>(a[i].offset), moved) << a[i].tag;
    }
    EXPECT_EQ(static_cast<int>(out.size()) - static_cast<int>(font.size()), delta);
  }
}

// An entry of length 0 has no bytes to move, wherever it points: it is never
// the table after the naming table, and the tail moves as without it.
TEST_F(Rebuild, AnEmptyEntryIsNeverTheNextTable) {
  // File order: head hhea maxp OS/2 hmtx cmap name loca glyf post, then the
  // empty table "zero", at the end of the file unless it points elsewhere.
  constexpr size_t kCmap = 5, kName = 6, kLoca = 7, kGlyf = 8, kZero = 10;
  enum class Goes { Stays, ToTheTail, WithTheTail, ToTheEnd };
  using Into = std::pair<size_t, uint32_t>;  // a table, bytes into it
  struct Case {
    const char* name;
    std::optional<Into> into;
    Goes goes;
  };
  const std::vector<Case> cases = {
      {"inside the naming table", Into{kName, 100}, Goes::ToTheTail},
      {"inside the naming table, off the grid", Into{kName, 101}, Goes::ToTheTail},
      {"in the naming table's last bytes", Into{kName, 0xFFFF}, Goes::ToTheTail},
      {"in the naming table's padding", Into{kName, 0xFFFE}, Goes::ToTheTail},
      {"at the naming table's offset", Into{kName, 0}, Goes::Stays},
      {"at the next table", Into{kLoca, 0}, Goes::WithTheTail},
      {"inside a later table", Into{kGlyf, 8}, Goes::WithTheTail},
      {"inside a table before the naming table", Into{kCmap, 4}, Goes::Stays},
      {"at the end of the file", std::nullopt, Goes::WithTheTail},
      // No bytes to lie outside the file: it goes to the new end.
      {"past the end of the file", Into{kGlyf + 1, 0x10000}, Goes::ToTheEnd},
      {"past the end, with the top bit set", Into{kCmap, 0xF0000000}, Goes::ToTheEnd},
  };
  for (const auto& [family, grows] : std::vector<std::pair<std::string, bool>>{
           {"Orchardxxxx", true}, {"O", false}}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(family + ", " + c.name);
      fontgen::FontRecipe r;
      r.family = "Orchard";
      r.style = fontgen::Style::Bold;
      r.standardNames = true;
      r.namePlace = fontgen::NamePlace::Middle;
      r.extraTables = {{"zero", ""}};
      if (c.into) {
        r.assemble.offsetInto[kZero] = *c.into;
        if (c.into->first == kName && c.into->second == 0xFFFF) {
          // The last byte of the naming table, or of its padding.
          const std::string plain = fontgen::BuildFont(r);
          const DirectoryEntry name = Entry(fontgen::ReadDirectory(plain), "name");
          r.assemble.offsetInto[kZero].second = Padded(name.length) - 1;
        }
        if (c.into->first == kName && c.into->second == 0xFFFE) {
          // The first byte of the padding: a Macintosh record of one byte
          // takes the table's length off the grid.
          r.extraNames = {fontgen::MacName(19, "1")};
          const DirectoryEntry name =
              Entry(fontgen::ReadDirectory(fontgen::BuildFont(r)), "name");
          ASSERT_NE(name.length % 4, 0u);
          r.assemble.offsetInto[kZero].second = name.length;
        }
      }
      const std::string font = fontgen::BuildFont(r);
      const std::vector<DirectoryEntry> a = fontgen::ReadDirectory(font);
      const DirectoryEntry oldName = Entry(a, "name");
      const DirectoryEntry oldZero = Entry(a, "zero");
      ASSERT_EQ(oldZero.length, 0u);
      if (c.into && c.into->first == kName && c.into->second > 0) {
        ASSERT_GT(oldZero.offset, oldName.offset);
        ASSERT_LT(oldZero.offset, oldName.offset + Padded(oldName.length));
      }

      const std::string out = Rename(font, {family});  // the checks of every rename
      const std::vector<DirectoryEntry> b = fontgen::ReadDirectory(out);
      const DirectoryEntry newName = Entry(b, "name");
      EXPECT_EQ(newName.length > oldName.length, grows);
      // Every table after the naming table moves by the change of its padded
      // length, and the file by as much: no byte of the old table is kept.
      const int delta =
          static_cast<int>(Padded(newName.length)) - static_cast<int>(Padded(oldName.length));
      EXPECT_EQ(static_cast<int>(out.size()) - static_cast<int>(font.size()), delta);
      const uint32_t tailStart = newName.offset + Padded(newName.length);
      for (size_t i = 0; i < a.size(); ++i) {
        if (a[i].tag == "zero") continue;
        const int moved = a[i].offset > oldName.offset ? delta : 0;
        EXPECT_EQ(static_cast<int>(b[i].offset) - static_cast<int>(a[i].offset), moved) << a[i].tag;
      }
      EXPECT_EQ(Entry(b, "loca").offset, tailStart);
      const DirectoryEntry newZero = Entry(b, "zero");
      EXPECT_EQ(newZero.length, 0u);
      switch (c.goes) {
        case Goes::Stays: EXPECT_EQ(newZero.offset, oldZero.offset); break;
        case Goes::ToTheTail: EXPECT_EQ(newZero.offset, tailStart); break;
        case Goes::WithTheTail:
          EXPECT_EQ(static_cast<int>(newZero.offset) - static_cast<int>(oldZero.offset), delta);
          break;
        case Goes::ToTheEnd: EXPECT_EQ(newZero.offset, out.size()); break;
      }
      EXPECT_LE(newZero.offset, out.size());
    }
  }
}

TEST_F(Rebuild, NamingTableLastMovesNothing) {
  const std::string font = FontNamed("Orchard", fontgen::Style::Bold, fontgen::NamePlace::Last);
  const std::string out = Rename(font, {"Zefirin", "Sans"});
  const DirectoryEntry name = Entry(fontgen::ReadDirectory(out), "name");
  EXPECT_EQ(out.size(), Padded(name.offset + name.length));
}

TEST_F(Rebuild, SameLengthNamesKeepTheLayout) {
  const std::string font =
      FontWithNames({MsName(1, "Abcd"), MsName(2, "Bold"), MsName(4, "Abcd Bold")});
  const std::string out = Rename(font, {"Wxyz"});
  ASSERT_EQ(out.size(), font.size());
  const std::vector<DirectoryEntry> a = fontgen::ReadDirectory(font);
  const std::vector<DirectoryEntry> b = fontgen::ReadDirectory(out);
  for (size_t i = 0; i < a.size(); ++i) {
    EXPECT_EQ(b[i].offset, a[i].offset);
    EXPECT_EQ(b[i].length, a[i].length);
  }
}

TEST_F(Rebuild, LongOddTailArrivesWhicheverWayItMoves) {
  fontgen::FontRecipe r;
  r.family = "Orchard";
  r.standardNames = true;
  r.namePlace = fontgen::NamePlace::First;
  r.totalSize = 150001;  // a filler table of odd length, last and unpadded
  const std::string font = fontgen::BuildFont(r);
  ASSERT_EQ(font.size(), 150001u);
  for (const char* family : {"Orchard Grows Much Longer Now", "O"}) {
    SCOPED_TRACE(family);
    const std::string out = Rename(font, {family});
    EXPECT_EQ(out.size() % 4, 1u);
  }
}

TEST_F(Rebuild, StorageIsWrittenAfreshInRecordOrder) {
  fontgen::NameTableOptions options;
  options.shareStrings = true;      // ID 1 and ID 16 share one string
  options.gapBeforeStorage = 10;    // stringOffset past the records
  options.extraStorage = "unused";  // bytes no record points to
  const std::vector<NameRecord> records = {MsName(1, "Orchard"), MsName(2, "Bold"),
                                           MsName(4, "Orchard Bold"), MsName(16, "Orchard")};
  const std::string font = FontWithNames(records, options);
  const std::string out = Rename(font, {"Zefirin"});
  const std::string table = fontgen::TableData(out, "name");
  EXPECT_EQ(Be16(table, 4), 6 + 12 * 4);
  // Each record its own copy, back to back, nothing else.
  EXPECT_EQ(table.size(), 6u + 12 * 4 + 2 * (7 + 4 + 12 + 7));
  size_t expectedOffset = 0;
  for (int i = 0; i < 4; ++i) {
    const size_t rec = 6 + 12 * size_t(i);
    EXPECT_EQ(Be16(table, rec + 10), expectedOffset) << i;
    expectedOffset += Be16(table, rec + 8);
  }
  EXPECT_EQ(NamesOf(out)[3].bytes, fontgen::Utf16Be(std::string("Orchard")));
}

// Format 1: the language tags that records of language 0x8000 and up name
// keep their count and records right after the name records, and their
// strings come along into the new storage.
TEST_F(Rebuild, LanguageTagsOfFormatOneComeAlong) {
  const std::vector<std::string> tags = {fontgen::Utf16Be(std::string("en-Latn")),
                                         fontgen::Utf16Be(std::string("de-CH"))};
  const std::vector<NameRecord> records = {
      MsName(1, "Orchard"), MsName(2, "Bold"), MsName(4, "Orchard Bold"),
      {3, 1, 0x8000, 1, fontgen::Utf16Be(std::string("Orchard Tagged"))},
      {3, 1, 0x8001, 1, fontgen::Utf16Be(std::string("Obstgarten"))}};
  struct Case {
    const char* name;
    std::vector<std::string> tags;
    bool shareStrings;
    fontgen::NamePlace place;
  };
  for (const Case& c : {Case{"two tags, table in the middle", tags, false, fontgen::NamePlace::Middle},
                        Case{"two tags, table last", tags, false, fontgen::NamePlace::Last},
                        Case{"a tag that shares a record's string",
                             {tags[0], fontgen::Utf16Be(std::string("Bold"))}, true,
                             fontgen::NamePlace::First},
                        Case{"format 1 without tags", {}, false, fontgen::NamePlace::Middle}}) {
    SCOPED_TRACE(c.name);
    fontgen::FontRecipe r;
    r.extraNames = records;
    r.sortNames = false;
    r.nameOptions.format1 = true;
    r.nameOptions.langTags = c.tags;
    r.nameOptions.shareStrings = c.shareStrings;
    r.namePlace = c.place;
    const std::string font = fontgen::BuildFont(r);
    const std::string out = Rename(font, {"Zefirin Grove"});  // the checks of every rename
    const std::string table = fontgen::TableData(out, "name");
    const size_t count = Be16(table, 2);
    EXPECT_EQ(Be16(table, 0), 1);
    EXPECT_EQ(Be16(table, 6 + 12 * count), c.tags.size());
    EXPECT_EQ(Be16(table, 4), 6 + 12 * count + 2 + 4 * c.tags.size());
    EXPECT_EQ(fontgen::ReadLangTags(table), c.tags);
    for (const NameRecord& n : NamesOf(out)) {
      if (n.language == 0x8000) {
        EXPECT_EQ(n.bytes, fontgen::Utf16Be(std::string("Orchard Tagged")));
      }
    }
  }
}

// Each head entry has its adjustment cleared: only an entry for the same
// bytes may share them.
TEST_F(Rebuild, HeadEntriesShareBytesOnlyWithTheirDuplicates) {
  fontgen::FontRecipe r;
  r.family = "Orchard";
  r.extraTables = {{"aaaa", std::string(64, 'a')}};
  const std::string base = fontgen::BuildFont(r);
  const std::vector<DirectoryEntry> dir = fontgen::ReadDirectory(base);
  size_t extra = 0;
  for (size_t i = 0; i < dir.size(); ++i) {
    if (dir[i].tag == "aaaa") extra = 12 + 16 * i;
  }
  const DirectoryEntry head = Entry(dir, "head");
  const DirectoryEntry cmap = Entry(dir, "cmap");
  struct Case {
    const char* name;
    uint32_t offset, length;
    bool accepted;
  };
  const std::vector<Case> cases = {
      {"a duplicate entry", head.offset, head.length, true},
      {"a shorter duplicate at the same offset", head.offset, 20, true},
      {"a longer one at the same offset, into the next table", head.offset, head.length + 64, false},
      {"one inside head at another offset", head.offset + 4, 20, false},
      {"one over cmap", cmap.offset, 20, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string font = base;
    font.replace(extra, 4, "head");
    PutBe32(font, extra + 8, c.offset);
    PutBe32(font, extra + 12, c.length);
    if (c.accepted) {
      Rename(font, {"Zefirin"});
    } else {
      Write("in.ttf", font);
      EXPECT_EQ(Run({"in.ttf", "refused.ttf", "Zefirin"}), 1);
      EXPECT_EQ(Messages(), (std::vector<std::string>{"Unable to process IN.TTF.",
                                                      "The head table overlaps another table."}));
      EXPECT_FALSE(Exists("refused.ttf"));
    }
  }
}

TEST_F(Rebuild, InterruptIsActedOnInTheDirectoryChecks) {
  Write("in.ttf", FontNamed("Orchard", fontgen::Style::Bold));
  StartMemoryConsole(0x07, {});
  Shared = RunValues();
  Font = FontValues();
  ReleaseImage();
  Shared.InFilePath = "in.ttf";
  Shared.InFileName = "IN.TTF";
  Shared.ChangeRequested = true;
  Shared.NewFamily = "Zefirin";
  LoadFont();
  CheckRequiredTables();
  LocateNamingTable();
  FindNameRecords();
  ObtainNewNames();
  RaiseInterrupt();
  int code = 0;
  try {
    RebuildStorage();
  } catch (const ProcessEnded& e) {
    code = e.code;
  }
  EXPECT_EQ(code, 255);
  EXPECT_TRUE(Font.NewStorage.empty()) << "nothing rebuilt";
}

// A record of no bytes (a family glyphtag never writes, but a font may hold
// in another record) is copied as it is, pointing where the next string starts.
TEST_F(Rebuild, AnEmptyStringGetsLengthZeroAtTheNextStringsOffset) {
  fontgen::FontRecipe r;
  r.family = "Orchard";
  r.style = fontgen::Style::Bold;
  r.standardNames = true;
  r.extraNames = {{1, 0, 0, 1, ""}};
  const std::string font = fontgen::BuildFont(r);
  const std::string out = Rename(font, {"Park"});
  const std::string table = fontgen::TableData(out, "name");
  const std::vector<NameRecord> names = NamesOf(out);
  int seen = 0;
  for (size_t i = 0; i + 1 < names.size(); ++i) {
    if (names[i].platform != 1 || names[i].nameId != 1) continue;
    ++seen;
    const size_t rec = 6 + 12 * i;
    EXPECT_EQ(Be16(table, rec + 8), 0);
    EXPECT_EQ(Be16(table, rec + 10), Be16(table, rec + 12 + 10));  // the next record's
  }
  EXPECT_EQ(seen, 1);
}

struct WrittenNamesCase {
  const char* name;
  std::vector<std::string> family;  // the name's words as typed (UTF-8)
  std::string styleBytes;           // the style record as found
  std::string wantFamily;           // the three records as written (UTF-16BE)
  std::string wantFull;
};

TEST_F(Rebuild, AutomaticModeWritesTheNamesExactly) {
  using fontgen::Utf16Be;
  const std::string bold = Utf16Be(std::string("Bold"));
  const std::string lodz = Utf16Be(u"Pogrubiona \u0141\u00f3d\u017a");
  const std::vector<WrittenNamesCase> cases = {
      {"section and pilcrow signs given", {"\xc2\xa7Name", "\xc2\xb6"}, bold,
       Utf16Be(std::string("\xc2\xa7Name \xc2\xb6")),
       Utf16Be(std::string("\xc2\xa7Name \xc2\xb6 Bold"))},
      // The style's letters that code page 437 lacks stay in the full name.
      {"style with letters the code page lacks", {"Nowa"}, lodz, Utf16Be(std::string("Nowa")),
       Utf16Be(u"Nowa Pogrubiona \u0141\u00f3d\u017a")},
      {"style with a right single quotation mark", {"Zefirin"},
       Utf16Be(std::string("Demi\xe2\x80\x99")), Utf16Be(std::string("Zefirin")),
       Utf16Be(std::string("Zefirin Demi\xe2\x80\x99"))},
      // A question mark given is one, whatever the style holds.
      {"question mark given", {"Bob?s"}, Utf16Be(std::string("\xe2\x80\x99")),
       Utf16Be(std::string("Bob?s")), Utf16Be(std::string("Bob?s \xe2\x80\x99"))},
      {"style with an odd final byte", {"Zefirin"}, bold + "!", Utf16Be(std::string("Zefirin")),
       Utf16Be(std::string("Zefirin Bold"))},
  };
  for (const WrittenNamesCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string font = FontWithNames(
        {MsName(1, "Orchard"), {3, 1, 0x0409, 2, c.styleBytes}, MsName(4, "Orchard Demi")});
    const std::vector<NameRecord> names = NamesOf(Rename(font, c.family));
    ASSERT_EQ(names.size(), 3u);
    EXPECT_EQ(names[0].bytes, c.wantFamily);
    EXPECT_EQ(names[1].bytes, c.styleBytes);  // the style as found, byte for byte
    EXPECT_EQ(names[2].bytes, c.wantFull);
  }
}

TEST_F(Rebuild, LongNamesAreEncodedWhole) {
  const std::string font = FontNamed("Orchard", fontgen::Style::Bold);
  const std::string family(255, 'x');
  const std::string out = Rename(font, {family});
  for (const NameRecord& r : NamesOf(out)) {
    if (r.platform == 3 && (r.nameId == 1 || r.nameId == 4)) {
      EXPECT_EQ(r.bytes, fontgen::Utf16Be(family));  // the full name is cut at 255 too
    }
  }
}

TEST_F(Rebuild, UnpaddedFontAndShortTableSumAsPaddedWithZeros) {
  fontgen::FontRecipe r;
  r.family = "Orchard";
  r.extraTables = {{"zten", "0123456789"}};  // 10 bytes: three words
  r.namePlace = fontgen::NamePlace::First;
  r.totalSize = 6003;
  const std::string font = fontgen::BuildFont(r);
  ASSERT_EQ(font.size() % 4, 3u);
  Rename(font, {"Zefirin"});
  Rename(font, {"Z"});
}

TEST_F(Rebuild, HeadOffTheFourByteGridStillSumsRight) {
  // A gap of 1 to 3 bytes after glyf, which comes just before head in the
  // file, puts head and its adjustment off the grid.
  std::vector<fontgen::SfntTable> tables = fontgen::BasicFontTables();
  tables.push_back({"name", fontgen::NameTable(fontgen::StandardNames("Orchard", "Bold"))});
  size_t glyf = 0;
  while (tables[glyf].tag != "glyf") ++glyf;
  fontgen::AssembleOptions options;
  for (size_t gap = 1; gap < 4; ++gap) {
    SCOPED_TRACE(gap);
    options.gapAfter = {{glyf, std::string(gap, '\0')}};
    const std::string font = fontgen::AssembleSfnt(tables, options);
    Write("in.ttf", font);
    ASSERT_EQ(Run({"in.ttf", "out.ttf", "Zefirin", "/r"}), 0);
    const std::string out = Read("out.ttf");
    EXPECT_EQ(fontgen::ReadDirectory(out)[3].offset % 4, gap);  // head, fourth by tag
    EXPECT_EQ(RenamedFontProblem(font, out, ThisRunsNames()), "");
  }
}

TEST_F(Rebuild, BytesOutsideTheTablesCountInTheWholeSum) {
  // Junk in a table's padding, between tables, and after the last table,
  // on both sides of the naming table: the whole font's sum takes it all.
  std::vector<fontgen::SfntTable> tables = {{"aodd", "0123456789"}};  // 2 bytes of padding
  for (const fontgen::SfntTable& t : fontgen::BasicFontTables()) tables.push_back(t);
  tables.push_back({"name", fontgen::NameTable(fontgen::StandardNames("Orchard", "Bold"))});
  tables.push_back({"zodd", "abcde"});  // 3 bytes of padding
  const size_t name = tables.size() - 2, last = tables.size() - 1;
  fontgen::AssembleOptions options;
  for (size_t i = 0; i < tables.size(); ++i) options.fileOrder.push_back(i);
  options.gapAfter = {{0, "\x12\x34\x56\x78"}, {name, "GAPS"}, {last, "JUNK"}};
  std::string font = fontgen::AssembleSfnt(tables, options);
  for (const DirectoryEntry& e : fontgen::ReadDirectory(font)) {
    for (uint32_t at = e.offset + e.length; at % 4 != 0; ++at) font[at] = '\xEE';
  }
  for (const char* family : {"Zefirin", "Z", "Orchard"}) {
    SCOPED_TRACE(family);
    Rename(font, {family});
  }
}

TEST_F(Rebuild, GrowthPastTheLimitsIsRefusedBeforeWriting) {
  fontgen::FontRecipe r;
  r.namePlace = fontgen::NamePlace::First;
  r.totalSize = 649235;
  Write("big.ttf", fontgen::BuildFont(r));
  EXPECT_EQ(Run({"big.ttf", "out.ttf", std::string(255, 'x')}), 1);
  EXPECT_EQ(Messages(), (std::vector<std::string>{
                            "Unable to process BIG.TTF.",
                            "The font with the new names would be larger than 650,000 bytes."}));
  EXPECT_FALSE(Exists("out.ttf"));

  std::vector<NameRecord> records = {MsName(0, std::string(32400, 'c')), MsName(1, "Orchard"),
                                     MsName(2, "Bold"), MsName(4, "Orchard Bold")};
  Write("full.ttf", FontWithNames(records));
  EXPECT_EQ(Run({"full.ttf", "out.ttf", std::string(255, 'x')}), 1);
  EXPECT_EQ(Messages(),
            (std::vector<std::string>{
                "Unable to process FULL.TTF.",
                "The new names would make the naming table larger than 65,535 bytes."}));
  EXPECT_FALSE(Exists("out.ttf"));
}

TEST_F(Rebuild, NoMemoryForTheRebuiltTableIsItsOwnRunTimeError) {
  // Ten records share one long string; each gets its own copy, which takes
  // more than the load's allowance for the names.
  fontgen::NameTableOptions options;
  options.shareStrings = true;
  std::vector<NameRecord> records = {MsName(1, "Orchard"), MsName(2, "Bold"),
                                     MsName(4, "Orchard Bold")};
  for (uint16_t id = 256; id < 266; ++id) records.push_back(MsName(id, std::string(200, 's')));
  const std::string font = FontWithNames(records, options);
  Write("in.ttf", font);
  ImageMemoryAvailable = static_cast<int32_t>(font.size()) + kNameGrowthAllowance;
  EXPECT_EQ(Run({"in.ttf", "out.ttf", "Zefirin"}), 203);
  EXPECT_EQ(Listing(), "Runtime error 203 at RebuildStorage.\r\n");
  EXPECT_EQ(OtherFiles({"in.ttf"}), std::vector<std::string>{});
  ImageMemoryAvailable = kImageMaxSize;
  Rename(font, {"Zefirin"});  // with the memory there, the same font renames
}

}  // namespace
