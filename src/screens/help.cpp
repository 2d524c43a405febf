// Help pages and their pager.
#include "screens/help.h"

#include <cstddef>
#include <string>
#include <vector>

#include "screens/banner.h"
#include "screens/fullscreen.h"
#include "platform/console.h"
#include "platform/keys.h"
#include "state/values.h"

namespace {

const std::string kRule(78, '\xC4');

// The examples of page 2: invented family names and output files.
constexpr char kExampleA[] = "Quillmark";
constexpr char kExampleB[] = "Brackenfold Serif";
constexpr char kItalicName[] = "Zefirin";
constexpr char kItalicFile[] = "zefirin.ttf";
constexpr char kRegularFirst[] = "Dune";
constexpr char kRegularSecond[] = "Lantern";
constexpr char kRegularFile[] = "dunelant.ttf";

std::vector<std::string> PageOne() {
  std::vector<std::string> rows = BannerLines();
  const std::vector<std::string> text = {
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
  rows.insert(rows.end(), text.begin(), text.end());
  return rows;
}

std::vector<std::string> PageTwo() {
  const std::string two = std::string(kRegularFirst) + " " + kRegularSecond;
  return {
      "   A third argument is optional.  If present, it specifies the new font family",
      std::string("name, e.g. '") + kExampleA + "', '" + kExampleB +
          "'.  (Single quotation marks around",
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
      std::string(19, ' ') + "glyphtag casablci.ttf " + kItalicFile + " " + kItalicName,
      "",
      std::string("will set the font family name of the modified font to '") + kItalicName +
          "', the font style",
      std::string("name to 'Italic', and the full font name to '") + kItalicName +
          " Italic'.  But if the font",
      "style name of the font in ARABIAN.TTF is 'Regular', the command",
      "",
      std::string(15, ' ') + "glyphtag arabian.ttf " + kRegularFile + " " + two,
      "",
      "will produce a modified font with font family name '" + two + "', font",
      "style name 'Regular', and full font name '" + two + "', not '" + kRegularFirst,
      std::string(kRegularSecond) + " Regular'.",
  };
}

std::vector<std::string> PageThree() {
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
      std::string(22, ' ') + "glyphtag paradisn.ttf paradisn.ttf",
      "",
      std::string(22, ' ') + "glyphtag paradisn.ttf '*'",
      "",
      "If you wanted (in a batch file, say) to suppress all prompts, you could supply",
      "the new font family name as a third argument to suppress the prompts for the",
      "new font names and use the option '/r' to suppress the prompt for permission",
      "to overwrite the file containing the original font:",
      "",
      std::string(20, ' ') + "glyphtag paradisn.ttf '*' Park Avenue /r",
  };
}

std::vector<std::string> PageFour() {
  return {
      kRule,
      "",
      "   If you simply want to know the names specified in a TrueType font without",
      "changing them, invoke GLYPHTAG with the name of the font file as the only",
      "argument.  For example:",
      "",
      std::string(21, ' ') + "glyphtag \\windows\\system\\arialbd.ttf",
      "",
      kRule,
      "",
      "   See GLYPHTAG.DOC for information on how to change the colors used by",
      "GLYPHTAG on the screen on which it prompts you for the new names.",
  };
}

// The bottom row: row 25, or the last row of a smaller terminal.
int FooterRow() { return ScreenRows() < kScreenRows ? ScreenRows() : kScreenRows; }

// Written plainly, the footer ends its line, so that the next page, or the
// shell's prompt, starts a fresh one; on a screen it would scroll. A page
// that would run into the footer (page 2 at 23 rows) goes without its first
// empty lines, so every line of text stays.
void DrawPage(int page, bool plain) {
  std::vector<std::string> rows = HelpPageRows(page);
  const size_t room = static_cast<size_t>(FooterRow() - 1);
  for (size_t i = 0; rows.size() > room && i < rows.size();) {
    if (rows[i].empty()) {
      rows.erase(rows.begin() + static_cast<std::ptrdiff_t>(i));
    } else {
      ++i;
    }
  }
  for (const std::string& row : rows) WriteLine(Channel::ScreenOut, row);
  GotoXY(1, FooterRow());
  SetTextAttr(Shared.HighlightAttr);
  WriteText(Channel::ScreenOut, HelpFooter(page));
  SetTextAttr(Shared.NormalAttr);
  if (plain) WriteLine(Channel::ScreenOut);
  FlushChannel(Channel::ScreenOut);
}

// The next key's action; a key the table doesn't hold is passed over.
PagerAction ReadPagerAction() {
  for (;;) {
    const KeyRow<PagerAction>* row = nullptr;
    // Without a keyboard there is nobody to page for: leave as with Esc.
    if (!PeekKeyRow(PagerKeys(), row)) return PagerAction::Leave;
    TakeKey();
    if (row != nullptr) return row->action;
  }
}

}  // namespace

const std::vector<KeyRow<PagerAction>>& PagerKeys() {
  static const std::vector<KeyRow<PagerAction>> keys = WithRedrawKeys<PagerAction>(
      {
          {true, kScanPgDn, kScanPgDn, PagerAction::NextPage, "PgDn"},
          {true, kScanPgUp, kScanPgUp, PagerAction::PreviousPage, "PgUp"},
          {false, kKeyEsc, kKeyEsc, PagerAction::Leave, "Esc"},
      },
      PagerAction::Redraw);
  return keys;
}

std::vector<std::string> HelpPageRows(int page) {
  switch (page) {
    case 1: return PageOne();
    case 2: return PageTwo();
    case 3: return PageThree();
    default: return PageFour();
  }
}

std::string HelpFooter(int page) {
  const std::string next = "PgDn: next page";
  const std::string previous = "PgUp: previous page";
  const std::string leave = "Esc: return to DOS";
  if (page == 1) return next + std::string(45, ' ') + leave;
  if (page == kHelpPages) return std::string(30, ' ') + previous + std::string(11, ' ') + leave;
  return next + std::string(15, ' ') + previous + std::string(11, ' ') + leave;
}

void ShowHelp() {
  // Plain text is UTF-8 whatever the locale says; a screen drawn in UTF-8 on
  // a terminal of another character set would be garbage.
  const TerminalCheck check = TerminalAvailable();
  if (check.answer == TerminalAnswer::OtherCharset) {
    WriteCharsetRefusal("The help pages draw", check.name);
    // Message: glyphtag --help prints a usage text.
    ErrorExit("glyphtag --help prints a usage text.");
  }
  const bool plain = check.answer != TerminalAnswer::Ready;  // no screen is drawn
  OpenKeyboard();
  EnterFullScreen();
  int page = 1;
  bool redraw = true;
  for (;;) {
    if (redraw) {
      if (!WaitForRoom(LeaveKeyOf(PagerKeys(), PagerAction::Leave, "leave"))) break;
      ClearScreen();
      DrawPage(page, plain);
      redraw = false;
    }
    const PagerAction action = ReadPagerAction();
    if (action == PagerAction::Leave) break;
    if (action == PagerAction::Redraw) {
      redraw = true;
    } else if (action == PagerAction::NextPage && page < kHelpPages) {
      ++page;
      redraw = true;
    } else if (action == PagerAction::PreviousPage && page > 1) {
      --page;
      redraw = true;
    }
  }
  DiscardTypeAhead();  // nothing typed here reaches the shell
  CloseChannel(Channel::ScreenOut);
  ClearScreen();
  LeaveFullScreen();
  EndProcess(1);
}
