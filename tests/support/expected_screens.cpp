// The four help pages and the editor's layout.
#include "expected_screens.h"

namespace {

// Builds, as UTF-8 strings with one element per screen row, the text a test can hold against the
// help pages and the name editor of GLYPHTAG. The help functions return fixed rows and a footer
// chosen by page number, while the editor rows are assembled around two sets of names passed in by
// the caller. Both name boxes go through one helper, which pads by characters so that the borders
// line up. The functions keep no state between calls, so they can be called in any order.
const std::string kNotice = "Copyright (C) 2026 by the glyphtag project's developers";

std::string Spaces(size_t n) { return std::string(n, ' '); }

// Characters, not bytes: a name may hold the pictures of control characters.
size_t CharacterCount(const std::string& utf8) {
  size_t n = 0;
  for (char c : utf8) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
  return n;
}

// Makes a row of 79 columns: three borders, a 16-column label and 60 columns for the value, two of
// which are the spaces beside it. The label isn't padded here, so callers must pass exactly 16
// characters.
std::string NameRow(const char* label, const std::string& value) {
  const size_t shown = CharacterCount(value);
  // "Zefirin" has 7 characters and gets 51 spaces. The comparison also protects the unsigned
  // subtraction, which would wrap to a huge count above 58. A longer value is kept whole and
  // pushes the right border outward.
  const std::string field = shown < 58 ? value + Spaces(58 - shown) : value;
  return "│" + std::string(label) + "│ " + field + " │";
}

// Appends seven rows: the caller's top border, three name rows with a divider between them, and
// the bottom border. Only the top differs between boxes, since it carries the title, and it must
// span the same 16 and 60 columns as the rules built here.
void AddNameBox(std::vector<std::string>& rows, const std::string& top, const ExpectedNames& n) {
  const std::string rule = Repeat("─", 16);
  const std::string between = "├" + rule + "┼" + Repeat("─", 60) + "┤";
  for (const std::string& row :
       {top, NameRow(" Family name    ", n.family), between, NameRow(" Style name     ", n.style),
        between, NameRow(" Full font name ", n.full),
        "└" + rule + "┴" + Repeat("─", 60) + "┘"}) {
    rows.push_back(row);
  }
}

}  // namespace

std::string TrimmedRow(std::string row) {
  // For an empty or all-blank row the search returns npos, and adding 1 wraps it to 0, so the
  // whole row is erased. Tabs and other whitespace are kept.
  row.erase(row.find_last_not_of(' ') + 1);
  return row;
}

// Takes a string rather than a char because the box-drawing characters need several bytes each in
// UTF-8. A count of 0 gives an empty string.
std::string Repeat(const std::string& s, size_t n) {
  std::string out;
  for (size_t i = 0; i < n; ++i) out += s;
  return out;
}

// Rows come back without padding, and the pages differ in height: 22, 23, 21 and 12 rows for pages
// 1 to 4.
std::vector<std::string> ExpectedHelpRows(int page) {
  // With a corner at each end this makes 79 columns. The contents of the title box must therefore
  // fill 77, as in 32 + 12 + 33 for the program name.
  const std::string doubleRule = Repeat("═", 77);
  const std::string singleRule = Repeat("─", 78);
  switch (page) {
    case 1:
      return {
          "╔" + doubleRule + "╗",
          "║" + Spaces(32) + "GLYPHTAG 2.0" + Spaces(33) + "║",
          "║" + Spaces(11) + kNotice + Spaces(11) + "║",  // 55 of 77 columns
          "╚" + doubleRule + "╝",
          "",
          "   This program allows you to change the names specified as font family name,",
          "font style name, and full font name in a TrueType font.  (Only the names for",
          "the US English version on the Microsoft platform are altered.)  You can specify",
          "that the font with the modified names is to be written into a new file or back",
          "into the original file.",
          "",
          "   Two arguments are required.  The first is the name of the file containing",
          "the TrueType font to be modified.  The second argument is the name of the file",
          "into which the modified font is to be written.  This may be the same file",
          "specified by the first argument, in which case the original font will be",
          "replaced by the modified font, or a different file, in which case the original",
          "font will continue to exist in the file specified by the first argument.",
          "Unless you have a backup of the original file, it's advisable to write the",
          "modified font into a different file.",
          "",
          "   Specifying '*' as the second argument is equivalent to specifying the same",
          "file name specified as the first argument.",
      };
    case 2:
      return {
          "   A third argument is optional.  If present, it specifies the new font family",
          "name, e.g. 'Quillmark', 'Brackenfold Serif'.  (Single quotation marks around",
          "the name aren't required.)  When the new font family name is specified by an",
          "argument, GLYPHTAG doesn't prompt you for the other names; it generates them",
          "itself.  The  original font style name is retained.  The new full font name is",
          "set to the new font family name followed by a space and the original font style",
          "name unless the original font style name is 'Regular' or 'Normal', in which",
          "case the new full font name is identical with the new font family name.",
          "",
          "   If, for instance, the font style name of the font in CASABLCI.TTF is",
          "'Italic', the command",
          "",
          Spaces(19) + "glyphtag casablci.ttf zefirin.ttf Zefirin",
          "",
          "will set the font family name of the modified font to 'Zefirin', the font style",
          "name to 'Italic', and the full font name to 'Zefirin Italic'.  But if the font",
          "style name of the font in ARABIAN.TTF is 'Regular', the command",
          "",
          Spaces(15) + "glyphtag arabian.ttf dunelant.ttf Dune Lantern",
          "",
          "will produce a modified font with font family name 'Dune Lantern', font",
          "style name 'Regular', and full font name 'Dune Lantern', not 'Dune",
          "Lantern Regular'.",
      };
    case 3:
      return {
          "",
          "   If there is no third argument, GLYPHTAG will show you all three names as",
          "they are specified in the font and prompt you to enter new names.",
          "",
          "   When the file specified as the second argument already exists, GLYPHTAG",
          "asks you to verify that it is okay to reuse the file.  You can force GLYPHTAG",
          "to reuse the file without asking permission by placing the option '/r' after",
          "the arguments.  Either of these commands, for example, would cause GLYPHTAG to",
          "ask permission to write the modified file back into the file containing the",
          "original font in addition to prompting you for the new names:",
          "",
          Spaces(22) + "glyphtag paradisn.ttf paradisn.ttf",
          "",
          Spaces(22) + "glyphtag paradisn.ttf '*'",
          "",
          "If you wanted (in a batch file, say) to suppress all prompts, you could supply",
          "the new font family name as a third argument to suppress the prompts for the",
          "new font names and use the option '/r' to suppress the prompt for permission",
          "to overwrite the file containing the original font:",
          "",
          Spaces(20) + "glyphtag paradisn.ttf '*' Park Avenue /r",
      };
    // Page 4, and also any number outside 1 to 3.
    default:
      return {
          singleRule,
          "",
          "   If you simply want to know the names specified in a TrueType font without",
          "changing them, invoke GLYPHTAG with the name of the font file as the only",
          "argument.  For example:",
          "",
          Spaces(21) + "glyphtag \\windows\\system\\arialbd.ttf",
          "",
          singleRule,
          "",
          "   See GLYPHTAG.DOC for information on how to change the colors used by",
          "GLYPHTAG on the screen on which it prompts you for the new names.",
      };
  }
}

// Each variant is 78 columns wide, and a key hint keeps its column from page to page. Page 1
// leaves out the "previous" hint, so its gap is 15 + 19 + 11 = 45. Page 4 leaves out "next", so it
// starts with 15 + 15 = 30 spaces. Other numbers get the middle-page footer, unlike the rows
// above, so callers should stay within 1 to 4.
std::string ExpectedHelpFooter(int page) {
  const std::string next = "PgDn: next page", previous = "PgUp: previous page",
                    leave = "Esc: return to DOS";
  if (page == 1) return next + Spaces(45) + leave;
  if (page == 4) return Spaces(30) + previous + Spaces(11) + leave;
  return next + Spaces(15) + previous + Spaces(11) + leave;
}

// Returns 25 rows. The names in found fill the upper box, rows 2 to 8 counting from 0, and those
// in fields fill the lower one, rows 14 to 20. Adding or removing a row shifts everything below
// it.
std::vector<std::string> ExpectedEditorRows(const ExpectedNames& found,
                                            const ExpectedNames& fields) {
  const std::string rule = Repeat("─", 16);
  std::vector<std::string> rows = {"*** GLYPHTAG 2.0  (" + kNotice + ") ***", ""};
  // The title and its rules must total the 60 columns of the value side: 13 + 16 + 31 here, and 16
  // + 11 + 33 for the lower box. A changed title needs its rules adjusted to match.
  AddNameBox(rows, "┌" + rule + "┬" + Repeat("─", 13) + " ORIGINAL NAMES " + Repeat("─", 31) + "┐",
             found);
  rows.push_back("");
  rows.push_back("  Use the up and down arrow keys to move the highlight.  If you want to accept");
  rows.push_back("  the suggested name in the highlighted field, press Enter.  Otherwise type a");
  rows.push_back("  different name (the suggested name will be erased) and then press Enter.");
  rows.push_back("");
  AddNameBox(rows, "┌" + rule + "┬" + rule + " NEW NAMES " + Repeat("─", 33) + "┐", fields);
  rows.push_back("");
  rows.push_back("  When all the names are as you want them, press F10 to create the modified");
  rows.push_back("  font with these names substituted for the original names.  If you want to");
  rows.push_back("  exit without modifying the font, press F3.");
  // Iterating by reference makes the trim apply to the stored rows. Padding inside the name rows
  // survives because each of them ends in a border character.
  for (std::string& r : rows) r = TrimmedRow(r);
  return rows;
}
