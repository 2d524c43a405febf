// The console text service on its in-memory screen, and the code page 437 text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/keys.h"
#include "platform/cp437.h"
#include "platform/memory_screen.h"
#include "test_support.h"

namespace {

TEST(MemoryScreen, WritesWrapAndScrollAsOnAPcScreen) {
  StartMemoryConsole(0x07, {});
  SetTextAttr(0x1E);
  GotoXY(79, 1);
  WriteText(Channel::ScreenOut, "abc");  // wraps after column 80
  EXPECT_EQ(MemoryRowText(1).substr(78), "ab");
  EXPECT_EQ(MemoryRowText(2).substr(0, 2), "c ");
  EXPECT_EQ(MemoryConsole().cells[1][0].attr, 0x1E);
  EXPECT_EQ(MemoryConsole().cells[1][1].attr, 0x07);

  WriteText(Channel::Output, "\rX\b\b\bY\a");  // CR, then backspace stops at column 1
  EXPECT_EQ(MemoryRowText(2).substr(0, 2), "Y ");
  EXPECT_EQ(MemoryConsole().bells, 1);

  GotoXY(1, 25);
  WriteText(Channel::ScreenOut, "last\r\nnew");  // line feed on row 25 scrolls
  EXPECT_EQ(MemoryRowText(24).substr(0, 4), "last");
  EXPECT_EQ(MemoryRowText(25).substr(0, 4), "new ");
  EXPECT_EQ(MemoryRowText(1).substr(0, 2), "Y ");  // old row 2 moved up
  EXPECT_EQ(MemoryConsole().row, 25);
}

TEST(MemoryScreen, ClearFillsInTheCurrentAttributeAndHomesTheCursor) {
  StartMemoryConsole(0x07, {});
  WriteText(Channel::ScreenOut, "text");
  SetTextAttr(0x1F);
  ClearScreen();
  for (int r = 1; r <= kScreenRows; ++r) {
    EXPECT_EQ(MemoryRowText(r), std::string(kScreenColumns, ' '));
    EXPECT_EQ(MemoryConsole().cells[r - 1][kScreenColumns - 1].attr, 0x1F);
  }
  EXPECT_EQ(MemoryConsole().col, 1);
  EXPECT_EQ(MemoryConsole().row, 1);
}

TEST(MemoryScreen, OutputAttachedToStandardOutputLeavesTheScreen) {
  StartMemoryConsole(0x07, {});
  AttachOutputToStandardOutput();
  WriteLine(Channel::Output, "listed");
  WriteText(Channel::ScreenOut, "shown");
  EXPECT_EQ(MemoryConsole().standardOutput, "listed\r\n");
  EXPECT_EQ(MemoryRowText(1).substr(0, 6), "shown ");
}

struct LineCase {
  const char* name;
  std::vector<int> keys;
  std::string first;   // the first line read
  std::string second;  // the line read after it
};

// A whole line, read on through any redraw keys.
std::string LineRead(const LineField& field = {}) {
  std::string line;
  while (ReadLine(line, field) == LineEnd::Redraw) {
  }
  return line;
}

// The footer's keys act in a line too: F3 (Esc 3) leaves, F10 (Esc 0) rings,
// since a line is confirmed with Enter.
TEST(LineInput, F3LeavesAndF10RingsInALine) {
  StartMemoryConsole(0x07, JoinKeys({TypedKeys("ab"), kF10, TypedKeys("c"), kF3}));
  std::string line;
  EXPECT_EQ(ReadLine(line, {}), LineEnd::Leave);
  EXPECT_EQ(line, "abc");
  EXPECT_EQ(MemoryConsole().bells, 1);
}

TEST(LineInput, EditingKeys) {
  const std::vector<LineCase> cases = {
      {"plain", JoinKeys({TypedKeys("Park"), kEnter}), "Park", ""},
      {"backspace", JoinKeys({TypedKeys("Parx"), kBackspace, TypedKeys("k"), kEnter}), "Park", ""},
      {"Ctrl-S as backspace", JoinKeys({TypedKeys("Parx"), kCtrlS, TypedKeys("k"), kEnter}),
       "Park", ""},
      {"backspace on empty line", JoinKeys({kBackspace, kBackspace, TypedKeys("a"), kEnter}),
       "a", ""},
      {"Esc clears", JoinKeys({TypedKeys("wrong"), kEsc, TypedKeys("Right"), kEnter}), "Right", ""},
      {"Ctrl-A clears", JoinKeys({TypedKeys("wrong"), kCtrlA, kEnter}), "", ""},
      {"Ctrl-F brings back the rest",
       JoinKeys({TypedKeys("Park Avenue"), kEnter, TypedKeys("Dark"), kCtrlF, kEnter}),
       "Park Avenue", "Dark Avenue"},
      {"Ctrl-D brings back one",
       JoinKeys({TypedKeys("abc"), kEnter, kCtrlD, kCtrlD, TypedKeys("x"), kEnter}), "abc", "abx"},
      {"Ctrl-F past the end adds nothing",
       JoinKeys({TypedKeys("ab"), kEnter, TypedKeys("abcd"), kCtrlF, kEnter}), "ab", "abcd"},
      {"other controls and extended keys ignored",
       JoinKeys({TypedKeys("a"), kCtrlZ, kUp, kF1, TypedKeys("b"), kEnter}), "ab", ""},
      {"a tab is a space", JoinKeys({TypedKeys("Tab"), kTab, TypedKeys("here"), kEnter}),
       "Tab here", ""},
      {"8-bit characters taken", JoinKeys({{0x82, 0xE1}, kEnter}), "\x82\xE1", ""},
      {"end of input ends the line", TypedKeys("cut"), "cut", ""},
  };
  for (const LineCase& c : cases) {
    StartMemoryConsole(0x07, c.keys);
    EXPECT_EQ(LineRead(), c.first) << c.name;
    EXPECT_EQ(LineRead(), c.second) << c.name;
  }
}

TEST(LineInput, HoldsAtMost126Characters) {
  std::vector<int> keys(200, 'x');
  keys.push_back(13);
  StartMemoryConsole(0x07, keys);
  EXPECT_EQ(LineRead(), std::string(kLineInputMax, 'x'));
  EXPECT_EQ(MemoryConsole().bells, 200 - static_cast<int>(kLineInputMax));
}

// A character code page 437 cannot hold rings the bell and leaves the line as
// it was; the section sign and the pilcrow are characters, not Ctrl-U and Ctrl-T.
TEST(LineInput, RefusedCharactersRingTheBellAndPicturesAreCharacters) {
  StartMemoryConsole(0x07, JoinKeys({TypedKeys("Euro"), {0, kScanRefused}, TypedKeys("Sans"),
                                     {0x15 | kKeyPicture, 0x14 | kKeyPicture, 0x15, 0x14, 13}}));
  EXPECT_EQ(LineRead(), "EuroSans\x15\x14");
  EXPECT_EQ(MemoryConsole().bells, 1);
}

// Ctrl-L and the console's redraw key hand the line back unfinished; read on,
// it goes on where it was, Ctrl-F's memory of the line before included.
TEST(LineInput, RedrawKeysCutTheLineShortAndItGoesOn) {
  StartMemoryConsole(0x07, JoinKeys({TypedKeys("Park Avenue\r"), TypedKeys("Da"), kCtrlL,
                                     TypedKeys("rk"), {0, kScanRedraw}, kCtrlF, kEnter}));
  EXPECT_EQ(LineRead(), "Park Avenue");
  std::string line;
  EXPECT_EQ(ReadLine(line, {}), LineEnd::Redraw);
  EXPECT_EQ(line, "Da");
  EXPECT_EQ(ReadLine(line, {}), LineEnd::Redraw);
  EXPECT_EQ(line, "Dark");
  EXPECT_EQ(ReadLine(line, {}), LineEnd::Entered);
  EXPECT_EQ(line, "Dark Avenue");
}

// Columns 20 to 29 of row 16, and the cursor's column.
std::string FieldCells() { return MemoryRowText(16).substr(19, 10); }

TEST(LineInput, ALineLongerThanItsFieldScrollsAndStaysWhole) {
  const LineField field{20, 16, 10};
  struct Step {
    std::vector<int> keys;
    std::string cells;  // the field's ten cells afterwards
    int cursorCol;
  };
  const Step steps[] = {
      {TypedKeys("abcdefghi"), "abcdefghi ", 29},          // nine fit, the cursor in the last cell
      {TypedKeys("j"), "\x11" "cdefghij ", 29},              // the tenth scrolls: a mark, the last eight
      {TypedKeys("klmno"), "\x11" "hijklmno ", 29},
      {kBackspace, "\x11" "ghijklmn ", 29},                       // Backspace scrolls back
      {JoinKeys(std::vector<KeyScript>(5, kBackspace)), "abcdefghi ", 29},  // nine fit again
      {kBackspace, "abcdefgh  ", 28},
      {kEsc, "          ", 20},                        // Esc clears it all
  };
  // A redraw key after each step hands the line back, so the step's screen
  // can be looked at.
  std::vector<int> script;
  for (const Step& step : steps) {
    script.insert(script.end(), step.keys.begin(), step.keys.end());
    script.insert(script.end(), {0, kScanRedraw});
  }
  const KeyScript last = JoinKeys({TypedKeys("x"), kEnter});
  script.insert(script.end(), last.begin(), last.end());
  StartMemoryConsole(0x07, script);
  GotoXY(20, 16);
  std::string line;
  for (const Step& step : steps) {
    ASSERT_EQ(ReadLine(line, field), LineEnd::Redraw);
    EXPECT_EQ(FieldCells(), step.cells) << line;
    EXPECT_EQ(MemoryConsole().col, step.cursorCol) << line;
    EXPECT_EQ(MemoryRowText(16).substr(30), std::string(50, ' ')) << "past the field";
  }
  ASSERT_EQ(ReadLine(line, field), LineEnd::Entered);
  EXPECT_EQ(line, "x");

  StartMemoryConsole(0x07, JoinKeys({TypedKeys(std::string(100, 'y') + "z"), kEnter}));
  GotoXY(20, 16);
  EXPECT_EQ(LineRead(field), std::string(100, 'y') + "z");
  EXPECT_EQ(FieldCells(), "\x11" "yyyyyyyz ");
}

TEST(MemoryScreen, TextFromOutsideShowsItsControlsAsCells) {
  StartMemoryConsole(0x07, {});
  GotoXY(1, 3);
  WriteOutsideText(Channel::ScreenOut, "a\r\n\a\bz");
  EXPECT_EQ(MemoryRowText(3).substr(0, 7), "a\r\n\a\bz ");
  EXPECT_EQ(MemoryConsole().row, 3);
  EXPECT_EQ(MemoryConsole().col, 7);
  EXPECT_EQ(MemoryConsole().bells, 0);
}

TEST(LineInput, EchoesAtTheCursorAndEndsWithALineEnd) {
  StartMemoryConsole(0x07, {'a', 'b', 'c', 8, 13});
  SetTextAttr(0x70);
  GotoXY(20, 16);
  LineRead({20, 16, 58});
  EXPECT_EQ(MemoryRowText(16).substr(19, 4), "ab  ");
  EXPECT_EQ(MemoryConsole().cells[15][19].attr, 0x70);
  EXPECT_EQ(MemoryConsole().row, 17);
  EXPECT_EQ(MemoryConsole().col, 1);
}

TEST(Keyboard, PeekLeavesTheKeyForTheLineInput) {
  StartMemoryConsole(0x07, {'P', 'a', 13});
  int ch = 0;
  bool extended = true;
  ASSERT_TRUE(PeekKey(ch, extended));
  EXPECT_EQ(ch, 'P');
  EXPECT_FALSE(extended);
  ASSERT_TRUE(PeekKey(ch, extended));  // still there
  EXPECT_EQ(ch, 'P');
  EXPECT_EQ(LineRead(), "Pa");
}

TEST(Keyboard, PeekReportsExtendedKeysByScanCode) {
  StartMemoryConsole(0x07, {0, 0x44, 'D'});
  int ch = 0;
  bool extended = false;
  ASSERT_TRUE(PeekKey(ch, extended));
  EXPECT_EQ(ch, 0x44);
  EXPECT_TRUE(extended);
  EXPECT_EQ(ReadKey(), 0);
  // The scan code left pending counts as an extended key, even though it
  // equals the letter D.
  ASSERT_TRUE(PeekKey(ch, extended));
  EXPECT_EQ(ch, 0x44);
  EXPECT_TRUE(extended);
  EXPECT_EQ(ReadKey(), 0x44);
  ASSERT_TRUE(PeekKey(ch, extended));
  EXPECT_EQ(ch, 'D');
  EXPECT_FALSE(extended);
  EXPECT_EQ(ReadKey(), 'D');
  EXPECT_FALSE(PeekKey(ch, extended));
  EXPECT_EQ(ReadKey(), kKeyEndOfInput);
}

TEST(Interrupt, ActedOnAtTheNextKeyRead) {
  StartMemoryConsole(0x07, {'a', kScriptInterrupt, 'b'});
  EXPECT_EQ(ReadKey(), 'a');
  try {
    ReadKey();
    FAIL() << "the interrupt did not end the process";
  } catch (const ProcessEnded& e) {
    EXPECT_EQ(e.code, 255);
  }
  EXPECT_EQ(MemoryRowText(1).substr(0, 3), "^C ");
  EXPECT_EQ(MemoryConsole().row, 2);
}

// The caret and the C are written in the start-up attribute: they belong
// to the shell's screen, not to a highlighted field.
TEST(Interrupt, EchoedInTheStartUpAttribute) {
  StartMemoryConsole(0x1E, {kScriptInterrupt});
  SetTextAttr(0x71);
  EXPECT_THROW(ReadKey(), ProcessEnded);
  EXPECT_EQ(MemoryConsole().cells[0][0].attr, 0x1E);
  EXPECT_EQ(MemoryConsole().cells[0][1].attr, 0x1E);
}

TEST(Interrupt, ActedOnAtTheNextWrite) {
  StartMemoryConsole(0x07, {});
  RaiseInterrupt();
  try {
    WriteText(Channel::ScreenOut, "never shown");
    FAIL() << "the interrupt did not end the process";
  } catch (const ProcessEnded& e) {
    EXPECT_EQ(e.code, 255);
  }
  EXPECT_EQ(MemoryRowText(1).substr(0, 3), "^C ");
}

// The full-screen parts draw in UTF-8 and refuse a locale that names another
// character set; one that names none is taken as UTF-8.
TEST(Locale, ForeignCharsetIsTheCodesetOfTheFirstVariableSet) {
  struct Case {
    const char* lcAll;
    const char* lcCtype;
    const char* lang;
    std::string refused;
  };
  for (const Case& c : std::vector<Case>{
           {nullptr, nullptr, nullptr, ""},
           {nullptr, nullptr, "C", ""},
           {nullptr, nullptr, "POSIX", ""},
           {nullptr, nullptr, "en_US", ""},
           {nullptr, nullptr, "C.UTF-8", ""},
           {nullptr, nullptr, "en_US.utf8", ""},
           {nullptr, nullptr, "de_DE.Utf_8@euro", ""},
           {nullptr, nullptr, "de_DE.", ""},
           {nullptr, nullptr, "de_DE.ISO-8859-1", "ISO-8859-1"},
           {nullptr, nullptr, "de_DE.iso88591@euro", "iso88591"},
           {nullptr, nullptr, "sr_RS@latin.x", ""},  // the dot is the modifier's
           {nullptr, nullptr, "C.CP1252", "CP1252"},
           {nullptr, "ru_RU.KOI8-R", "en_US.UTF-8", "KOI8-R"},
           {"C", "ru_RU.KOI8-R", "de_DE.ISO-8859-1", ""},
           {"en_US.ISO-8859-15", "C.UTF-8", nullptr, "ISO-8859-15"},
           {"", "", "ru_RU.KOI8-R", "KOI8-R"},  // empty counts as unset
       }) {
    const auto shown = [](const char* v) {
      return v == nullptr ? std::string("unset") : "\"" + std::string(v) + "\"";
    };
    EXPECT_EQ(ForeignCharset(c.lcAll, c.lcCtype, c.lang), c.refused)
        << "LC_ALL " << shown(c.lcAll) << ", LC_CTYPE " << shown(c.lcCtype) << ", LANG "
        << shown(c.lang);
  }
}

TEST(CodePage437, ToUtf8KeepsOnlyTheFourControls) {
  EXPECT_EQ(Cp437ToUtf8("Az\r\n\b\a"), "Az\r\n\b\a");
  // Escape and the other controls become their pictures, so text from a font
  // can never drive the terminal.
  EXPECT_EQ(Cp437ToUtf8("\x1b[2J"), "\xe2\x86\x90[2J");
  EXPECT_EQ(Cp437ToUtf8("\x01\x7f"), "\xe2\x98\xba\xe2\x8c\x82");
  EXPECT_EQ(Cp437ToUtf8("\xC9\xCD\xBB"), "\xe2\x95\x94\xe2\x95\x90\xe2\x95\x97");
  EXPECT_EQ(Cp437ToUtf8("\x82\xE1\xFF"), "\xc3\xa9\xc3\x9f\xc2\xa0");
}

TEST(CodePage437, PicturesForEveryControlOfTextFromOutside) {
  // A carriage return, a line feed, a backspace and a bell from a font.
  EXPECT_EQ(Cp437PicturesToUtf8("a\r\n\b\a"),
            "a\xe2\x99\xaa\xe2\x97\x99\xe2\x97\x98\xe2\x80\xa2");
  EXPECT_EQ(Cp437PicturesToUtf8("\x1b[2J\x7f"), "\xe2\x86\x90[2J\xe2\x8c\x82");
  EXPECT_EQ(Cp437PicturesToUtf8("\x82"), Cp437ToUtf8("\x82"));
}

TEST(CodePage437, UnicodeRoundTripOfTheUpperHalf) {
  for (int b = 0x80; b < 0x100; ++b) {
    EXPECT_EQ(UnicodeToCp437(Cp437ToUnicode(static_cast<uint8_t>(b))), b) << b;
  }
  EXPECT_EQ(UnicodeToCp437(U'A'), 'A');
  EXPECT_EQ(UnicodeToCp437(0x4E2D), -1);
  // The two signs the code page holds among its pictures of controls.
  EXPECT_EQ(UnicodeToCp437(0xA7), 0x15);
  EXPECT_EQ(UnicodeToCp437(0xB6), 0x14);
  EXPECT_EQ(Utf8ToCp437Shown("\xc2\xa7 \xc2\xb6"), "\x15 \x14");
}

TEST(CodePage437, ShownTextMarksWhatTheCodePageLacks) {
  EXPECT_EQ(Utf8ToCp437Shown("caf\xc3\xa9"), "caf\x82");
  EXPECT_EQ(Utf8ToCp437Shown("\xe4\xb8\xad.ttf"), "?.ttf");
  EXPECT_EQ(Utf8ToCp437Shown("\xff\xc3"), "??");
  EXPECT_EQ(Utf8ToCp437Shown("\xed\xa0\x80"), "?");  // a surrogate is not a character
}

}  // namespace
