// The whole family ("/a"): the rule record by record, Mac Roman, and runs
// over fonts with the family in many records.
#include <algorithm>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "font_fixture.h"
#include "renamed_font.h"
#include "truetype/truetype.h"

namespace {

using fontgen::MacName;
using fontgen::MsName;
using fontgen::NameRecord;
using fontgen::Utf16Be;

const NameKey kMs = {3, 1, 0x0409, 0};
// Macintosh platform, Roman encoding, English. Macintosh languages have a numbering of their own:
// the rows below use 2 for German, 11 for Japanese and 15 for Icelandic, where the Microsoft
// platform has 0x0407 for German and 0x0411 for Japanese.
const NameKey kMac = {1, 0, 0, 0};

// Takes the key by value, so kMs and kMac stay as they are and one constant can serve any number
// of rows.
NameKey WithId(NameKey key, uint16_t nameId) {
  key.nameId = nameId;
  return key;
}

// One call of RenameFamilyIn and its outcome. Rows fill the fields by position, so a new field
// must go at the end with a default, as styles and longer do, or each row would have to change.
struct RuleCase {
  const char* name;
  NameKey key;
  // The record as it lies in the font, in the encoding the key names: big-endian UTF-16 for
  // platforms 0 and 3, one byte a character for Mac Roman. A row can therefore hold bytes that are
  // no valid text, such as the one of odd length.
  std::string bytes;
  std::u16string oldFamily;
  std::u16string newFamily;
  // Renamed means new bytes. Clear means the record does not hold the old family as a word of its
  // own, or that the old family names none. The Kept values mean the family is there but the
  // record stays: for its name ID (0, 2 and 17 here), for an encoding that is not read, for a
  // character Mac Roman lacks, for PostScript rules, or because it stands in the style part.
  FamilyFate fate;
  std::string want;  // the new bytes, when renamed
  // Style names the rule may look for at the end of a name. In "DejaVuSerif-BoldItalic" the style
  // "Bold Italic" is matched without its space, which lets the cut at 63 characters keep
  // "-BoldItalic" whole.
  std::vector<std::u16string> styles = {};
  std::vector<std::u16string> longer = {};  // family names that are the family and more
};

// Calls the rule directly, without a font or a command line, so a failing row points at the rule
// itself. The rows go from plain replacement through the PostScript limits, word ends and style
// parts to encodings and glued forms.
TEST(FamilyRule, RecordByRecord) {
  const std::u16string dv = u"DejaVu Serif";
  const std::u16string eco = u"Eco Fam";
  // In the rows for ID 6 the new family gets what the rest of the name leaves of 63 characters: 63
  // - 5 = 58 before "-Bold", 63 - 14 = 49 before "Condensed-Bold", 63 - 11 = 52 before
  // "-BoldItalic". In the surrogate pair row "L-" and 55 letters make 57 of the 58 units before
  // "-Bold". The one unit left would hold half the pair, so the pair goes and the name ends at 62.
  const std::vector<RuleCase> cases = {
      {"family at the start", WithId(kMs, 1), Utf16Be("DejaVu Serif Condensed"), dv, eco,
       FamilyFate::Renamed, Utf16Be("Eco Fam Condensed")},
      {"the whole name", WithId(kMs, 16), Utf16Be("DejaVu Serif"), dv, eco, FamilyFate::Renamed,
       Utf16Be("Eco Fam")},
      {"in the middle and at the end, twice", WithId(kMs, 18), Utf16Be("A DejaVu Serif, DejaVu Serif"),
       dv, eco, FamilyFate::Renamed, Utf16Be("A Eco Fam, Eco Fam")},
      {"WWS family", WithId(kMs, 21), Utf16Be("DejaVu Serif Condensed"), dv, eco,
       FamilyFate::Renamed, Utf16Be("Eco Fam Condensed")},
      {"absent", WithId(kMs, 4), Utf16Be("Liberation Sans Bold"), dv, eco, FamilyFate::Clear, ""},
      {"case counts", WithId(kMs, 4), Utf16Be("DEJAVU SERIF Bold"), dv, eco, FamilyFate::Clear, ""},
      {"no-space form in ID 1 stays", WithId(kMs, 1), Utf16Be("DejaVuSerif"), dv, eco,
       FamilyFate::Clear, ""},
      {"ID 3, both forms", WithId(kMs, 3), Utf16Be("DejaVu Serif Bold;DejaVuSerif-Bold"), dv, eco,
       FamilyFate::Renamed, Utf16Be("Eco Fam Bold;EcoFam-Bold")},
      {"ID 6 without spaces", WithId(kMs, 6), Utf16Be("DejaVuSerifCondensed-Bold"), dv, eco,
       FamilyFate::Renamed, Utf16Be("EcoFamCondensed-Bold")},
      {"ID 6 with the spaced form", WithId(kMs, 6), Utf16Be("DejaVu Serif-Bold"), dv, eco,
       FamilyFate::Renamed, Utf16Be("EcoFam-Bold")},
      {"ID 6 keeps to PostScript characters", WithId(kMs, 6), Utf16Be("DejaVuSerif-Bold"), dv,
       u"Eco (Fam) [1]/{2}<3>%\u00e9!", FamilyFate::Renamed, Utf16Be("EcoFam123!-Bold")},
      // Cut in the family part: a Regular and a Bold keep names of their own.
      {"ID 6 at most 63 characters, the style whole", WithId(kMs, 6), Utf16Be("DejaVuSerif-Bold"),
       dv, std::u16string(70, u'L'), FamilyFate::Renamed, Utf16Be(std::string(58, 'L') + "-Bold")},
      {"ID 6 cut where it has no style", WithId(kMs, 6), Utf16Be("DejaVuSerif"), dv,
       std::u16string(70, u'L'), FamilyFate::Renamed, Utf16Be(std::string(63, 'L'))},
      {"ID 6 cut in the new family, the font's own text kept", WithId(kMs, 6),
       Utf16Be(u"DejaVuSerif-\U0001F600-Bold"), dv, std::u16string(56, u'L'), FamilyFate::Renamed,
       Utf16Be(u"" + std::u16string(55, u'L') + u"-\U0001F600-Bold")},
      {"a width between the family and the style stays", WithId(kMs, 6),
       Utf16Be("DejaVuSerifCondensed-Bold"), dv, std::u16string(70, u'L'), FamilyFate::Renamed,
       Utf16Be(std::string(49, 'L') + "Condensed-Bold")},
      // Where the font's own text fills the 63, the cut is before the style.
      {"ID 6 cut keeps a surrogate pair whole", WithId(kMs, 6),
       Utf16Be(u"DejaVuSerif-" + std::u16string(55, u'a') + u"\U0001F600" +
               std::u16string(10, u'b') + u"-Bold"),
       dv, u"L", FamilyFate::Renamed, Utf16Be("L-" + std::string(55, 'a') + "-Bold")},
      {"ID 6 keeps a style of two words", WithId(kMs, 6), Utf16Be("DejaVuSerif-BoldItalic"), dv,
       std::u16string(70, u'L'), FamilyFate::Renamed,
       Utf16Be(std::string(52, 'L') + "-BoldItalic"), {u"Bold Italic"}},
      // Only as a whole word or field; a lower-case letter run into the
      // family's capital starts one (a vendor glued to the family).
      {"not inside a word", WithId(kMs, 3), Utf16Be("1.000;NONE;ONE-Regular"), u"ONE", u"Zed",
       FamilyFate::Renamed, Utf16Be("1.000;NONE;Zed-Regular")},
      {"not at the start of a longer word", WithId(kMs, 4), Utf16Be("Ecology Bold"), u"Eco", u"Zed",
       FamilyFate::Clear, ""},
      {"a vendor glued to the family", WithId(kMs, 3),
       Utf16Be("SIL InternationalSalaowu Light:2019-08-30"), u"Salaowu", u"Zed", FamilyFate::Renamed,
       Utf16Be("SIL InternationalZed Light:2019-08-30")},
      {"a capital after it starts the next glued word", WithId(kMs, 6),
       Utf16Be("DejaVuSerifCondensed-Bold"), dv, eco, FamilyFate::Renamed,
       Utf16Be("EcoFamCondensed-Bold")},
      // The style part of a full or PostScript name is never the family.
      {"a family that is its style word", WithId(kMs, 4), Utf16Be("Bold Bold"), u"Bold", u"Zed",
       FamilyFate::Renamed, Utf16Be("Zed Bold"), {u"Bold"}},
      {"the same in the PostScript name", WithId(kMs, 6), Utf16Be("Bold-Bold"), u"Bold", u"Zed",
       FamilyFate::Renamed, Utf16Be("Zed-Bold"), {u"Bold"}},
      {"the family name is no full name", WithId(kMs, 1), Utf16Be("Bold"), u"Bold", u"Zed",
       FamilyFate::Renamed, Utf16Be("Zed"), {u"Bold"}},
      {"only in the style part", WithId(kMs, 18), Utf16Be("Patch PatchSans"), u"PatchSans", u"Zed",
       FamilyFate::KeptInStyle, "", {u"PatchSans"}},
      {"ID 6 without any PostScript character of the new family", WithId(kMs, 6),
       Utf16Be("DejaVuSerif-Bold"), dv, u"\u00c4\u00d6 \u00dc", FamilyFate::KeptPostScript, ""},
      {"ID 3 keeps other characters", WithId(kMs, 3), Utf16Be("DejaVuSerif"), dv, u"\u00c4 B",
       FamilyFate::Renamed, Utf16Be(u"\u00c4B")},
      {"a new family holding the old one is not replaced again", WithId(kMs, 4),
       Utf16Be("Sans Sans"), u"Sans", u"Sans Pro", FamilyFate::Renamed, Utf16Be("Sans Pro Sans Pro")},
      {"empty old family", WithId(kMs, 1), Utf16Be("Sans"), u"", eco, FamilyFate::Clear, ""},
      // An old family without a letter or a digit names none, as an empty one.
      {"old family of a space", WithId(kMs, 4), Utf16Be("Liberation Sans Bold"), u" ", eco,
       FamilyFate::Clear, ""},
      {"old family of a hyphen", WithId(kMs, 6), Utf16Be("LiberationSans-Bold"), u"-", eco,
       FamilyFate::Clear, ""},
      {"old family of spaces and punctuation", WithId(kMac, 1), "Sans - Serif", u" - ", eco,
       FamilyFate::Clear, ""},
      {"old family of a no-break space, a dash and a mid dot", WithId(kMs, 1),
       Utf16Be(u"A\u00a0\u2013\u00b7B"), u"\u00a0\u2013\u00b7", eco, FamilyFate::Clear, ""},
      {"old family of an ideographic space in a record of another encoding", {3, 2, 0x0411, 4},
       Utf16Be(u"\u3000"), u"\u3000", eco, FamilyFate::Clear, ""},
      {"a digit names a family", WithId(kMs, 4), Utf16Be("7 Bold"), u"7", eco, FamilyFate::Renamed,
       Utf16Be("Eco Fam Bold")},
      {"a letter past ASCII names a family", WithId(kMs, 4), Utf16Be(u"\u03a9 Bold"), u"\u03a9", eco,
       FamilyFate::Renamed, Utf16Be("Eco Fam Bold")},
      {"a feminine ordinal names a family", WithId(kMs, 1), Utf16Be(u"\u00aa"), u"\u00aa", eco,
       FamilyFate::Renamed, Utf16Be("Eco Fam")},
      {"a style holding the family", WithId(kMs, 2), Utf16Be("DejaVu Serif Bold"), dv, eco,
       FamilyFate::KeptById, ""},
      {"typographic subfamily", WithId(kMs, 17), Utf16Be("DejaVu Serif Bold"), dv, eco,
       FamilyFate::KeptById, ""},
      {"copyright", WithId(kMs, 0), Utf16Be("(c) DejaVu Serif"), dv, eco, FamilyFate::KeptById, ""},
      {"other language", {3, 1, 0x0407, 4}, Utf16Be("DejaVu Serif Fett"), dv, eco,
       FamilyFate::Renamed, Utf16Be("Eco Fam Fett")},
      {"Symbol encoding", {3, 0, 0x0409, 1}, Utf16Be("DejaVu Serif"), dv, eco, FamilyFate::Renamed,
       Utf16Be("Eco Fam")},
      {"Unicode platform", {0, 3, 0, 4}, Utf16Be("DejaVu Serif Bold"), dv, eco, FamilyFate::Renamed,
       Utf16Be("Eco Fam Bold")},
      {"Mac Roman", WithId(kMac, 4), "DejaVu Serif Bold", dv, eco, FamilyFate::Renamed,
       "Eco Fam Bold"},
      {"Mac Roman letters both ways", WithId(kMac, 1), "Caf\x8e Cr\x8fme", u"Caf\u00e9", u"Z\u00fcrich",
       FamilyFate::Renamed, "Z\x9frich Cr\x8fme"},
      {"Mac Roman lacks a character of the new family", WithId(kMac, 1), "DejaVu Serif", dv,
       u"Eco \u2554", FamilyFate::KeptCharacters, ""},
      {"the same family in UTF-16", WithId(kMs, 1), Utf16Be("DejaVu Serif"), dv, u"Eco \u2554",
       FamilyFate::Renamed, Utf16Be(u"Eco \u2554")},
      {"Mac ID 6 from a new family with accents", WithId(kMac, 6), "DejaVuSerif-Bold", dv,
       u"Caf\u00e9 Cr\u00e8me", FamilyFate::Renamed, "CafCrme-Bold"},
      {"Macintosh Icelandic is not Mac Roman", {1, 0, 15, 1}, "DejaVu Serif", dv, eco,
       FamilyFate::KeptEncoding, ""},
      {"Macintosh Japanese", {1, 1, 11, 4}, "DejaVu Serif Bold", dv, eco, FamilyFate::KeptEncoding,
       ""},
      {"Microsoft Shift JIS", {3, 2, 0x0411, 4}, Utf16Be("DejaVu Serif Bold"), dv, eco,
       FamilyFate::KeptEncoding, ""},
      {"odd length", WithId(kMs, 4), Utf16Be("DejaVu Serif") + "x", dv, eco, FamilyFate::KeptEncoding,
       ""},
      {"ISO platform, no family", {2, 0, 0, 4}, "Liberation Sans", dv, eco, FamilyFate::Clear, ""},
      // The PostScript forms of a family: without what a PostScript name
      // can't hold, its spaces dropped or written as "_" or "-", each
      // becoming the same form of the new family.
      {"PostScript form with hyphens", WithId(kMs, 6), Utf16Be("Lohit-Tamil"), u"Lohit Tamil",
       u"Zq Vexil", FamilyFate::Renamed, Utf16Be("Zq-Vexil")},
      {"PostScript form with underscores", WithId(kMac, 6), "Px_IBM_MDA", u"Px IBM MDA",
       u"Zq Vexil", FamilyFate::Renamed, "Zq_Vexil"},
      {"with hyphens and a style", WithId(kMs, 6), Utf16Be("Monoid-HalfLoose-Bold"),
       u"Monoid HalfLoose", u"Zq Vexil", FamilyFate::Renamed, Utf16Be("Zq-Vexil-Bold"),
       {u"Bold"}},
      {"in a unique ID the same form, characters kept", WithId(kMs, 3),
       Utf16Be("2.0;Glass_TTY_VT220"), u"Glass TTY VT220", u"Ä B", FamilyFate::Renamed,
       Utf16Be(u"2.0;Ä_B")},
      {"without a letter beyond ASCII", WithId(kMs, 6), Utf16Be("APIPHONTIQUE-Bold"),
       u"API PHONÉTIQUE", u"Zq Test", FamilyFate::Renamed, Utf16Be("ZqTest-Bold")},
      {"without the delimiters", WithId(kMs, 6), Utf16Be("F500"), u"[F500]", u"Zq Test",
       FamilyFate::Renamed, Utf16Be("ZqTest")},
      {"without parentheses", WithId(kMs, 6), Utf16Be("TerminusTTF-Bold"), u"Terminus (TTF)",
       u"Zq Test", FamilyFate::Renamed, Utf16Be("ZqTest-Bold")},
      {"a name glyphtag wrote is found again", WithId(kMs, 6), Utf16Be("CafSans-Regular"),
       u"Café Sans", u"Zq Test", FamilyFate::Renamed, Utf16Be("ZqTest-Regular")},
      {"the variations PostScript name prefix", WithId(kMs, 25), Utf16Be("LohitTamil"),
       u"Lohit Tamil", u"Zq Vexil", FamilyFate::Renamed, Utf16Be("ZqVexil")},
      // A family name that is the typographic family and more gives its own
      // glued forms.
      {"the family name's glued form", WithId(kMs, 6), Utf16Be("EBGaramond08-Italic"),
       u"EB Garamond", u"Zq Test", FamilyFate::Renamed, Utf16Be("ZqTest08-Italic"), {u"Italic"},
       {u"EB Garamond 08"}},
      {"and in the unique ID", WithId(kMs, 3), Utf16Be("1.0;EBGaramond08-Italic"), u"EB Garamond",
       u"Zq Test", FamilyFate::Renamed, Utf16Be("1.0;ZqTest08-Italic"), {u"Italic"},
       {u"EB Garamond 08"}},
      // In a glued name a capital after the family ends it, after a capital too.
      {"a glued family ending in a capital", WithId(kMs, 6), Utf16Be("TiresiasInfofontZBold"),
       u"Tiresias Infofont Z", u"Zed", FamilyFate::Renamed, Utf16Be("ZedBold")},
      {"not so in a spaced name", WithId(kMs, 4), Utf16Be("ONEX Bold"), u"ONE", u"Zed",
       FamilyFate::Clear, ""},
      // A unique ID takes the glued new family before a hyphen and the style.
      {"a unique ID with a hyphen and the style", WithId(kMs, 3),
       Utf16Be("2.002;GOOG;Karla-Regular"), u"Karla", u"Eco Vary", FamilyFate::Renamed,
       Utf16Be("2.002;GOOG;EcoVary-Regular"), {u"Regular"}},
      {"and the spaced one before a space", WithId(kMs, 3), Utf16Be("Karla Regular:1.0"),
       u"Karla", u"Eco Vary", FamilyFate::Renamed, Utf16Be("Eco Vary Regular:1.0"), {u"Regular"}},
      // A style glued on without a hyphen survives the cut.
      {"ID 6 cut keeps a glued style", WithId(kMs, 6), Utf16Be("FooBold"), u"Foo",
       std::u16string(70, u'L'), FamilyFate::Renamed, Utf16Be(std::string(59, 'L') + "Bold")},
      // Scripts written without spaces: a family inside a longer word.
      {"Han", WithId(kMs, 4), Utf16Be(u"明朝体"), u"明朝", u"Zq",
       FamilyFate::Renamed, Utf16Be(u"Zq体")},
      {"kana", WithId(kMs, 4), Utf16Be(u"あかりゴシック"),
       u"あかり", u"Zq", FamilyFate::Renamed, Utf16Be(u"Zqゴシック")},
      {"Thai", WithId(kMs, 4), Utf16Be(u"ลายมือ"),
       u"ลาย", u"Zq", FamilyFate::Renamed, Utf16Be(u"Zqมือ")},
      {"Hangul writes spaces", WithId(kMs, 4), Utf16Be(u"반달체"), u"반달",
       u"Zq", FamilyFate::Clear, ""},
      // The new family's PostScript form is no old family left in a style part.
      {"the new family's PostScript form", WithId(kMs, 6), Utf16Be("Foo-Bold"), u"Foo",
       u"Foo ▒", FamilyFate::Renamed, Utf16Be("Foo-Bold"), {u"Bold"}},
      {"another encoding's copyright", {1, 1, 11, 0}, "(c) DejaVu Serif", dv, eco,
       FamilyFate::KeptById, ""},
  };
  for (const RuleCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The old families are a list, here of one name, followed by the styles and the longer family
    // names. Styles and longer names belong to the font, not to the record, so the same braces
    // serve every name ID.
    const FamilyRenaming got =
        RenameFamilyIn(c.key, c.bytes, {{c.oldFamily}, c.styles, c.longer}, c.newFamily);
    // EXPECT lets the loop go on after a mismatch, so one run shows each failing row under its
    // trace name.
    EXPECT_EQ(got.fate, c.fate);
    // For the other fates want is an empty filler, and the bytes the rule returns with them are
    // not looked at. A row that must show unchanged bytes belongs in one of the whole-font tests
    // below.
    if (c.fate == FamilyFate::Renamed) {
      EXPECT_EQ(got.bytes, c.want);
    }
  }
}

// The roads of issue-sized cases through one record: a family ending in a
// capital, of one letter, with letters beyond ASCII, a PostScript form of a
// style word, a style glued on at the end.
TEST(FamilyRule, AFamilyIsAWordInEveryScriptWithCapitals) {
  // A capital after a family that ends in a capital is a word end when a small letter follows it:
  // "ZqMTBold" splits before "Bo", while "OCRAB" does not split before its last "B". In the same
  // way the "A" of "ALIF" is passed over and the "A" before "-Regular" is taken. In the row of 255
  // characters, 254 letters and the blank reach the limit, and dropping the blank leaves 254.
  const std::vector<RuleCase> cases = {
      {"a capital before a small letter ends a family ending in a capital", WithId(kMs, 1),
       Utf16Be("Zq MTBlack"), u"Zq MT", u"Eco", FamilyFate::Renamed, Utf16Be("EcoBlack")},
      {"a glued name too", WithId(kMs, 6), Utf16Be("ZqMTBold"), u"Zq MT", u"Eco",
       FamilyFate::Renamed, Utf16Be("EcoBold")},
      {"a capital before a capital does not", WithId(kMs, 3), Utf16Be("0.113;ALIF;A-Regular"), u"A",
       u"Zq Test", FamilyFate::Renamed, Utf16Be("0.113;ALIF;ZqTest-Regular"), {u"Regular"}},
      {"nor in an all-capital word", WithId(kMs, 6), Utf16Be("OCRAB"), u"OCRA", u"Eco",
       FamilyFate::Clear, ""},
      {"a Greek capital after a vendor's small letter", WithId(kMs, 3),
       Utf16Be(u"SIL InternationalΣigma Fam Bold"), u"Σigma Fam", u"Zq Test",
       FamilyFate::Renamed, Utf16Be("SIL InternationalZq Test Bold")},
      {"a Cyrillic one", WithId(kMs, 3), Utf16Be(u"VendorБука"),
       u"Бука", u"Zq", FamilyFate::Renamed, Utf16Be("VendorZq")},
      {"a Latin Extended-A one", WithId(kMs, 3), Utf16Be(u"VendorŁódź"),
       u"Łódź", u"Zq", FamilyFate::Renamed, Utf16Be("VendorZq")},
      {"a Cyrillic small letter after the family goes on with its word", WithId(kMs, 4),
       Utf16Be(u"Букай"), u"Бука", u"Zq",
       FamilyFate::Clear, ""},
      {"a Cyrillic capital after it starts the next glued word", WithId(kMs, 6),
       Utf16Be(u"БукаЖир"), u"Бука", u"Zq",
       FamilyFate::Renamed, Utf16Be(u"ZqЖир")},
      // "Σ Light" without what a PostScript name can't hold is "Light": no family.
      {"a PostScript form of a style word only is none", WithId(kMs, 3),
       Utf16Be("DejaVu : Σ ExtraLight : 10-3-2023"), u"Σ", u"Zq Test", FamilyFate::Renamed,
       Utf16Be("DejaVu : Zq Test ExtraLight : 10-3-2023"), {u"ExtraLight"}, {u"Σ Light"}},
      {"and matches nowhere", WithId(kMs, 6), Utf16Be("DejaVuSans-ExtraLight"), u"Σ",
       u"Zq Test", FamilyFate::Clear, "", {u"ExtraLight"}, {u"Σ Light"}},
      {"a style glued to the family stays", WithId(kMs, 6), Utf16Be("RobotoBold"), u"Roboto",
       u"Zq MT", FamilyFate::Renamed, Utf16Be("ZqMTBold"), {u"Bold"}, {u"RobotoBold"}},
      {"also under the cut", WithId(kMs, 6), Utf16Be("RobotoBlackItalic"), u"Roboto",
       std::u16string(70, u'L'), FamilyFate::Renamed, Utf16Be(std::string(52, 'L') + "BlackItalic"),
       {u"Italic", u"Black Italic"}, {u"RobotoBlackItalic"}},
      {"a full name without spaces takes glued forms", WithId(kMac, 4),
       "DejaVuMathTeXGyre-Regular", u"DejaVu Math TeX Gyre", u"Eco Fam", FamilyFate::Renamed,
       "EcoFam-Regular", {u"Regular"}},
      {"a shown name is cut at 255 characters without a blank at the end", WithId(kMac, 1),
       "DejaVu Serif Condensed", u"DejaVu Serif", std::u16string(254, u'L') + u" Bcd",
       FamilyFate::Renamed, std::string(254, 'L')},
      {"a katakana family glued to a kanji word", WithId(kMs, 4),
       Utf16Be(u"カタカナ明朝"), u"カタカナ", u"Zq",
       FamilyFate::Renamed, Utf16Be(u"Zq明朝")},
  };
  for (const RuleCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The same call as in the table above. Here more rows fill longer: "Σ Light" checks that a
    // longer name whose PostScript form shrinks to a style word is not searched for, and
    // "RobotoBold" that the style glued to the family is kept.
    const FamilyRenaming got =
        RenameFamilyIn(c.key, c.bytes, {{c.oldFamily}, c.styles, c.longer}, c.newFamily);
    EXPECT_EQ(got.fate, c.fate);
    if (c.fate == FamilyFate::Renamed) {
      EXPECT_EQ(got.bytes, c.want);
    }
  }
}

// NamesAFamily guards the rule against an old family such as a space or a hyphen, which would
// match between the words of nearly any name and put the new family there. One letter or digit
// among other characters is enough, as "  x  " shows.
TEST(FamilyRule, AFamilyNeedsALetterOrADigit) {
  struct Case {
    const char* name;
    std::u16string family;
    bool names;
  };
  const std::vector<Case> cases = {
      {"empty", u"", false},
      {"a space", u" ", false},
      {"ASCII punctuation and controls", u"-_.,;:!?'\"()[]{}<>/\\|@#$%^&*+=~`\t\x01", false},
      {"Latin-1 signs", u"\u00a0\u00a1\u00a9\u00ae\u00b0\u00b7\u00bf\u00d7\u00f7", false},
      {"General Punctuation", u"\u2000\u2013\u2014\u2019\u201c\u2026\u206f", false},
      {"ideographic space and byte order mark", u"\u3000\ufeff", false},
      {"a letter among blanks", u"  x  ", true},
      {"a digit", u"0", true},
      {"Latin-1 letters", u"\u00c0", true},
      {"the letters of the Latin-1 signs", u"\u00b5", true},
      {"Greek", u"\u03b1", true},
      {"CJK", u"\u6587", true},
      {"a letter past the basic plane", u"\U0001d400", true},
      // Half a character is none.
      {"a lone high surrogate", std::u16string(1, u'\xd800'), false},
      {"a lone low surrogate", std::u16string(1, u'\xdc00'), false},
      {"a pair the wrong way round", u"\xdc00\xd800", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(NamesAFamily(c.family), c.names);
  }
}

// Thai, Han and kana write no spaces: a family in them matches inside a
// longer word, up to each end of each of their ranges and not past it.
TEST(FamilyRule, EveryEndOfTheScriptsWithoutSpaces) {
  // Both ends belong to the range, so the neighbours to test are first - 1 and last + 1.
  struct Range {
    char32_t first, last;
  };
  // No two ranges touch, and the loop depends on that: the code point just outside one range must
  // not lie in another, or its expected Clear would be wrong. 0x4DBF and 0x4E00, for example,
  // leave 0x4DC0 to 0x4DFF between them. Ranges that come to adjoin must be written here as one.
  const std::vector<Range> ranges = {
      {0x0E00, 0x0E7F}, {0x2E80, 0x2FDF}, {0x3005, 0x3007}, {0x3021, 0x3029},
      {0x3040, 0x30FF}, {0x31F0, 0x31FF}, {0x3400, 0x4DBF}, {0x4E00, 0x9FFF},
      {0xF900, 0xFAFF}, {0xFF66, 0xFF9F}, {0x20000, 0x3FFFF}};
  // Turns one code point into UTF-16. Above the basic plane, 0x10000 is taken off and the 20 bits
  // left are split in two halves of ten: 0x20000 gives 0x10000, so D840 DC00, and 0x3FFFF gives
  // 0x2FFFF, so D8BF DFFF.
  const auto utf16 = [](char32_t c) {
    // One unit is enough here. No tested end or neighbour lies in the surrogate area D800 to DFFF,
    // which this branch would pass on as half a character.
    if (c < 0x10000) return std::u16string(1, static_cast<char16_t>(c));
    const char32_t v = c - 0x10000;
    return std::u16string{static_cast<char16_t>(0xD800 + (v >> 10)),
                          static_cast<char16_t>(0xDC00 + (v & 0x3FF))};
  };
  for (const Range& r : ranges) {
    const char32_t before = r.first - 1, after = r.last + 1;
    // Four checks for each range: both ends must match inside a word and both neighbours must not.
    // A limit that is off by one in either direction fails exactly one of them.
    for (const auto& [c, inside] : {std::pair{r.first, true}, std::pair{r.last, true},
                                    std::pair{before, false}, std::pair{after, false}}) {
      // The cast makes the stream print a number that std::hex can format. A char32_t itself is
      // not something a narrow stream prints as a character, and C++20 deletes that operator.
      SCOPED_TRACE(testing::Message() << std::hex << "U+" << uint32_t(c));
      const std::u16string family = utf16(c);
      // The small letters x and y touch the family on both sides, so neither a blank nor a change
      // of case can end the word. A match here can come only from the script of the family's one
      // character.
      const FamilyRenaming got =
          RenameFamilyIn(WithId(kMs, 4), Utf16Be(u"x" + family + u"y"), {{family}, {}}, u"Zq");
      EXPECT_EQ(got.fate, inside ? FamilyFate::Renamed : FamilyFate::Clear);
      if (inside) {
        EXPECT_EQ(got.bytes, Utf16Be("xZqy"));
      }
    }
  }
}

// Mac Roman gives each of the 256 byte values a character, so decoding never fails on a byte and
// the way back must restore the same bytes. The rule rewrites Macintosh records through these two
// functions, and a wrong pair would change text outside the family.
TEST(FamilyRule, MacRomanIsOneCharacterForEachByte) {
  std::string all;
  // The counter is an int because a byte-sized one would wrap at 255 and never reach the end of
  // the loop.
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  std::u16string text;
  ASSERT_TRUE(DecodeMacRoman(all, text));
  // Must hold before the lines below index the text up to 0xFF, hence ASSERT and not EXPECT.
  ASSERT_EQ(text.size(), 256u);
  for (int b = 0; b < 0x80; ++b) EXPECT_EQ(text[size_t(b)], char16_t(b));
  // Samples from the upper half, where the table differs from Latin-1: 0x8E is é, while Latin-1
  // has it at 0xE9. 0xF0 has no character in Unicode proper and goes to the private use area at
  // U+F8FF.
  EXPECT_EQ(text[0x8E], u'\u00e9');
  EXPECT_EQ(text[0xBD], u'\u03a9');
  EXPECT_EQ(text[0xCA], u'\u00a0');
  EXPECT_EQ(text[0xDB], u'\u20ac');
  EXPECT_EQ(text[0xF0], u'\uf8ff');
  EXPECT_EQ(text[0xFF], u'\u02c7');
  std::string back;
  // The round trip also shows that no two bytes decode to the same character. If two did, the
  // encoder could give back only one of them and the strings would differ at the other.
  ASSERT_TRUE(EncodeMacRoman(text, back));
  EXPECT_EQ(back, all);
  EXPECT_FALSE(EncodeMacRoman(u"\u2554", back));  // box drawing
  EXPECT_FALSE(EncodeMacRoman(u"\u00a4", back));  // the sign the euro replaced
}

// Runs the program as a user would, from command-line words to the written font, on top of
// FontRun, which supplies Write, Read, Run, Messages and the Font state. The rule tests above
// check single records; these check which old families are gathered, which records are visited and
// what is said on screen.
class WholeFamily : public FontRun {
 protected:
  // The run over in.ttf; the output's records.
  std::vector<NameRecord> Rename(const std::string& font, const std::vector<std::string>& words) {
    Write("in.ttf", font);
    // Input and output names come first and the test's words follow, so a family of two words
    // arrives as two arguments, as it does from a shell without quotes.
    std::vector<std::string> args = {"in.ttf", "out.ttf"};
    args.insert(args.end(), words.begin(), words.end());
    // ASSERT cannot stand here, since it returns without a value and this function returns the
    // records. After a failed run the messages are printed, and the reading of out.ttf still
    // follows.
    EXPECT_EQ(Run(args), 0) << testing::PrintToString(Messages());
    return fontgen::ReadNameTable(fontgen::TableData(Read("out.ttf"), "name"));
  }
};

// Makes a record readable for comparison. Macintosh bytes come back as they are; of UTF-16 only
// the low byte of each unit is kept, so 00 45 00 63 00 6F gives "Eco". Characters past U+00FF lose
// their high byte: U+2592 becomes "\x92", which some expected texts below rely on. Where the high
// byte matters, the tests compare raw bytes.
std::string Text(const NameRecord& r) {
  if (r.platform == 1) return r.bytes;
  std::string ascii;
  for (size_t i = 1; i < r.bytes.size(); i += 2) ascii += r.bytes[i];
  return ascii;
}

// Every record of these name IDs holds this text after the run, on every
// platform; every other record keeps its bytes.
void ExpectRenamed(const std::vector<NameRecord>& before, const std::vector<NameRecord>& after,
                   const std::map<uint16_t, std::string>& renamed) {
  // The loop pairs records by position, which is right only while the run neither adds, drops nor
  // reorders any. ASSERT leaves this helper alone; the calling test goes on.
  ASSERT_EQ(after.size(), before.size());
  for (size_t i = 0; i < after.size(); ++i) {
    const NameRecord& r = after[i];
    SCOPED_TRACE(std::to_string(r.platform) + " " + std::to_string(r.nameId));
    const auto it = renamed.find(r.nameId);
    // The lookup is by name ID without the platform, so the Macintosh and Microsoft records of an
    // ID must read the same after the run. Fonts where they differ need a check of their own.
    if (it != renamed.end()) {
      EXPECT_EQ(Text(r), it->second);
    } else {
      // An ID the caller left out is a claim too: its bytes must be the same as before. A record
      // that should change but is not in the map therefore fails here.
      EXPECT_EQ(r.bytes, before[i].bytes);
    }
  }
}

// The Microsoft US English records' texts by name ID.
std::map<uint16_t, std::string> UsEnglish(const std::vector<NameRecord>& records) {
  // A later record replaces an earlier one with the same name ID. Encoding is not looked at, so a
  // font with a Symbol and a Unicode record in this language would show only the later of the two.
  std::map<uint16_t, std::string> texts;
  for (const NameRecord& r : records) {
    if (r.platform == 3 && r.language == 0x0409) texts[r.nameId] = Text(r);
  }
  return texts;
}

// DejaVu Serif Condensed Bold in small: typographic names, Mac and Microsoft.
std::string CondensedBold() {
  // The font several tests share. Its ID 1 is the typographic family of ID 16 and one word more,
  // so a run with /a has to turn "Dawn Serif Condensed" into "Eco Fam Condensed" and may not
  // replace the whole name.
  fontgen::FontRecipe r;
  r.family = "Dawn Serif Condensed";
  r.style = fontgen::Style::Bold;
  r.standardNames = true;
  // The list holds two function pointers, which works because MacName and MsName have the same
  // signature. Both platforms get IDs 16 and 17 this way.
  for (const auto& make : {MacName, MsName}) {
    r.extraNames.push_back(make(16, "Dawn Serif"));
    r.extraNames.push_back(make(17, "Condensed Bold"));
  }
  // PostScriptName() of the recipe drops the spaces: DawnSerifCondensed-Bold.
  return fontgen::BuildFont(r);
}

// Sets the two kinds of run side by side on one font. With /a, IDs 1, 3, 4, 6 and 16 follow on
// both platforms and ID 17, "Condensed Bold", keeps its bytes. Without it, Microsoft IDs 1 and 4
// alone come out different.
TEST_F(WholeFamily, EveryRecordNamingTheFamilyAndTheNoteWithout) {
  const std::string font = CondensedBold();
  const std::vector<NameRecord> before = fontgen::ReadNameTable(fontgen::TableData(font, "name"));
  const std::vector<NameRecord> after = Rename(font, {"Eco", "Fam", "/a", "/r"});
  EXPECT_EQ(Messages(), std::vector<std::string>{});  // nothing left
  ExpectRenamed(before, after,
                {{1, "Eco Fam Condensed"}, {3, "1.000;NONE;EcoFamCondensed-Bold"},
                 {4, "Eco Fam Condensed Bold"}, {6, "EcoFamCondensed-Bold"}, {16, "Eco Fam"}});

  // Without "/a": the three names only, and a line on what desktops will show.
  const std::vector<NameRecord> plain = Rename(font, {"Eco", "Fam", "/r"});
  EXPECT_EQ(Messages(), std::vector<std::string>{
                            "Desktops still list \"Dawn Serif\" (name ID 16); /a renames it."});
  for (size_t i = 0; i < plain.size(); ++i) {
    const NameRecord& r = plain[i];
    if (r.platform == 3 && (r.nameId == 1 || r.nameId == 4)) {
      // The plain run puts the words in place of the whole family name, so "Condensed" is gone:
      // "Eco Fam" and "Eco Fam Bold", against "Eco Fam Condensed" and "Eco Fam Condensed Bold"
      // with /a.
      EXPECT_EQ(Text(r), r.nameId == 1 ? "Eco Fam" : "Eco Fam Bold");
    } else {
      EXPECT_EQ(r.bytes, before[i].bytes);
    }
  }
}

// Without "/a" a line only when desktops will still list the font under its
// old family: a typographic family (first, as desktops take it) or a family
// name of another platform or language still holds it. Records no desktop
// lists (IDs 3, 6, the full name of another platform) are no news.
TEST_F(WholeFamily, WithoutATheLineSaysWhatDesktopsWillStillList) {
  // The fixed beginning and end of the line. Between them a row puts the family, the closing quote
  // and the record's place, so each row spells out the part that depends on the choice of record.
  const std::string line = "Desktops still list \"";
  const std::string rest = "); /a renames it.";
  struct Case {
    const char* name;
    std::vector<NameRecord> extra;
    std::string message;  // empty: no line
  };
  // Platform 3 is named by its ID alone, platforms 1 and 0 by "Macintosh" and "Unicode" before it.
  // A language other than English follows, in hexadecimal where it has no name, as with 0x0C6B.
  // Characters that cannot be shown become "?" one by one: two for the two Korean syllables, two
  // for the two high bytes of the unread Japanese record.
  const std::vector<Case> cases = {
      {"unique and PostScript names only",
       {MsName(3, "1.0;Orchard-Bold"), MsName(6, "Orchard-Bold"), MacName(4, "Orchard Bold")}, ""},
      {"a Macintosh family name", {MacName(1, "Orchard"), MacName(6, "Orchard-Bold")},
       line + "Orchard\" (Macintosh name ID 1" + rest},
      {"a family name in German", {{3, 1, 0x0407, 1, fontgen::Utf16Be("Orchard Fett")}},
       line + "Orchard Fett\" (name ID 1, German" + rest},
      {"a typographic family before a Macintosh family name",
       {MacName(1, "Orchard"), MsName(16, "Orchard")}, line + "Orchard\" (name ID 16" + rest},
      {"a typographic family before a later family name of another language",
       {MsName(16, "Orchard"), {3, 1, 0x0407, 1, fontgen::Utf16Be("Orchard Fett")}},
       line + "Orchard\" (name ID 16" + rest},
      // Any family other than the new one is listed: another spelling, another
      // language's own name.
      {"another spelling on another platform", {MacName(1, "Or-chard")},
       line + "Or-chard\" (Macintosh name ID 1" + rest},
      {"a Korean family", {{3, 1, 0x0412, 1, fontgen::Utf16Be(u"\ubc18\ub2ec")}},
       line + "??\" (name ID 1, Korean" + rest},
      {"a language without a name here", {{3, 1, 0x0C6B, 1, fontgen::Utf16Be("Orchard")}},
       line + "Orchard\" (name ID 1, language 0x0C6B" + rest},
      {"a Macintosh language", {{1, 0, 2, 1, "Orchard"}},
       line + "Orchard\" (Macintosh name ID 1, German" + rest},
      {"the Unicode platform", {{0, 3, 0, 1, fontgen::Utf16Be("Orchard")}},
       line + "Orchard\" (Unicode name ID 1" + rest},
      {"an encoding glyphtag does not read", {{1, 1, 11, 1, "Orchard\x82\xa0"}},
       line + "Orchard??\" (Macintosh name ID 1, Japanese" + rest},
      {"a family that is the new one already", {MacName(1, "Eco")}, ""},
      {"a blank family", {MacName(1, " ")}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // These are the records a plain run takes care of itself. An old family still listed
    // afterwards must come from the row's extra records, which is what the expected line names.
    std::vector<NameRecord> names = {MsName(1, "Orchard"), MsName(2, "Bold"),
                                     MsName(4, "Orchard Bold")};
    names.insert(names.end(), c.extra.begin(), c.extra.end());
    Rename(FontWithNames(names), {"Eco", "/r"});
    std::vector<std::string> wrapped;  // as the screen shows it, 80 columns a row
    // Cuts the expected line as the screen does. An empty message never enters the loop, so the
    // expectation is no rows at all. The Japanese row is 79 characters long and still fits; two
    // more would start a second row.
    for (size_t at = 0; at < c.message.size(); at += 80) {
      std::string row = c.message.substr(at, 80);
      // The erase drops blanks at the end of the row. For a row of blanks alone find_last_not_of
      // gives npos, npos + 1 wraps to 0 and the whole row is emptied.
      wrapped.push_back(row.erase(row.find_last_not_of(' ') + 1));
    }
    EXPECT_EQ(Messages(), wrapped);
  }
}

// Each platform and language has its own old families, replaced in its own
// records: afterwards no family record names a family of the original.
TEST_F(WholeFamily, EachPlatformAndLanguageRenamesItsOwnFamily) {
  using Key = std::tuple<uint16_t, uint16_t, uint16_t>;  // platform, language, name ID
  // The Korean family shares no character with "Orchard". These two records can change only if the
  // run takes the old family of their own language from the Korean ID 1.
  const NameRecord korean1 = {3, 1, 0x0412, 1, Utf16Be(u"\ubc18\ub2ec")};
  const NameRecord korean4 = {3, 1, 0x0412, 4, Utf16Be(u"\ubc18\ub2ec Bold")};
  struct Case {
    const char* name;
    std::vector<NameRecord> names;  // besides the Microsoft US English 2
    // Only the records listed here are compared. The key has no encoding, so two records that
    // differ in nothing else would count as one, the later winning.
    std::map<Key, std::string> after;
    std::string message;
  };
  // In the last row the style itself is "PatchSans". The two ID 2 records stay for their name ID,
  // and both full names become "Eco PatchSans" with the old word left as the style. That makes 4:
  // 2 by name ID and 2 in a style part.
  const std::vector<Case> cases = {
      {"a Korean family of its own",
       {MsName(1, "Orchard"), MsName(4, "Orchard Bold"), korean1, korean4},
       {{{3, 0x0412, 1}, "Eco"}, {{3, 0x0412, 4}, "Eco Bold"}}, ""},
      {"another spelling on the Macintosh platform",
       {MsName(1, "Orchard"), MsName(4, "Orchard Bold"), MacName(1, "Or-chard"),
        MacName(4, "Or-chard Bold"), MacName(6, "Or-chard-Bold")},
       {{{1, 0, 1}, "Eco"}, {{1, 0, 4}, "Eco Bold"}, {{1, 0, 6}, "Eco-Bold"}}, ""},
      {"a family name that does not hold the typographic family",
       {MsName(1, "utkal"), MsName(4, "utkal Bold"), MsName(16, "ori1Uni"),
        MsName(18, "ori1Uni Bold"), MsName(6, "utkal-Bold")},
       {{{3, 0x0409, 16}, "Eco"}, {{3, 0x0409, 18}, "Eco Bold"}, {{3, 0x0409, 6}, "Eco-Bold"}}, ""},
      {"a typographic family longer than the family name is a family of its own",
       {MsName(1, "Bar"), MsName(4, "Bar Bold"), MsName(16, "Bar Baz"), MsName(18, "Bar Baz Bold"),
        MsName(6, "BarBaz-Bold")},
       {{{3, 0x0409, 16}, "Eco"}, {{3, 0x0409, 18}, "Eco Bold"}, {{3, 0x0409, 6}, "Eco-Bold"}}, ""},
      {"a typographic family of a lone surrogate is absent",
       {MsName(1, "Orchard"), MsName(4, "Orchard Bold"), {3, 1, 0x0409, 16, std::string("\xd8\x00", 2)},
        MsName(6, "Orchard-Bold")},
       {{{3, 0x0409, 6}, "Eco-Bold"}}, ""},
      // Counted as written: the derived full name holds the old family in its style.
      {"a style that is the family's name",
       {MsName(1, "PatchSans"), MsName(4, "PatchSans PatchSans"), MacName(1, "PatchSans"),
        MacName(2, "PatchSans"), MacName(4, "PatchSans PatchSans")},
       {{{3, 0x0409, 4}, "Eco PatchSans"}, {{1, 0, 4}, "Eco PatchSans"}},
       "4 name records still hold the old family: 2 by name ID, 2 in a style part."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<NameRecord> names = c.names;
    // Picks the text of the Microsoft ID 2 record, which the rows do not list. The row whose
    // message speaks of a style part needs "PatchSans" there, since that makes the family's name a
    // style; the others get "Bold".
    const bool patch = c.after.count({1, 0, 2}) == 0 && c.message.find("style") != std::string::npos;
    names.push_back(MsName(2, patch ? "PatchSans" : "Bold"));
    std::map<Key, std::string> got;
    for (const NameRecord& r : Rename(FontWithNames(names), {"Eco", "/a", "/r"})) {
      got[{r.platform, r.language, r.nameId}] = r.platform == 1 ? r.bytes : Text(r);
    }
    for (const auto& [key, text] : c.after) {
      // A record that is not in the output reads as an empty string here, because operator[] adds
      // it. The check then fails with the key printed and the loop goes on.
      EXPECT_EQ(got[key], text) << std::get<0>(key) << " " << std::get<1>(key) << " "
                                << std::get<2>(key);
    }
    std::string said;
    for (const std::string& part : Messages()) said += part;
    EXPECT_EQ(said, c.message);
  }
}

// A full name in which the rule finds no family must not stay behind with the old one.
// "Orchard-Italic" lacks "Orchard Text", so ID 4 falls back to the name a plain run derives,
// "Quince Italic".
TEST_F(WholeFamily, FamilyAndFullNameWithoutTheOldFamilyGetWhatTheyGetWithout) {
  fontgen::FontRecipe r;
  r.family = "Orchard Text";
  r.style = fontgen::Style::Italic;
  r.fullName = "Orchard-Italic";  // no "Orchard Text" in it
  r.extraNames = {MsName(16, "Orchard Text"), MsName(18, "Orchard Text Italic")};
  std::map<uint16_t, std::string> names = UsEnglish(Rename(fontgen::BuildFont(r), {"Quince", "/a"}));
  EXPECT_EQ(names[1], "Quince");
  EXPECT_EQ(names[4], "Quince Italic");  // the derived full name
  EXPECT_EQ(names[18], "Quince Italic");

  // ID 1 "Orchard Text Light" in the family "Orchard Text": the rule's result.
  r.family = "Orchard Text Light";
  // Without a full name of its own the recipe derives one from the family and the style, so this
  // time the rule does find the family in ID 4 and "Light" survives.
  r.fullName = "";
  names = UsEnglish(Rename(fontgen::BuildFont(r), {"Quince", "/a", "/r"}));
  EXPECT_EQ(names[1], "Quince Light");
  EXPECT_EQ(names[4], "Quince Light Italic");
}

// The family and full names hold 255 code units at most with /a as without
// it, a surrogate pair kept whole or dropped.
TEST_F(WholeFamily, FamilyAndFullNameAreCutAt255Characters) {
  // 255 fills a name by itself, so anything after it is cut away: " Light" and " Bold" both
  // vanish. 250 leaves five units, which places the surrogate pair of the last two rows exactly at
  // the limit.
  const std::string long255(255, 'L'), long250(250, 'L');
  struct Case {
    const char* name;
    std::string family;
    std::vector<NameRecord> extraNames;
    std::vector<std::string> words;
    std::string family1, full4;  // the Microsoft US English IDs 1 and 4, UTF-16BE
  };
  // With 250 letters, " abc" reaches 254 and the pair would need units 255 and 256, so it goes as
  // a whole. " ab" reaches 253, the pair fills 254 and 255 and stays, and the "z" after it is
  // dropped.
  const std::vector<Case> cases = {
      {"without /a", "Orchard", {}, {long255, "/r"}, Utf16Be(long255), Utf16Be(long255)},
      {"with /a", "Orchard", {}, {long255, "/a", "/r"}, Utf16Be(long255), Utf16Be(long255)},
      {"a family name longer than the typographic family", "Orchard Light",
       {MsName(16, "Orchard")}, {long255, "/a", "/r"}, Utf16Be(long255), Utf16Be(long255)},
      {"a pair across the cut is dropped", "Orchard", {MsName(4, "Orchard abc\xF0\x9F\x98\x80")},
       {long250, "/a", "/r"}, Utf16Be(long250), Utf16Be(long250 + " abc")},
      {"a pair just before the cut stays", "Orchard",
       {MsName(4, "Orchard ab\xF0\x9F\x98\x80z")}, {long250, "/a", "/r"}, Utf16Be(long250),
       Utf16Be(long250 + " ab\xF0\x9F\x98\x80")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fontgen::FontRecipe r;
    r.family = c.family;
    r.style = fontgen::Style::Bold;
    r.extraNames = c.extraNames;
    std::map<uint16_t, std::string> names;
    for (const NameRecord& rec : Rename(fontgen::BuildFont(r), c.words)) {
      // Raw bytes, because Text keeps just the low byte of each unit and could not tell half a
      // surrogate pair from some other character.
      if (rec.platform == 3 && rec.language == 0x0409) names[rec.nameId] = rec.bytes;
    }
    EXPECT_EQ(names[1], c.family1);
    EXPECT_EQ(names[4], c.full4);
  }
}

TEST_F(WholeFamily, RecordsLeftAreCountedByWhy) {
  fontgen::FontRecipe r;
  r.family = "Orchard";
  r.style = fontgen::Style::Bold;
  r.standardNames = true;  // Mac and Microsoft 0 to 6
  r.extraNames = {MsName(0, "Orchard is a test font"), MacName(0, "Orchard is a test font"),
                  {1, 1, 11, 4, "Orchard Bold"},  // Macintosh Japanese
                  {3, 1, 0x0407, 17, Utf16Be("Orchard Fett")}};
  // The new family's box-drawing character: Mac Roman lacks it.
  const std::vector<NameRecord> after = Rename(fontgen::BuildFont(r), {"Eco\xE2\x95\x94", "/r", "/A"});
  // One line, wrapped at the 80 columns.
  const std::vector<std::string> lines = Messages();
  ASSERT_EQ(lines.size(), 2u);
  // The screen breaks at column 80 without regard for words: the first 78 characters end with "3
  // by a ", so the first row closes with "mi" and the second opens with "ssing". Joining the rows
  // with nothing between them gives the sentence back.
  EXPECT_EQ(lines[0] + lines[1],
            "7 name records still hold the old family: 3 by name ID, 1 by encoding, 3 by a "
            "missing character.");
  for (const NameRecord& rec : after) {
    SCOPED_TRACE(std::to_string(rec.platform) + " " + std::to_string(rec.nameId));
    if (rec.platform == 3 && rec.language == 0x0409 && rec.nameId == 1) {
      EXPECT_EQ(rec.bytes, Utf16Be(u"Eco\u2554"));
    } else if (rec.platform == 1 && rec.nameId == 6) {
      // Macintosh ID 6 is not among the records counted for a missing character. A PostScript name
      // drops the box-drawing character before Mac Roman would have to hold it, and "Eco" remains.
      EXPECT_EQ(rec.bytes, "Eco-Bold");
    }
  }
}

// The new family is two accented capitals and leaves nothing once a PostScript name has dropped
// what it cannot hold. Writing it would give "-Regular" or an empty name, so ID 6 keeps the old
// one on both platforms, which is the count of 2.
TEST_F(WholeFamily, APostScriptNameWithoutAnyAllowedCharacterIsLeft) {
  fontgen::FontRecipe r;
  r.family = "Orchard";
  r.standardNames = true;
  const std::vector<NameRecord> after = Rename(fontgen::BuildFont(r), {"\xC3\x84\xC3\x96", "/a"});
  EXPECT_EQ(Messages(), std::vector<std::string>{
                            "2 name records still hold the old family: 2 by PostScript rules."});
  for (const NameRecord& rec : after) {
    SCOPED_TRACE(std::to_string(rec.platform) + " " + std::to_string(rec.nameId));
    if (rec.platform == 1 && rec.nameId == 1) {
      EXPECT_EQ(rec.bytes, "\x80\x85");  // Mac Roman has both letters
    } else if (rec.nameId == 6) {
      EXPECT_EQ(Text(rec), "Orchard-Regular");
    }
  }
}

// Liberation Sans Bold in small, with a typographic family (ID 16) of blanks
// or punctuation on the Microsoft and Macintosh platforms.
std::string TypographicFamilyOf(const std::string& typographic, const std::string& family = "Libra Sans") {
  // Gives ID 16 on both platforms a text that may name no family, beside a family in ID 1 that by
  // default does. The caller can blank that one as well and so take away each old family there is
  // to find.
  fontgen::FontRecipe r;
  r.family = family;
  r.style = fontgen::Style::Bold;
  r.standardNames = true;  // Mac and Microsoft 0 to 6: 6 is LibraSans-Bold
  r.extraNames = {MsName(16, typographic), MacName(16, typographic), MsName(17, "Bold")};
  return fontgen::BuildFont(r);
}

// An ID 16 without a letter or digit must not become the old family, as its blank or hyphen occurs
// in most names. The run then takes "Libra Sans" from ID 1 and finds it in IDs 1, 3, 4 and 6.
TEST_F(WholeFamily, ATypographicFamilyOfBlanksOrPunctuationGivesWayToTheFamilyName) {
  for (const char* typographic : {" ", "-", "  ", " - ", "\xC2\xA0"}) {
    SCOPED_TRACE(typographic);
    const std::string font = TypographicFamilyOf(typographic);
    const std::vector<NameRecord> before = fontgen::ReadNameTable(fontgen::TableData(font, "name"));
    const std::vector<NameRecord> after = Rename(font, {"Eco", "/a", "/r"});
    EXPECT_EQ(Messages(), std::vector<std::string>{});  // nothing left
    // ID 16 keeps its bytes: it holds no "Libra Sans".
    ExpectRenamed(before, after,
                  {{1, "Eco"}, {3, "1.000;NONE;Eco-Bold"}, {4, "Eco Bold"}, {6, "Eco-Bold"}});
    // Without "/a": the family name's other records are what desktops show.
    Rename(font, {"Eco", "/r"});
    EXPECT_EQ(Messages(), std::vector<std::string>{
                              "Desktops still list \"Libra Sans\" (Macintosh name ID 1); /a renames it."});
  }
}

// With no old family to look for, /a can do no more than a plain run, and the line must say so. ID
// 2 is written again with the text it had, so of the three new strings only IDs 1 and 4 show a
// change.
TEST_F(WholeFamily, WithoutAFamilyThatNamesOneOnlyTheThreeNamesChangeAndTheLineSaysWhy) {
  struct Case {
    const char* name;
    std::string font;
    std::string full;  // what the run without "/a" gives
  };
  fontgen::FontRecipe oneByte;
  oneByte.extraNames = {{3, 1, 0x0409, 1, std::string("x")}};  // decodes to the empty name
  // The full name is the new family and the font's style: "Eco Bold" for the two bold fonts. The
  // last recipe sets no style and its full name comes out as "Eco" alone.
  const std::vector<Case> cases = {
      {"both blank", TypographicFamilyOf(" ", " "), "Eco Bold"},
      {"punctuation and a blank", TypographicFamilyOf("-", " - "), "Eco Bold"},
      {"an empty family name", fontgen::BuildFont(oneByte), "Eco"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<NameRecord> before = fontgen::ReadNameTable(fontgen::TableData(c.font, "name"));
    const std::vector<NameRecord> after = Rename(c.font, {"Eco", "/a", "/r"});
    EXPECT_EQ(Messages(), std::vector<std::string>{kNoOldFamilyLine});
    EXPECT_EQ(Font.NewStrings.size(), 3u);
    // The loop below reads both lists at the same position, so a different length must stop the
    // test before it.
    ASSERT_EQ(after.size(), before.size());
    for (size_t i = 0; i < after.size(); ++i) {
      const NameRecord& r = after[i];
      SCOPED_TRACE(std::to_string(r.platform) + " " + std::to_string(r.nameId));
      const bool selected = r.platform == 3 && r.language == 0x0409 && (r.nameId == 1 || r.nameId == 4);
      if (selected) {
        EXPECT_EQ(Text(r), r.nameId == 1 ? "Eco" : c.full);
      } else {
        EXPECT_EQ(r.bytes, before[i].bytes);
      }
    }
    // Without "/a" there is nothing to note.
    Rename(c.font, {"Eco", "/r"});
    EXPECT_EQ(Messages(), std::vector<std::string>{});
  }
}

TEST_F(WholeFamily, ANamingTableTooLargeIsRefusedAndNothingWritten) {
  // 4,000 copies of the family in the unique ID, which has no 255-character
  // limit as the shown names do, each growing by 24 bytes.
  fontgen::FontRecipe r;
  r.family = "O";
  std::string copies = "O";
  // Gives 4,000 letters and 3,999 blanks, 7,999 units or 15,998 bytes, which fits. With twelve
  // characters for each letter it would be 51,999 units, 103,998 bytes, well past the limit that
  // the 16-bit lengths and offsets of a naming table set.
  for (int i = 1; i < 4000; ++i) copies += " O";
  r.extraNames = {MsName(3, copies)};
  Write("in.ttf", fontgen::BuildFont(r));
  EXPECT_EQ(Run({"in.ttf", "out.ttf", "Thirteen Let", "/a"}), 1);
  EXPECT_EQ(Messages(), (std::vector<std::string>{
                            "Unable to process IN.TTF.",
                            "The new names would make the naming table larger than 65,535 bytes."}));
  // The size has to be known before the output is opened, or a failed run would leave a file
  // behind.
  EXPECT_FALSE(Exists("out.ttf"));
  // The same without "/a" renames.
  EXPECT_EQ(Run({"in.ttf", "out.ttf", "Thirteen Let"}), 0);
}

// The editor has no "/a", but its write ends with the line the command
// line's rename writes, below the cleared screen.
TEST_F(WholeFamily, TheEditorChangesTheThreeNamesOnlyAndNotesWhatDesktopsList) {
  const std::string font = CondensedBold();
  Write("in.ttf", font);
  // Types the family, confirms it with Enter and writes with F10. The run gets the two file names
  // alone, which is what opens the editor.
  ASSERT_EQ(Run({"in.ttf", "out.ttf"}, JoinKeys({TypedKeys("Eco Fam\r"), kF10})), 0);
  EXPECT_EQ(Font.NewStrings.size(), 3u);
  EXPECT_EQ(Messages(kRowAfterEditor), std::vector<std::string>{
                             "Desktops still list \"Dawn Serif\" (name ID 16); /a renames it."});
  // The counts of records left belong to /a. Their sum is zero only if none of the three was
  // raised, so one check covers them.
  EXPECT_EQ(Font.FamilyLeft.nameId + Font.FamilyLeft.encoding + Font.FamilyLeft.characters, 0);
  const std::vector<NameRecord> before = fontgen::ReadNameTable(fontgen::TableData(font, "name"));
  const std::vector<NameRecord> after = fontgen::ReadNameTable(fontgen::TableData(Read("out.ttf"), "name"));
  ASSERT_EQ(after.size(), before.size());
  for (size_t i = 0; i < after.size(); ++i) {
    const bool selected = after[i].platform == 3 && (after[i].nameId == 1 || after[i].nameId == 4);
    // Compares two truth values, so it fails in both directions: when an unselected record changed
    // and when a selected one did not.
    EXPECT_EQ(after[i].bytes == before[i].bytes, !selected) << i;
  }
}

// After "/a" every name a desktop shows follows the new family, and a
// PostScript name that nothing renamed is counted in the line.
TEST_F(WholeFamily, EveryNameADesktopShowsFollowsTheFamily) {
  struct Case {
    const char* name;
    std::string family;
    fontgen::Style style;
    std::vector<NameRecord> extra;
    std::vector<std::string> words;
    std::map<uint16_t, std::string> want;  // Microsoft US English texts after the run
    std::vector<std::string> messages;
  };
  // "Muktibold" has a small letter right after the family, so no word ends there and the name
  // stays on both platforms, which gives the count of 2. In the last row the PostScript name of
  // the new family is again "Foo", so ID 6 is not counted; the 3 are Macintosh IDs 1, 3 and 4,
  // which cannot hold U+2592.
  const std::vector<Case> cases = {
      {"a family name that is the typographic family and more", "EB Garamond 08",
       fontgen::Style::Italic, {MsName(16, "EB Garamond"), MsName(17, "08 Italic")},
       {"Zq", "Test", "/a", "/r"},
       {{1, "Zq Test 08"}, {3, "1.000;NONE;ZqTest08-Italic"}, {4, "Zq Test 08 Italic"},
        {6, "ZqTest08-Italic"}, {16, "Zq Test"}},
       {}},
      {"a PostScript name in no form of the family", "Mukti", fontgen::Style::Bold,
       {MsName(6, "Muktibold"), MacName(6, "Muktibold")}, {"Zq", "/a", "/r"},
       {{1, "Zq"}, {3, "1.000;NONE;Zq-Bold"}, {4, "Zq Bold"}, {6, "Muktibold"}},
       {"2 name records still hold the old family: 2 in an unchanged PostScript name."}},
      {"the new family's PostScript form is no old family", "Foo", fontgen::Style::Bold, {},
       {"Foo", "\xE2\x96\x92", "/a", "/r"},
       {{1, "Foo \x92"}, {3, "1.000;NONE;Foo\x92-Bold"}, {4, "Foo \x92 Bold"}, {6, "Foo-Bold"}},
       {"3 name records still hold the old family: 3 by a missing character."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fontgen::FontRecipe r;
    r.family = c.family;
    r.style = c.style;
    r.standardNames = true;
    r.extraNames = c.extra;
    const std::map<uint16_t, std::string> after = UsEnglish(Rename(fontgen::BuildFont(r), c.words));
    // at() throws when the output lacks the ID, so a record lost in the run ends the test instead
    // of being compared as empty text.
    for (const auto& [id, text] : c.want) EXPECT_EQ(after.at(id), text) << "name ID " << id;
    EXPECT_EQ(Messages(), c.messages);
  }
}

// A family glyphtag wrote with letters a PostScript name can't hold is found
// again by the next run, in every form.
TEST_F(WholeFamily, ANonAsciiFamilyIsRenamedAgainEverywhere) {
  // After the first run ID 6 has "CafSans" where the family says "Café Sans". The second run must
  // derive that shortened form from the family before it can find it, or ID 6 would be left behind
  // and counted.
  Write("in.ttf", CondensedBold());
  ASSERT_EQ(Run({"in.ttf", "once.ttf", "Caf\xC3\xA9", "Sans", "/a"}), 0);
  ASSERT_EQ(Run({"once.ttf", "twice.ttf", "Zq", "Test", "/a"}), 0);
  EXPECT_EQ(Messages(), std::vector<std::string>{});
  for (const NameRecord& rec : fontgen::ReadNameTable(fontgen::TableData(Read("twice.ttf"), "name"))) {
    SCOPED_TRACE(std::to_string(rec.platform) + " " + std::to_string(rec.nameId));
    if (rec.nameId == 6) {
      EXPECT_EQ(Text(rec), "ZqTestCondensed-Bold");
    } else if (rec.nameId == 3) {
      EXPECT_EQ(Text(rec), "1.000;NONE;ZqTestCondensed-Bold");
    }
    // Looks for the three letters both forms share, so a leftover is found whether or not the
    // accent was dropped.
    EXPECT_EQ(Text(rec).find("Caf"), std::string::npos);
  }
}

TEST_F(WholeFamily, SameFamilyAgainChangesNothing) {
  Write("in.ttf", CondensedBold());
  ASSERT_EQ(Run({"in.ttf", "once.ttf", "Eco", "Fam", "/a"}), 0);
  ASSERT_EQ(Run({"once.ttf", "twice.ttf", "Eco", "Fam", "/a"}), 0);
  EXPECT_EQ(Messages(), std::vector<std::string>{});
  // Compares whole files, so not just the names but also the table layout must settle after one
  // run. EXPECT_TRUE keeps a failure from printing two fonts' bytes.
  EXPECT_TRUE(Read("once.ttf") == Read("twice.ttf"));
}

}  // namespace

namespace {

// One road a font takes: runs of glyphtag in a row, each renaming the
// output of the one before; the Microsoft US English and Macintosh texts
// after the last, and its line.
struct Road {
  // The name goes into the trace and says which situation the row stands for. Rows are filled by
  // position.
  const char* name;
  std::vector<NameRecord> names;
  std::vector<std::vector<std::string>> runs;  // the words after in.ttf out.ttf
  // Names that are not listed go unchecked, so a row lists those its situation is about.
  std::map<std::pair<uint16_t, uint16_t>, std::string> want;  // (platform, name ID): text
  std::string line;  // the last run's, its rows joined
};

}  // namespace

// The roads users take: a font renamed before, a style glued to its family,
// several family records, a second run. Every road ends with /a run once
// more, which must write the same bytes, and say the same or nothing.
TEST_F(WholeFamily, EveryRoadAFontTakes) {
  const NameRecord ms2 = MsName(2, "Regular");
  // In the first road the plain run changes the Microsoft family but leaves "Lohit Tamil" in the
  // Macintosh ID 1. The second run learns the old family from there and turns "Lohit-Tamil" into
  // "Eco-Fam" on both platforms. In the second road no family record has the old name any more, so
  // IDs 6 and 18 cannot be traced to it and are counted instead.
  const std::vector<Road> roads = {
      {"a plain rename, then /a: the other platform's family renames the PostScript name",
       {MsName(1, "Lohit Tamil"), ms2, MsName(4, "Lohit Tamil"), MsName(6, "Lohit-Tamil"),
        MacName(1, "Lohit Tamil"), MacName(4, "Lohit Tamil"), MacName(6, "Lohit-Tamil")},
       {{"Eco", "Fam", "/r"}, {"Eco", "Fam", "/a", "/r"}},
       {{{3, 6}, "Eco-Fam"}, {{1, 1}, "Eco Fam"}, {{1, 6}, "Eco-Fam"}},
       ""},
      {"a plain rename took the family from every family record: the names left are counted",
       {MsName(1, "Inter"), ms2, MsName(4, "Inter"), MsName(6, "Inter"), MsName(18, "Inter")},
       {{"Zq", "Vexil", "/r"}, {"Zq", "Vexil", "/a", "/r"}},
       {{{3, 6}, "Inter"}, {{3, 18}, "Inter"}},
       "2 name records still hold the old family: 1 in an unchanged PostScript name, 1 in an "
       "unchanged full name."},
      {"a style glued to the family stays",
       {MsName(1, "RobotoBold"), MsName(2, "Bold"), MsName(4, "Roboto Bold"),
        MsName(6, "RobotoBold"), MacName(1, "RobotoBold")},
       {{"Zq", "MT", "/a", "/r"}},
       {{{3, 1}, "Zq MTBold"}, {{3, 4}, "Zq MT Bold"}, {{3, 6}, "ZqMTBold"}, {{1, 1}, "Zq MTBold"}},
       ""},
      {"a weight with its modifier glued to the family",
       {MsName(1, "Ethiopic WashRa SemiBold"), MsName(2, "Bold"),
        MsName(4, "Ethiopic WashRa SemiBold"), MsName(6, "EthiopicWashRaSemiBold")},
       {{"Zq", "MT", "/a", "/r"}},
       {{{3, 1}, "Zq MT SemiBold"}, {{3, 4}, "Zq MT SemiBold"}, {{3, 6}, "ZqMTSemiBold"}},
       ""},
      {"a width glued to a family of capitals",
       {MsName(1, "OCRACondensed"), MsName(2, "Condensed"), MsName(4, "OCRA Condensed"),
        MsName(6, "OCRACondensed")},
       {{"Zq", "MT", "/a", "/r"}},
       {{{3, 1}, "Zq MTCondensed"}, {{3, 4}, "Zq MT Condensed"}, {{3, 6}, "ZqMTCondensed"}},
       ""},
      {"a family name that is the typographic family and a weight",
       {MsName(1, "RobotoBlack"), ms2, MsName(4, "Roboto Black"), MsName(6, "RobotoBlack"),
        MsName(16, "Roboto"), MsName(17, "Black")},
       {{"Zq", "MT", "/a", "/r"}},
       {{{3, 1}, "Zq MTBlack"}, {{3, 4}, "Zq MT Black"}, {{3, 6}, "ZqMTBlack"}, {{3, 16}, "Zq MT"}},
       ""},
      {"a full name glued to its style",
       {MsName(1, "Caslon"), MsName(2, "Roman"), MsName(4, "CaslonRoman"),
        MsName(6, "CaslonRoman")},
       {{"Zq", "MT", "/a", "/r"}},
       {{{3, 1}, "Zq MT"}, {{3, 4}, "Zq MTRoman"}, {{3, 6}, "ZqMTRoman"}},
       ""},
      {"an old family with a blank after it",
       {MsName(1, "Mitra "), ms2, MsName(4, "Mitra Mono"), MsName(6, "MitraMono")},
       {{"Zq", "Vexil", "/a", "/r"}},
       {{{3, 1}, "Zq Vexil"}, {{3, 4}, "Zq Vexil Mono"}, {{3, 6}, "ZqVexilMono"}},
       ""},
      {"a family without PostScript letters, and back",
       {MsName(1, "Dawn Sans Light"), MsName(2, "ExtraLight"), MsName(4, "Dawn Sans ExtraLight"),
        MsName(3, "Dawn : Dawn Sans ExtraLight : 10-3-2023"), MsName(6, "DawnSans-ExtraLight"),
        MsName(16, "Dawn Sans"), MsName(17, "ExtraLight")},
       {{"\xCE\xA3", "/a", "/r"}, {"Zq", "Test", "/a", "/r"}},
       {{{3, 3}, "Dawn : Zq Test ExtraLight : 10-3-2023"}, {{3, 6}, "DawnSans-ExtraLight"},
        {{3, 1}, "Zq Test Light"}},
       "1 name record still holds the old family: 1 in an unchanged PostScript name."},
      {"a family of a Greek capital and back",
       {MsName(1, "Andika"), ms2, MsName(4, "Andika"), MsName(3, "SIL InternationalAndika:2015"),
        MsName(6, "Andika-Regular")},
       {{"\xCE\xA3igma", "Fam", "/a", "/r"}, {"Zq", "Test", "/a", "/r"}},
       {{{3, 3}, "SIL InternationalZq Test:2015"}, {{3, 6}, "ZqTest-Regular"}},
       ""},
      {"a one-letter family, then another",
       {MsName(1, "Amiri"), ms2, MsName(4, "Amiri Regular"), MsName(3, "0.113;ALIF;Amiri-Regular"),
        MsName(6, "Amiri-Regular")},
       {{"A", "/a", "/r"}, {"Zq", "Test", "/a", "/r"}},
       {{{3, 3}, "0.113;ALIF;ZqTest-Regular"}, {{3, 6}, "ZqTest-Regular"}},
       ""},
      {"a full name that writes the family another way is counted",
       {MsName(1, "Px AMI BIOS"), ms2, MsName(4, "Px AMI BIOS"), MsName(18, "Px437 AMI BIOS")},
       {{"Zq", "/a", "/r"}},
       {{{3, 18}, "Px437 AMI BIOS"}},
       "1 name record still holds the old family: 1 in an unchanged full name."},
  };
  for (const Road& road : roads) {
    SCOPED_TRACE(road.name);
    Write("in.ttf", FontWithNames(road.names));
    for (const std::vector<std::string>& words : road.runs) {
      std::vector<std::string> args = {"in.ttf", "out.ttf"};
      args.insert(args.end(), words.begin(), words.end());
      ASSERT_EQ(Run(args), 0) << testing::PrintToString(Messages());
      // The output becomes the next input. After the loop in.ttf therefore holds the result of the
      // last run, which the repeat at the end needs.
      Write("in.ttf", Read("out.ttf"));
    }
    // Messages belong to the latest run, so they must be read here, before the repeat below
    // replaces them.
    std::string said;
    for (const std::string& row : Messages()) said += row;
    EXPECT_EQ(said, road.line);
    const std::string once = Read("out.ttf");
    std::map<std::pair<uint16_t, uint16_t>, std::string> got;
    for (const NameRecord& r : fontgen::ReadNameTable(fontgen::TableData(once, "name"))) {
      // The key is platform and name ID without language or encoding, which is enough because the
      // roads' records are Microsoft US English and Macintosh ones.
      if (r.platform == 1 || r.language == 0x0409) got[{r.platform, r.nameId}] = Text(r);
    }
    for (const auto& [key, text] : road.want) {
      EXPECT_EQ(got[key], text) << "platform " << key.first << ", name ID " << key.second;
    }
    // The last run once more changes nothing.
    std::vector<std::string> args = {"in.ttf", "out.ttf"};
    // The words of the last run again, on a font that already has that family. A rule that took
    // its own result for an old family would change the name a second time.
    args.insert(args.end(), road.runs.back().begin(), road.runs.back().end());
    ASSERT_EQ(Run(args), 0);
    EXPECT_TRUE(Read("out.ttf") == once);
    std::string again;
    for (const std::string& row : Messages()) again += row;
    // The repeat may be silent even where the last run counted records, because the family they
    // were measured against is no longer in the family records. Any other line is a failure.
    EXPECT_TRUE(again.empty() || again == said) << again;
  }
}

// A family in a Symbol and in a Unicode record: the line without /a names
// the one the run leaves, and /a renames both.
TEST_F(WholeFamily, EveryUsEnglishFamilyRecordIsRenamed) {
  // Two US English families on the Microsoft platform, differing in encoding: 0 is Symbol, 1 is
  // Unicode. The plain run changes the Unicode pair, so its line names "Old Sym". With /a each of
  // the two old families has to be replaced.
  const std::string font = FontWithNames({{3, 0, 0x0409, 1, Utf16Be("Old Sym")},
                                          {3, 0, 0x0409, 4, Utf16Be("Old Sym Bold")},
                                          MsName(1, "Old Uni"), MsName(2, "Bold"),
                                          MsName(4, "Old Uni Bold")});
  Rename(font, {"New", "Fam", "/r"});
  EXPECT_EQ(Messages(), std::vector<std::string>{
                            "Desktops still list \"Old Sym\" (name ID 1); /a renames it."});
  const std::vector<NameRecord> after = Rename(font, {"New", "Fam", "/a", "/r"});
  EXPECT_EQ(Messages(), std::vector<std::string>{});
  for (const NameRecord& r : after) {
    if (r.nameId == 1 || r.nameId == 4) {
      EXPECT_EQ(Text(r), r.nameId == 1 ? "New Fam" : "New Fam Bold") << r.encoding;
    }
  }
}

// A variable font names its instances by a prefix: the variations prefix
// (ID 25), else its family, which must then be letters and digits.
TEST_F(WholeFamily, AVariableFontKeepsItsInstancesApart) {
  const auto variable = [](std::vector<NameRecord> extra) {
    fontgen::FontRecipe r;
    r.family = "Inter";
    r.standardNames = true;
    r.extraNames = std::move(extra);
    // This table is what makes the font a variable one for the run. Sixteen bytes are the length
    // of an fvar header, and zeros there mean no axes and no instances, so the line about
    // instances does not depend on finding one.
    r.extraTables = {{"fvar", std::string(16, '\0')}};
    return fontgen::BuildFont(r);
  };
  const std::string font = variable({});
  const std::string line = "The named instances will share one PostScript name; /a keeps them apart.";
  struct Case {
    const char* name;
    std::string font;
    std::vector<std::string> words;
    std::vector<std::string> messages;
    std::string prefix;  // the Microsoft US English ID 25 after the run; empty: none
  };
  // "Zq Vexil" has a space and cannot serve as a prefix, hence the line; "ZqVexil2" can, and ID 16
  // "Inter" still does where it is left. With /a the prefix is the new family without what it may
  // not hold: "Zq Véxil" loses the space and the é and becomes "ZqVxil". The record with language
  // 0x040C sorts after the added one and so tests an insertion in the middle.
  const std::vector<Case> cases = {
      {"a plain rename to a family with a space", font, {"Zq", "Vexil", "/r"},
       {"Desktops still list \"Inter\" (Macintosh name ID 1); /a renames it.", line}, ""},
      {"one of letters and digits only", font, {"ZqVexil2", "/r"},
       {"Desktops still list \"Inter\" (Macintosh name ID 1); /a renames it."}, ""},
      {"a typographic family stays the prefix", variable({MsName(16, "Inter")}),
       {"Zq", "Vexil", "/r"},
       {"Desktops still list \"Inter\" (name ID 16); /a renames it."}, ""},
      {"/a adds the prefix", font, {"Zq", "V\xC3\xA9xil", "/a", "/r"}, {}, "ZqVxil"},
      // The added record's string in its place among the others'.
      {"before the records that sort after it", variable({{3, 1, 0x040C, 1, Utf16Be("Inter")}}),
       {"Zq", "Vexil", "/a", "/r"}, {}, "ZqVexil"},
      {"not where the family is one already", font, {"ZqVexil", "/a", "/r"}, {}, ""},
      {"nor where the font has a prefix", variable({MsName(25, "Inter")}), {"Zq", "Vexil", "/a", "/r"},
       {}, "ZqVexil"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<NameRecord> before = fontgen::ReadNameTable(fontgen::TableData(c.font, "name"));
    Write("in.ttf", c.font);
    std::vector<std::string> args = {"in.ttf", "out.ttf"};
    args.insert(args.end(), c.words.begin(), c.words.end());
    ASSERT_EQ(Run(args), 0);
    EXPECT_EQ(Messages(), c.messages);
    const std::string out = Read("out.ttf");
    const std::vector<NameRecord> after = fontgen::ReadNameTable(fontgen::TableData(out, "name"));
    std::string prefix;
    for (const NameRecord& r : after) {
      if (r.platform == 3 && r.language == 0x0409 && r.nameId == 25) prefix = Text(r);
    }
    EXPECT_EQ(prefix, c.prefix);
    // One record more where the run gives a prefix the font had not.
    const bool hadPrefix = std::any_of(before.begin(), before.end(),
                                       [](const NameRecord& r) { return r.nameId == 25; });
    // Three rows show the sum: "/a adds the prefix" gains one record, the font that came with ID
    // 25 gains none as its record is renamed, and a plain run gains none.
    EXPECT_EQ(after.size(), before.size() + (!c.prefix.empty() && !hadPrefix ? 1 : 0));
    // In the records' order, and every table read back whole.
    for (size_t i = 1; i < after.size(); ++i) {
      // The font format asks for name records sorted by platform, encoding, language and name ID,
      // since readers may search by that order. std::tie compares the four in turn, so a record
      // simply put at the end would fail here.
      EXPECT_LE(std::tie(after[i - 1].platform, after[i - 1].encoding, after[i - 1].language,
                         after[i - 1].nameId),
                std::tie(after[i].platform, after[i].encoding, after[i].language, after[i].nameId));
    }
    // One more record moves the strings and the tables behind it, so the rest of the font is
    // compared with the input as well. An empty text means no problem was found.
    EXPECT_EQ(TablesProblem(c.font, out), "");
    // A second run writes the same bytes: the added record's string in its place.
    Write("in.ttf", out);
    ASSERT_EQ(Run(args), 0);
    // Bytes are compared only where a prefix is expected. For the other rows the second run has to
    // succeed, and nothing more is asked of it.
    if (!c.prefix.empty()) {
      EXPECT_TRUE(Read("out.ttf") == out);
    }
  }
}
