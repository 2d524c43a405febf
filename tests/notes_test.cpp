// The lines after the write on what other systems make of the new names:
// Windows' 31 characters of a family name, the style bits.
#include <string>
#include <vector>

#include "font_fixture.h"

namespace {

using fontgen::MsName;
using fontgen::Style;

// A font of these style bits, of the family in the style `styleName`; with
// `shortOs2` its OS/2 table ends before fsSelection, so head's macStyle
// holds the bits.
std::string Font(Style bits, const std::string& styleName, bool shortOs2 = false,
                 const std::string& family = "Orchard") {
  // The style bits and the style name are set separately, so a font can be named in one style
  // while its bits say another.
  fontgen::BasicFontOptions options;
  options.style = bits;
  std::vector<fontgen::SfntTable> tables = fontgen::BasicFontTables(options);
  for (fontgen::SfntTable& t : tables) {
    // fsSelection takes bytes 62 and 63 of OS/2, so a table of 62 bytes ends just before it.
    if (shortOs2 && t.tag == "OS/2") t.data.resize(62);
  }
  tables.push_back({"name", fontgen::NameTable({MsName(1, family), MsName(2, styleName),
                                                MsName(4, family + " " + styleName)})});
  return fontgen::AssembleSfnt(tables);
}

class OtherSystems : public FontRun {};

// The checks cover the wording, the order of the lines and the cases that must stay silent. A
// silent case has an empty list, so any extra line fails it.
TEST_F(OtherSystems, TheWindowsLimitAndTheStyleBitsGetALine) {
  const std::string windows = "Windows shows at most 31 characters of a family name; this one has ";
  const std::string bits = "Applications that read the style bits still take this font as ";
  const std::string name31 = "Abcdefghij Klmnopqrst Uvwxyzabcd";  // 32: one past
  struct Case {
    const char* name;
    std::string font;
    std::vector<std::string> words;  // after in.ttf out.ttf; none: the editor
    KeyScript keys;
    std::vector<std::string> lines;
  };
  // In words, the family is joined with blanks and these count too: 10 + 1 + 10 + 1 + 10 + 1 + 1 =
  // 34. For the bits, Oblique stands for Italic and Normal for Regular, in any case, so "Oblique"
  // on an italic font gives no line. A name such as Heavy has no bits to compare with. In the
  // editor, Down or Enter leads from the family to the style.
  const std::vector<Case> cases = {
      {"31 characters", Font(Style::Regular, "Regular"), {name31.substr(0, 31)}, {}, {}},
      {"32 characters", Font(Style::Regular, "Regular"), {name31}, {}, {windows + "32."}},
      {"in words, as the family joins them", Font(Style::Regular, "Regular"),
       {"Abcdefghij", "Klmnopqrst", "Uvwxyzabcd", "E"}, {}, {windows + "34."}},
      {"typed in the editor", Font(Style::Regular, "Regular"), {},
       JoinKeys({TypedKeys(name31 + "\r"), kF10}), {windows + "32."}},
      {"a long family kept as found is no news", Font(Style::Regular, "Regular", false, name31), {},
       kF10, {}},
      // The style bits: only a style typed in the editor, and only one of
      // the standard styles.
      {"Bold typed on a regular font", Font(Style::Regular, "Regular"), {},
       JoinKeys({kDown, TypedKeys("Bold\r"), kF10}), {bits + "Regular."}},
      {"in any case", Font(Style::Regular, "Regular"), {},
       JoinKeys({kDown, TypedKeys("bOLD oBLIQUE\r"), kF10}), {bits + "Regular."}},
      {"Regular typed on a bold italic font", Font(Style::BoldItalic, "Bold Italic"), {},
       JoinKeys({kDown, TypedKeys("Regular\r"), kF10}), {bits + "Bold Italic."}},
      {"Italic typed on a bold font", Font(Style::Bold, "Bold"), {},
       JoinKeys({kDown, TypedKeys("Italic\r"), kF10}), {bits + "Bold."}},
      {"Bold Italic typed on a bold font", Font(Style::Bold, "Bold"), {},
       JoinKeys({kDown, TypedKeys("Bold Italic\r"), kF10}), {bits + "Bold."}},
      {"the style the bits say", Font(Style::Bold, "Bold"), {},
       JoinKeys({kDown, TypedKeys("Bold\r"), kF10}), {}},
      {"Oblique for italic", Font(Style::Italic, "Italic"), {},
       JoinKeys({kDown, TypedKeys("Oblique\r"), kF10}), {}},
      {"Normal for regular", Font(Style::Regular, "Regular"), {},
       JoinKeys({kDown, TypedKeys("normal\r"), kF10}), {}},
      {"another style name", Font(Style::Regular, "Regular"), {},
       JoinKeys({kDown, TypedKeys("Heavy\r"), kF10}), {}},
      {"head's bits where OS/2 is too short", Font(Style::Bold, "Bold", true), {},
       JoinKeys({kDown, TypedKeys("Regular\r"), kF10}), {bits + "Bold."}},
      {"both lines, the Windows one first", Font(Style::Regular, "Regular"), {},
       JoinKeys({TypedKeys(name31 + "\r"), TypedKeys("Bold\r"), kF10}),
       {windows + "32.", bits + "Regular."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Write("in.ttf", c.font);
    std::vector<std::string> args = {"in.ttf", "out.ttf"};
    args.insert(args.end(), c.words.begin(), c.words.end());
    args.push_back("/r");
    // An editor run goes without /r, so its arguments are just the two file names.
    if (c.words.empty()) args.pop_back();
    // The file from the case before has to go: without /r its presence would bring up the reuse
    // question, which would take the first key meant for the editor.
    std::remove("out.ttf");
    ASSERT_EQ(Run(args, c.keys), 0);
    // The notes start lower on the screen after an editor run, below what the editor leaves there,
    // so the row to read from depends on the kind of run.
    EXPECT_EQ(Messages(c.words.empty() ? kRowAfterEditor : kRowBelowBanner), c.lines);
  }
}

}  // namespace
