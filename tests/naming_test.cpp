// The naming table and its records: which records are chosen, and fonts
// whose structures do not hold together.
#include <string>
#include <vector>

#include "font_fixture.h"

namespace {

using fontgen::MsName;
using fontgen::NameRecord;

// The one message expected when a needed name has no usable record; the run then ends with code 1.
const char kMissingNames[] = "Unable to find the Microsoft US English versions of the font names.";

class Naming : public FontRun {};

// The text is UTF-16BE whatever the platform, Macintosh included, so a record is passed over for
// its IDs and not for unreadable text.
NameRecord Record(uint16_t platform, uint16_t encoding, uint16_t language, uint16_t id,
                  const std::string& text) {
  return {platform, encoding, language, id, fontgen::Utf16Be(text)};
}

TEST_F(Naming, RecordSelection) {
  struct Case {
    const char* name;
    std::vector<NameRecord> records;
    const char* family;  // nullptr: the names are reported missing
  };
  // Sound style and full names follow the records under test, so in the cases built by with() the
  // family alone decides between success and the missing-names message.
  const std::vector<NameRecord> styleAndFull = {MsName(2, "Bold"), MsName(4, "Full")};
  auto with = [&](std::vector<NameRecord> front) {
    front.insert(front.end(), styleAndFull.begin(), styleAndFull.end());
    return front;
  };
  // The rule behind the cases: of the records with platform 3, language 0x0409 and the wanted name
  // ID, the last one that is not empty wins, whether its encoding is 0, 1 or 10. With "Good"
  // followed by an empty record, "Good" stays.
  const std::vector<Case> cases = {
      {"the later of Symbol and Unicode wins",
       with({Record(3, 0, 0x0409, 1, "Symbolic"), Record(3, 1, 0x0409, 1, "Unicode")}),
       "Unicode"},
      {"the later wins whatever its order",
       with({Record(3, 1, 0x0409, 1, "First"), Record(3, 0, 0x0409, 1, "Second")}), "Second"},
      {"a later empty record never hides a good one",
       with({Record(3, 1, 0x0409, 1, "Good"), Record(3, 10, 0x0409, 1, "")}), "Good"},
      {"nor does one of the same encoding",
       with({Record(3, 1, 0x0409, 1, "Good"), Record(3, 1, 0x0409, 1, "")}), "Good"},
      {"British English and Macintosh records are not chosen",
       with({Record(3, 1, 0x0809, 1, "British"), Record(1, 0, 0x0409, 1, "Mac")}), nullptr},
      {"other name IDs are passed over", with({Record(3, 1, 0x0409, 16, "Typo"),
                                                Record(3, 1, 0x0409, 1, "Family")}),
       "Family"},
      {"an empty full name counts as missing",
       {MsName(1, "Family"), MsName(2, "Bold"), Record(3, 1, 0x0409, 4, "")}, nullptr},
      {"no records", {}, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Write("font.ttf", FontWithNames(c.records));
    if (c.family == nullptr) {
      EXPECT_EQ(Run({"font.ttf"}), 1);
      EXPECT_EQ(Messages(), std::vector<std::string>{kMissingNames});
    } else {
      EXPECT_EQ(Run({"font.ttf"}), 0);
      // The search is for the whole listing line with its label, so the same text in another row
      // would not satisfy it.
      EXPECT_NE(Listing().find(ListingLine({kListingFamily, c.family})),
                std::string::npos)
          << Listing();
    }
  }
}

// A sound font whose naming table lies between other tables, and where its
// parts are.
struct Layout {
  std::string font;
  size_t nameEntry = 0;  // offset of the name directory entry
  size_t headEntry = 0;
  uint32_t nameOffset = 0;
  uint32_t nameLength = 0;
  size_t numTables = 0;
};

// The directory starts after a 12-byte offset table and has 16 bytes an entry: tag, checksum,
// offset at +8, length at +12. Entry 3 thus starts at 12 + 16 * 3 = 60, with its table offset at
// 68 and its length at 72. The tests below patch the font at these places.
Layout Locate(std::string font) {
  Layout l;
  l.font = std::move(font);
  const std::vector<fontgen::DirectoryEntry> dir = fontgen::ReadDirectory(l.font);
  l.numTables = dir.size();
  for (size_t i = 0; i < dir.size(); ++i) {
    if (dir[i].tag == "head") l.headEntry = 12 + 16 * i;
    if (dir[i].tag == "name") {
      l.nameEntry = 12 + 16 * i;
      l.nameOffset = dir[i].offset;
      l.nameLength = dir[i].length;
    }
  }
  return l;
}

// With a table behind the naming table, a length that is too large runs into a neighbour instead
// of past the end of the file, which is a different error.
Layout MiddleFont() {
  return Locate(FontNamed("Orchard", fontgen::Style::Bold, fontgen::NamePlace::Middle));
}

// Format 1, with two language tags after its records.
Layout TaggedFont() {
  fontgen::FontRecipe r;
  r.family = "Orchard";
  // In a format 1 table, language IDs from 0x8000 up are indexes into the language tags, so 0x8000
  // means the first one, "en".
  r.extraNames = {{3, 1, 0x8000, 1, fontgen::Utf16Be(std::string("Tagged"))}};
  r.nameOptions.langTags = {fontgen::Utf16Be(std::string("en")), fontgen::Utf16Be(std::string("fr"))};
  r.namePlace = fontgen::NamePlace::Middle;
  return Locate(fontgen::BuildFont(r));
}

TEST_F(Naming, DamagedFontsAreRefusedAndNothingIsWritten) {
  const Layout sound = MiddleFont();
  // The overlap case and the cuts inside the naming table both count on something following it.
  ASSERT_LT(sound.nameOffset + sound.nameLength, sound.font.size());
  struct Case {
    const char* name;
    std::string font;
    std::string message;  // the line after "Unable to process FONT.TTF.", or the only line
  };
  std::vector<Case> cases;
  // The font is taken by value, so one working copy can be patched, added and then set back to the
  // sound font before the next case. Without that reset the damages would pile up and an earlier
  // check could answer for a later one.
  auto add = [&](const char* name, std::string font, std::string message) {
    cases.push_back({name, std::move(font), std::move(message)});
  };
  const std::string outside = "A table in the directory lies outside the file.";
  const std::string& f = sound.font;
  // Eleven bytes are one short of the offset table. The next cut, at 60 bytes, leaves three whole
  // directory entries and none of those after them.
  add("cut inside the offset table", f.substr(0, 11), "TrueType font.");
  add("cut inside the directory", f.substr(0, 12 + 16 * 3), "TrueType font.");
  add("cut after the directory", f.substr(0, 12 + 16 * sound.numTables), outside);
  // Three bytes hold the format and half the record count. This cut and the two after it report a
  // table outside the file, not a naming error, as the directory's bounds are checked before the
  // naming table's contents.
  add("cut inside the naming header", f.substr(0, sound.nameOffset + 3), outside);
  add("cut inside the records", f.substr(0, sound.nameOffset + 20), outside);
  add("cut inside the strings", f.substr(0, sound.nameOffset + sound.nameLength - 1), outside);
  // Five bytes reach past the three bytes of padding a table may have at most, so its own data is
  // cut too.
  add("cut inside the last table", f.substr(0, f.size() - 5), outside);

  std::string font = f;
  // The table count is at offset 4. A directory of 65535 entries would take 12 + 16 * 65535 =
  // 1048572 bytes, far more than the font has.
  PutBe16(font, 4, 65535);
  add("numTables 65535", font, "The table directory runs past the end of the file.");
  font = f;
  PutBe16(font, 4, 0);
  add("numTables 0", font, "Unable to locate the Naming Table.");
  font = f;
  // The naming table starts with its format at +0, the record count at +2 and the string storage
  // offset at +4; records of 12 bytes follow from +6, with the string's length at +8 and its
  // offset at +10 in the record.
  PutBe16(font, sound.nameOffset + 2, 65535);
  add("record count past the end", font, "The name records run past the end of the naming table.");
  font = f;
  // 6 + 12 * 2 = 30 bytes have room for the header and two records, fewer than the table counts.
  // The string storage lies beyond this length as well, so the message also shows that the records
  // are checked first.
  PutBe32(font, sound.nameEntry + 12, 6 + 12 * 2);
  add("table shorter than its records", font,
      "The name records run past the end of the naming table.");
  font = f;
  PutBe16(font, sound.nameOffset + 4, static_cast<uint16_t>(sound.nameLength + 2));
  add("string storage beyond the table", font,
      "The string storage of the naming table lies outside the table.");
  font = f;
  PutBe16(font, sound.nameOffset + 6 + 10, 65535);
  add("string offset past the end", font, "A name string lies outside the file.");
  font = f;
  PutBe16(font, sound.nameOffset + 6 + 8, 65535);
  add("string length past the end", font, "A name string lies outside the file.");
  font = f;
  // The offset field of the first entry, whichever table that is. Added to a length in 32 bits it
  // could wrap round: 0xFFFFFFF0 + 0x20 gives 0x10, which would pass for a place inside the file.
  PutBe32(font, 12 + 8, 0xFFFFFFF0);
  add("table offset past the end", font, outside);
  font = f;
  // The largest signed 32-bit value: any offset above 0 added to it overflows a signed sum.
  PutBe32(font, 12 + 12, 0x7FFFFFFF);
  add("table length past the end", font, outside);
  font = f;
  PutBe32(font, sound.nameEntry + 12, sound.nameLength + 64);
  add("naming table over the next table", font, "The naming table overlaps another table.");
  font = f;
  // Offset 0 puts the first table over the offset table and directory, though it is still inside
  // the file, so a bounds check alone would accept it.
  PutBe32(font, 12 + 8, 0);
  add("a table over the offset table", font, "A table overlaps the table directory.");
  font = f;
  // The checksum adjustment takes bytes 8 to 11 of head, so 12 bytes are the least that holds it
  // and 11 is one short.
  PutBe32(font, sound.headEntry + 12, 11);
  add("head too short for its adjustment", font, "The head table is too short.");
  font = f;
  // A head table has 54 bytes; 64 more reach into the table behind it.
  PutBe32(font, sound.headEntry + 12, 54 + 64);
  add("head over the next table", font, "The head table overlaps another table.");
  {
    // A second entry tagged head, lying over cmap: its adjustment would be cleared too.
    fontgen::FontRecipe r;
    r.extraTables = {{"aaaa", std::string(64, 'a')}};  // sorts before head
    std::string two = fontgen::BuildFont(r);
    const std::vector<fontgen::DirectoryEntry> dir = fontgen::ReadDirectory(two);
    size_t extra = 0;
    uint32_t cmap = 0;
    for (size_t i = 0; i < dir.size(); ++i) {
      if (dir[i].tag == "aaaa") extra = 12 + 16 * i;
      if (dir[i].tag == "cmap") cmap = dir[i].offset;
    }
    // Overwriting the four tag bytes leaves two head entries, with the false one in front of the
    // real one. Checking just one of the two would not be enough.
    two.replace(extra, 4, "head");
    PutBe32(two, extra + 8, cmap);
    add("an earlier head entry over another table", two, "The head table overlaps another table.");
  }
  font = f;
  // An entry with offset 0 counts as no naming table at all, hence the same message as for an
  // empty directory.
  PutBe32(font, sound.nameEntry + 8, 0);
  add("naming table at offset 0", font, "Unable to locate the Naming Table.");
  font = f;
  PutBe16(font, sound.nameOffset, 2);
  add("a format after 1", font, "The naming table has a format other than 0 or 1.");
  {
    const Layout tagged = TaggedFont();
    // The language-tag count comes right after the records: with four records it would be at 6 +
    // 12 * 4 = 54 from the start of the table. Tag records of four bytes follow it, a length and
    // an offset each.
    const size_t tags = tagged.nameOffset + 6 + 12 * Be16(tagged.font, tagged.nameOffset + 2);
    font = tagged.font;
    PutBe16(font, tags, 65535);
    add("language-tag count past the table", font,
        "The name records run past the end of the naming table.");
    font = tagged.font;
    // The table now ends after the first byte of the two-byte count.
    PutBe32(font, tagged.nameEntry + 12, static_cast<uint32_t>(tags + 1 - tagged.nameOffset));
    add("table ending inside the language-tag count", font,
        "The name records run past the end of the naming table.");
    font = tagged.font;
    // Room for the count and one tag record, where the count says two.
    PutBe32(font, tagged.nameEntry + 12, static_cast<uint32_t>(tags + 2 + 4 - tagged.nameOffset));
    add("table ending inside the language-tag records", font,
        "The name records run past the end of the naming table.");
    font = tagged.font;
    // Past the count (2), the first tag record (4) and the second one's length (2) lies the second
    // tag's offset. Damage in the first tag alone would not show that the later ones are checked.
    PutBe16(font, tags + 2 + 4 + 2, 65535);
    add("language tag outside the file", font, "A name string lies outside the file.");
  }

  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Write("font.ttf", c.font);
    // An output file and a new name are given so that the run would write if the damage went
    // unnoticed.
    EXPECT_EQ(Run({"font.ttf", "out.ttf", "New Name"}), 1);
    const std::vector<std::string> lines = Messages();
    // This has to stop the test, as back() on an empty vector is undefined.
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), c.message);
    if (lines.size() > 1) {
      EXPECT_EQ(lines[0], "Unable to process FONT.TTF.");
    }
    EXPECT_FALSE(Exists("out.ttf"));
    // The input must be the same byte for byte, and the listing stays empty, so the error shows up
    // among the messages alone.
    EXPECT_EQ(Read("font.ttf"), c.font);
    EXPECT_EQ(Listing(), "");
  }
}

TEST_F(Naming, FirstNameEntryIsTheOneUsed) {
  // A second, sound "name" entry does not help when the first has offset 0.
  std::vector<fontgen::SfntTable> tables = fontgen::BasicFontTables();
  tables.push_back({"name", fontgen::NameTable(fontgen::StandardNames("Orchard", "Bold"))});
  tables.push_back({"name", fontgen::NameTable(fontgen::StandardNames("Second", "Bold"))});
  fontgen::AssembleOptions options;
  // Sorting is off so that the two entries with the same tag keep the order in which they were
  // added.
  options.sortDirectory = false;
  std::string font = fontgen::AssembleSfnt(tables, options);
  Write("font.ttf", font);
  EXPECT_EQ(Run({"font.ttf"}), 0);
  EXPECT_NE(Listing().find("Orchard"), std::string::npos);
  // The two name tables were added last, so the first of them has index size - 2 in the directory.
  const size_t firstName = 12 + 16 * (tables.size() - 2);
  PutBe32(font, firstName + 8, 0);
  Write("font.ttf", font);
  EXPECT_EQ(Run({"font.ttf"}), 1);
  EXPECT_EQ(Messages(), std::vector<std::string>{"Unable to locate the Naming Table."});
}

TEST_F(Naming, NoHeadAmongTheListedTables) {
  // head is listed last and numTables leaves it out: the tag check still sees
  // it, the rebuild must not go on without it.
  std::vector<fontgen::SfntTable> tables;
  // The tables go in as all but head, then name, then head, which makes head's entry the last in
  // the directory.
  for (const fontgen::SfntTable& t : fontgen::BasicFontTables()) {
    if (t.tag != "head") tables.push_back(t);
  }
  tables.push_back({"name", fontgen::NameTable(fontgen::StandardNames("Orchard", "Bold"))});
  for (const fontgen::SfntTable& t : fontgen::BasicFontTables()) {
    if (t.tag == "head") tables.push_back(t);
  }
  fontgen::AssembleOptions options;
  options.sortDirectory = false;
  // One less than the real number: head's entry is still in the file, right behind the entries
  // that count.
  options.numTables = static_cast<uint16_t>(tables.size() - 1);
  const std::string font = fontgen::AssembleSfnt(tables, options);
  Write("font.ttf", font);
  EXPECT_EQ(Run({"font.ttf"}), 0);  // listing needs no head
  EXPECT_EQ(Run({"font.ttf", "out.ttf", "New"}), 1);
  EXPECT_EQ(Messages(), (std::vector<std::string>{"Unable to process FONT.TTF.",
                                                  "The table directory has no head table."}));
  EXPECT_FALSE(Exists("out.ttf"));
}

}  // namespace
