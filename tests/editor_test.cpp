// The name editor on the in-memory screen: layout, keys and the field values.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "screens/editor.h"
#include "expected_screens.h"
#include "font_fixture.h"
#include "platform/console.h"
#include "platform/cp437.h"
#include "platform/memory_screen.h"
#include "state/values.h"
#include "test_support.h"

namespace {

constexpr uint8_t kNormal = 0x1E;
constexpr uint8_t kHighlight = 0x71;
constexpr uint8_t kSaved = 0x07;

struct Found {
  std::string family = "Orchard";
  std::string style = "Bold";
  std::string full = "Orchard Bold";
};

// Runs the editor; the exit code it ended the process with, or -1 when it
// returned (F10).
int Edit(const std::vector<int>& keys, const Found& found = {}) {
  StartMemoryConsole(kSaved, keys);
  Shared = RunValues();
  Shared.SavedAttr = kSaved;
  Shared.NormalAttr = kNormal;
  Shared.HighlightAttr = kHighlight;
  try {
    EditNames(found.family, found.style, found.full);
  } catch (const ProcessEnded& e) {
    return e.code;
  }
  return -1;
}

std::string FieldText(int row) {
  std::string s = MemoryRowText(row).substr(19, 58);
  return s.erase(s.find_last_not_of(' ') + 1);
}

uint8_t AttrAt(int col, int row) { return MemoryConsole().cells[row - 1][col - 1].attr; }

TEST(Editor, LayoutAsDrawn) {
  // The interrupt shows the screen as it stands: "^C" lands at the cursor in
  // the highlighted field, then a line end moves to row 17.
  ASSERT_EQ(Edit({kScriptInterrupt}), 255);
  const std::vector<std::string> rows =
      ExpectedEditorRows({"Orchard", "Bold", "Orchard Bold"}, {"^Cchard", "Bold", "Orchard Bold"});
  for (int r = 1; r <= 25; ++r) {
    EXPECT_EQ(TrimmedRow(Cp437ToUtf8(MemoryRowText(r))), rows[size_t(r) - 1]) << "row " << r;
  }
  EXPECT_EQ(MemoryConsole().row, 17);
  // The highlight bar covers columns 20 to 77 of the family field only.
  EXPECT_EQ(AttrAt(19, 16), kNormal);
  EXPECT_EQ(AttrAt(22, 16), kHighlight);
  EXPECT_EQ(AttrAt(77, 16), kHighlight);
  EXPECT_EQ(AttrAt(78, 16), kNormal);
  EXPECT_EQ(AttrAt(20, 18), kNormal);
  EXPECT_EQ(AttrAt(1, 1), kNormal);
}

struct KeyCase {
  const char* name;
  std::vector<int> keys;
  Found found;
  std::string family;
  std::string style;
  std::string full;
};

TEST(Editor, KeysAndFieldValues) {
  const Found italic = {"Orchard", "Italic", "Orchard Italic"};
  const Found regular = {"Orchard", "Regular", "Orchard"};
  const std::vector<KeyCase> cases = {
      {"F10 at once", kF10, {}, "Orchard", "Bold", "Orchard Bold"},
      {"typed family derives the full name", JoinKeys({TypedKeys("Zefirin\r"), kF10}), {},
       "Zefirin", "Bold", "Zefirin Bold"},
      {"Enter on the family regenerates a typed full name",
       JoinKeys({kUp, TypedKeys("Custom Full\r"), TypedKeys("\r"), kF10}), {}, "Orchard", "Bold",
       "Orchard Bold"},
      {"Enter on the style with Italic", JoinKeys({kDown, TypedKeys("\r"), kF10}), italic, "Orchard",
       "Italic", "Orchard Italic"},
      {"Enter on the style with Regular", JoinKeys({kDown, TypedKeys("\r"), kF10}), regular,
       "Orchard", "Regular", "Orchard"},
      {"typed style", JoinKeys({kDown, TypedKeys("Black\r"), kF10}), {}, "Orchard", "Black",
       "Orchard Black"},
      {"typed full name is kept", JoinKeys({kUp, TypedKeys("Whole Name\r"), kF10}), {}, "Orchard",
       "Bold", "Whole Name"},
      {"Enter on the full name keeps it and wraps to the family",
       JoinKeys({kUp, TypedKeys("\r"), TypedKeys("New\r"), kF10}), {}, "New", "Bold", "New Bold"},
      {"Up wraps to the full name", JoinKeys({kUp, TypedKeys("F\r"), kF10}), {}, "Orchard", "Bold",
       "F"},
      {"Down from the full name wraps to the family",
       JoinKeys({kDown, kDown, kDown, TypedKeys("G\r"), kF10}), {}, "G", "Bold", "G Bold"},
      {"space, Esc and controls do not start typing",
       JoinKeys({TypedKeys(" "), kEsc, kCtrlF, kCtrlD, kTab, TypedKeys("A\r"), kF10}), {}, "A",
       "Bold", "A Bold"},
      {"an 8-bit first key is ignored, inside a line it is taken",
       JoinKeys({{0x82}, TypedKeys("Caf"), {0x82}, TypedKeys("\r"), kF10}), {}, "Caf\x82", "Bold",
       "Caf\x82 Bold"},
      {"other extended keys are ignored",
       JoinKeys({kLeft, kRight, kHome, kPgDn, kF1, TypedKeys("H\r"), kF10}), {}, "H",
       "Bold", "H Bold"},
      {"Ctrl-F inside a typed line brings back the last typed value",
       JoinKeys({TypedKeys("Quill Sans\r"), TypedKeys("Q"), kCtrlF, TypedKeys("\r"), kF10}), {},
       "Quill Sans", "Quill Sans", "Quill Sans Quill Sans"},
      // As the command line's words: no blanks before or after a typed name,
      // so the full name has single spaces.
      {"blanks around typed names go",
       JoinKeys({TypedKeys("x"), kBackspace, TypedKeys("  Lead  \r"), TypedKeys("Heavy  \r"),
                 TypedKeys("x"), kBackspace, TypedKeys(" Whole  Name \r"), kF10}),
       {}, "Lead", "Heavy", "Whole  Name"},
      {"a line holds at most 126 characters",
       JoinKeys({TypedKeys(std::string(130, 'x') + "\r"), kF10}), {}, std::string(126, 'x'), "Bold",
       std::string(126, 'x') + " Bold"},
  };
  for (const KeyCase& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(Edit(c.keys, c.found), -1);
    EXPECT_EQ(Shared.NewFamily, c.family);
    EXPECT_EQ(Shared.NewStyle, c.style);
    EXPECT_EQ(Shared.NewFull, c.full);
    // Leaving clears the screen in the start-up attribute.
    EXPECT_EQ(MemoryRowText(1), std::string(80, ' '));
    EXPECT_EQ(AttrAt(80, 25), kSaved);
  }
}

// An empty or blank name is never written: F10 rings the bell and brings
// the highlight to the first such field; a name typed there is written.
TEST(Editor, F10WithAnEmptyFieldRingsAndHighlightsIt) {
  struct Case {
    const char* name;
    std::vector<int> keys;
    int row;                 // the field F10 highlights
    std::vector<int> mend;   // keys that give it a name
    Found written;
  };
  const std::vector<Case> cases = {
      {"family cleared with Esc", JoinKeys({TypedKeys("abc"), kEsc, TypedKeys("\r"), kF10}), 16,
       TypedKeys("Zed\r"), {"Zed", "Bold", "Zed Bold"}},
      {"style of spaces", JoinKeys({kDown, TypedKeys("x"), kBackspace, TypedKeys("  \r"), kF10}),
       18, TypedKeys("Black\r"), {"Orchard", "Black", "Orchard Black"}},
      {"full name cleared with Esc", JoinKeys({kUp, TypedKeys("x"), kEsc, TypedKeys("\r"), kF10}),
       20, TypedKeys("Whole\r"), {"Orchard", "Bold", "Whole"}},
      {"the family first of two", JoinKeys({TypedKeys("a"), kBackspace, TypedKeys("\r"), kUp, kUp,
                                             TypedKeys("b"), kEsc, TypedKeys("\r"), kF10}),
       16, TypedKeys("Zed\r"), {"Zed", "Bold", "Zed Bold"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Interrupted where F10 left it: the screen as it stands.
    ASSERT_EQ(Edit(JoinKeys({c.keys, {kScriptInterrupt}})), 255);
    EXPECT_EQ(MemoryConsole().bells, 1);
    for (int row = 16; row <= 20; row += 2) {
      EXPECT_EQ(AttrAt(22, row), row == c.row ? kHighlight : kNormal) << "row " << row;
    }
    ASSERT_EQ(Edit(JoinKeys({c.keys, c.mend, kF10})), -1);
    EXPECT_EQ(MemoryConsole().bells, 1);
    EXPECT_EQ(Shared.NewFamily, c.written.family);
    EXPECT_EQ(Shared.NewStyle, c.written.style);
    EXPECT_EQ(Shared.NewFull, c.written.full);
  }
}

TEST(Editor, F3OrNoKeyboardLeavesWithoutNames) {
  for (const std::vector<int>& keys : std::vector<KeyScript>{kF3, TypedKeys("Zefirin\r"), {}}) {
    EXPECT_EQ(Edit(keys), 0);
    EXPECT_EQ(MemoryRowText(16), std::string(80, ' '));
    EXPECT_EQ(AttrAt(1, 1), kSaved);
  }
}

// The refusal names the cause the console found.
TEST(Editor, DoesNotStartWithoutATerminalThatCanDraw) {
  struct Case {
    TerminalAnswer answer;
    std::string name;
    std::string message;
  };
  for (const Case& c : std::vector<Case>{
           {TerminalAnswer::NoTerminal, "", "The name editor needs a terminal."},
           {TerminalAnswer::CannotDraw, "dumb",
            "The name editor can't draw on this terminal (TERM=dumb)."},
           {TerminalAnswer::CannotDraw, "",
            "The name editor can't draw on this terminal (TERM is not set)."},
           {TerminalAnswer::OtherCharset, "KOI8-R",
            "The name editor draws in UTF-8; the locale names KOI8-R."},
           // Names from the environment are text from outside.
           {TerminalAnswer::OtherCharset, "x\ry",
            "The name editor draws in UTF-8; the locale names x\ry."},
       }) {
    SCOPED_TRACE(c.message);
    StartMemoryConsole(kSaved, kF10);
    SimulateTerminal(c.answer, c.name);
    Shared = RunValues();
    int code = -1;
    try {
      EditNames("Orchard", "Bold", "Orchard Bold");
    } catch (const ProcessEnded& e) {
      code = e.code;
    }
    EXPECT_EQ(code, 1);  // a script can tell it from a run that wrote the font
    EXPECT_EQ(TrimmedRow(MemoryRowText(1)), c.message);
    EXPECT_EQ(TrimmedRow(MemoryRowText(2)),
              "Give the new family name as an argument to rename the font without one.");
    EXPECT_EQ(TrimmedRow(MemoryRowText(3)), "");
  }
}

TEST(Editor, ConfirmingShowsTheDerivedFullNameAndMovesTheHighlight) {
  ASSERT_EQ(Edit(JoinKeys({TypedKeys("Zefirin\r"), {kScriptInterrupt}})), 255);
  EXPECT_EQ(FieldText(16), "Zefirin");
  EXPECT_EQ(AttrAt(20, 16), kNormal);
  EXPECT_EQ(FieldText(20), "Zefirin Bold");
  EXPECT_EQ(AttrAt(20, 20), kNormal);
  EXPECT_EQ(AttrAt(30, 18), kHighlight);  // now on the style field ("^C" at its start)
  EXPECT_EQ(FieldText(18), "^Cld");

  ASSERT_EQ(Edit(JoinKeys({kUp, {kScriptInterrupt}})), 255);
  EXPECT_EQ(AttrAt(30, 20), kHighlight);
  EXPECT_EQ(AttrAt(30, 16), kNormal);
  EXPECT_EQ(FieldText(16), "Orchard");
}

// Names come from outside: a line feed, a carriage return or a bell in them
// is a cell like any other, and the frame stays whole.
TEST(Editor, ControlsInANameShowAsTheirPictures) {
  const Found found = {"Evil\r\nFont", "Reg\nlar\a", "Evil Font Reg\bular"};
  ASSERT_EQ(Edit({kScriptInterrupt}, found), 255);
  EXPECT_EQ(FieldText(4), "Evil\r\nFont");
  EXPECT_EQ(FieldText(6), "Reg\nlar\a");
  EXPECT_EQ(FieldText(8), "Evil Font Reg\bular");
  EXPECT_EQ(FieldText(18), "Reg\nlar\a");
  for (int row : {4, 5, 6, 7, 8, 9}) {
    EXPECT_EQ(MemoryRowText(row)[78], row == 9 ? '\xD9' : row % 2 == 0 ? '\xB3' : '\xB4') << row;
  }
  EXPECT_EQ(MemoryConsole().bells, 0);
}

// A value wider than its field shows what fits and an arrow in the field's
// last column; a line being typed scrolls, with an arrow at the field's start.
TEST(Editor, LongValuesStayInsideTheirField) {
  const Found found = {std::string(200, 'F'), "Bold", std::string(255, 'L')};
  ASSERT_EQ(Edit(JoinKeys({kDown, {kScriptInterrupt}}), found), 255);
  for (const auto& [row, ch] : std::vector<std::pair<int, char>>{
           {4, 'F'}, {16, 'F'}, {8, 'L'}, {20, 'L'}}) {
    EXPECT_EQ(MemoryRowText(row).substr(19, 60), std::string(57, ch) + "\x10 \xB3") << row;
  }
  EXPECT_EQ(MemoryRowText(17)[0], '\xC3');
  EXPECT_EQ(MemoryRowText(21)[0], '\xC0');
  // A value of exactly the field's width needs no arrow.
  ASSERT_EQ(Edit({kScriptInterrupt}, {"Orchard", "Bold", std::string(58, 'W')}), 255);
  EXPECT_EQ(MemoryRowText(20).substr(19, 60), std::string(58, 'W') + " \xB3");

  // Typing past the field's width: the cursor and the last characters stay
  // in view ("^C" lands at the cursor, in the field's last column).
  ASSERT_EQ(Edit(JoinKeys({TypedKeys(std::string(60, 'y') + "z"), {kScriptInterrupt}})), 255);
  EXPECT_EQ(MemoryRowText(16).substr(19, 60), "\x11" + std::string(55, 'y') + "z^C\xB3");
  ASSERT_EQ(Edit(JoinKeys({TypedKeys(std::string(100, 'y') + "\r"), {kScriptInterrupt}})), 255);
  EXPECT_EQ(MemoryRowText(16).substr(19, 60), std::string(57, 'y') + "\x10 \xB3");
  ASSERT_EQ(Edit(JoinKeys({TypedKeys(std::string(100, 'y') + "\r"), kF10})), -1);
  EXPECT_EQ(Shared.NewFamily, std::string(100, 'y'));
}

// The names the editor's F10 writes into the font, read back exactly.
class EditorWrites : public FontRun {};

struct WrittenCase {
  const char* name;
  std::vector<int> keys;
  std::vector<std::string> found;  // family, style, full (UTF-16BE)
  std::vector<std::string> want;   // the three records as written
};

TEST_F(EditorWrites, NamesLeftAsFoundKeepTheirCharacters) {
  using fontgen::Utf16Be;
  // Letters code page 437 lacks in the style, a right single quotation mark
  // in the family.
  const std::string lodz = Utf16Be(u"Pogrubiona \u0141\u00f3d\u017a");
  const std::vector<std::string> polish = {Utf16Be("Stara"), lodz,
                                           Utf16Be(u"Stara Pogrubiona \u0141\u00f3d\u017a")};
  const std::string bobs = Utf16Be(u"Bob\u2019s Font");
  const std::vector<std::string> quoted = {bobs, Utf16Be("Italic"), Utf16Be(u"Bob\u2019s It")};
  const std::vector<WrittenCase> cases = {
      {"F10 at once writes the records as found", kF10, polish, polish},
      {"F10 at once, the family's quotation mark too", kF10, quoted, quoted},
      {"typed family", JoinKeys({TypedKeys("Nowa\r"), kF10}), polish,
       {Utf16Be("Nowa"), lodz, Utf16Be(u"Nowa Pogrubiona \u0141\u00f3d\u017a")}},
      {"Enter on the full name keeps it derived",
       JoinKeys({TypedKeys("Nowa\r"), kDown, TypedKeys("\r"), kF10}), polish,
       {Utf16Be("Nowa"), lodz, Utf16Be(u"Nowa Pogrubiona \u0141\u00f3d\u017a")}},
      {"typed style", JoinKeys({kDown, TypedKeys("Bold\r"), kF10}), quoted,
       {bobs, Utf16Be("Bold"), Utf16Be(u"Bob\u2019s Font Bold")}},
      {"Enter on the family", JoinKeys({TypedKeys("\r"), kF10}), quoted,
       {bobs, Utf16Be("Italic"), Utf16Be(u"Bob\u2019s Font Italic")}},
      // Typed as shown, the question mark is the user's own.
      {"a typed question mark", JoinKeys({TypedKeys("Bob?s Font\r"), kF10}), quoted,
       {Utf16Be("Bob?s Font"), Utf16Be("Italic"), Utf16Be("Bob?s Font Italic")}},
      {"typed full name", JoinKeys({kUp, TypedKeys("Caf"), {0x82}, TypedKeys("\r"), kF10}), quoted,
       {bobs, Utf16Be("Italic"), Utf16Be(u"Caf\u00e9")}},
  };
  for (const WrittenCase& c : cases) {
    SCOPED_TRACE(c.name);
    Write("in.ttf", FontWithNames({{3, 1, 0x0409, 1, c.found[0]},
                                   {3, 1, 0x0409, 2, c.found[1]},
                                   {3, 1, 0x0409, 4, c.found[2]}}));
    ASSERT_EQ(Run({"in.ttf", "out.ttf", "/r"}, c.keys), 0);
    const std::vector<fontgen::NameRecord> names =
        fontgen::ReadNameTable(fontgen::TableData(Read("out.ttf"), "name"));
    ASSERT_EQ(names.size(), 3u);
    for (size_t i = 0; i < 3; ++i) EXPECT_EQ(names[i].bytes, c.want[i]) << i;
  }
}

// The screen shows what it can draw of the derived name; the font gets it whole.
TEST_F(EditorWrites, TheDerivedFullNameShowsWhatTheCodePageLacksAsQuestionMarks) {
  using fontgen::MsName;
  Write("in.ttf", FontWithNames({MsName(1, "Stara"), MsName(2, "Pogrubiona \xc5\x81\xc3\xb3" "d\xc5\xba"),
                                 MsName(4, "Stara")}));
  ASSERT_EQ(Run({"in.ttf", "out.ttf"}, JoinKeys({TypedKeys("Nowa\r"), {kScriptInterrupt}})), 255);
  EXPECT_EQ(FieldText(18), "^Cgrubiona ?\xA2" "d?");
  EXPECT_EQ(FieldText(20), "Nowa Pogrubiona ?\xA2" "d?");
}

}  // namespace
