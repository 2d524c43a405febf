// The full-screen name editor.
#include "console/editor.h"

#include <string>

#include "console/banner.h"
#include "platform/console.h"
#include "platform/keys.h"
#include "state/values.h"

namespace {

// Written under a value to wipe the field; the blanks take the current attribute, so they also
// colour the full width of a highlighted field.
const std::string kBlankField(kFieldWidth, ' ');

// The highlighted row with its value, and the field just left, which the loop in EditNames
// repaints in normal colours when moved is set.
struct EditorState {
  int row = kFamilyRow;
  ShortString current;
  int previousRow = kFamilyRow;
  ShortString previousValue;
  bool moved = false;
};

std::string Line(char c, int n) { return std::string(static_cast<size_t>(n), c); }

std::string LabelRow(const char* label) {
  // Labels must be 16 characters long to line up with the 16-wide rule in DrawNameBox.
  return "\xB3" + std::string(label) + "\xB3" + Line(' ', 60) + "\xB3";
}

// before, the title and after must add up to 60, the width of the value column: 13 + 16 + 31 for
// the first box, 16 + 11 + 33 for the second. A row is then 1 + 16 + 1 + 60 + 1 = 79 cells, so the
// line end comes before column 80 can wrap.
void DrawNameBox(const char* title, int before, int after) {
  const std::string rule = Line('\xC4', 16);
  const std::string between = "\xC3" + rule + "\xC5" + Line('\xC4', 60) + "\xB4";
  WriteLine(Channel::Output,
            "\xDA" + rule + "\xC2" + Line('\xC4', before) + title + Line('\xC4', after) + "\xBF");
  WriteLine(Channel::Output, LabelRow(" Family name    "));
  WriteLine(Channel::Output, between);
  WriteLine(Channel::Output, LabelRow(" Style name     "));
  WriteLine(Channel::Output, between);
  WriteLine(Channel::Output, LabelRow(" Full font name "));
  WriteLine(Channel::Output, "\xC0" + rule + "\xC1" + Line('\xC4', 60) + "\xD9");
}

// Expects the cursor at the top left, as ClearScreen leaves it, and fills all 25 rows. The values
// of the first box fall on rows 4, 6 and 8, those of the second on 16, 18 and 20; adding or
// removing a line here shifts the rows that EditNames writes to.
void DrawLayout() {
  WriteLine(Channel::Output, std::string("*** ") + kProgramTitle + "  (" + kMakerNotice + ") ***");
  WriteLine(Channel::Output);
  DrawNameBox(" ORIGINAL NAMES ", 13, 31);
  WriteLine(Channel::Output);
  WriteLine(Channel::Output,
            "  Use the up and down arrow keys to move the highlight.  If you want to accept");
  WriteLine(Channel::Output,
            "  the suggested name in the highlighted field, press Enter.  Otherwise type a");
  WriteLine(Channel::Output,
            "  different name (the suggested name will be erased) and then press Enter.");
  WriteLine(Channel::Output);
  DrawNameBox(" NEW NAMES ", 16, 33);
  WriteLine(Channel::Output);
  WriteLine(Channel::Output,
            "  When all the names are as you want them, press F10 to create the modified");
  WriteLine(Channel::Output,
            "  font with these names substituted for the original names.  If you want to");
  // No line end on the last row: it would scroll the screen.
  WriteText(Channel::Output, "  exit without modifying the font, press F3.");
}

// A value wider than its field shows as much as fits; the value stays whole.
void WriteValue(int row, const ShortString& value) {
  GotoXY(kValueColumn, row);
  WriteText(Channel::Output, std::string_view(value).substr(0, kFieldWidth));
}

// Blanks first, or a shorter value would leave the tail of the longer one behind it.
void WriteField(int row, const ShortString& value) {
  GotoXY(kValueColumn, row);
  WriteText(Channel::Output, kBlankField);
  WriteValue(row, value);
}

const ShortString& FieldValue(int row) {
  if (row == kFamilyRow) return Shared.NewFamily;
  if (row == kStyleRow) return Shared.NewStyle;
  return Shared.NewFull;
}

// Steps by two because a rule separates the fields, and wraps at both ends. Any key other than
// kScanDown moves up.
void MoveHighlight(EditorState& s, int key) {
  s.previousRow = s.row;
  s.previousValue = s.current;
  if (key == kScanDown) {
    s.row = s.row >= kFullRow ? kFamilyRow : s.row + 2;
  } else {
    s.row = s.row <= kFamilyRow ? kFullRow : s.row - 2;
  }
  // Loads the stored name, so callers must store a changed value before moving.
  s.current = FieldValue(s.row);
  s.moved = true;
}

// Confirming the family or style derives the full name again, replacing one typed earlier;
// confirming the full name leaves the other two alone.
void ConfirmField(EditorState& s) {
  if (s.row == kFullRow) {
    Shared.NewFull = s.current;
  } else {
    (s.row == kFamilyRow ? Shared.NewFamily : Shared.NewStyle) = s.current;
    Shared.NewFull = DeriveFullName(Shared.NewFamily, Shared.NewStyle);
    // The full name is not the highlighted field here, so it is repainted in normal colours.
    SetTextAttr(Shared.NormalAttr);
    WriteField(kFullRow, Shared.NewFull);
    GotoXY(kValueColumn, s.row);
    SetTextAttr(Shared.HighlightAttr);
  }
  MoveHighlight(s, kScanDown);
}

}  // namespace

void EditNames(const ShortString& family, const ShortString& style, const ShortString& full) {
  // A batch run must not take the editor's end for success.
  if (!TerminalAvailable()) {
    WriteLine(Channel::ScreenOut, "The name editor needs a terminal.");
    ErrorExit("Give the new family name as an argument to rename the font without one.");
  }
  OpenKeyboard();
  EnterFullScreen();
  SetTextAttr(Shared.NormalAttr);
  ClearScreen();
  DrawLayout();
  WriteValue(4, family);
  WriteValue(6, style);
  WriteValue(8, full);
  // The suggestions start as the original names, so F10 without any edit keeps them.
  Shared.NewFamily = family;
  Shared.NewStyle = style;
  Shared.NewFull = full;
  WriteValue(kFamilyRow, Shared.NewFamily);
  WriteValue(kStyleRow, Shared.NewStyle);
  WriteValue(kFullRow, Shared.NewFull);

  EditorState s;
  s.current = Shared.NewFamily;
  s.previousValue = s.current;
  int lastKey = 0;
  while (lastKey != kScanF10 && lastKey != kScanF3) {
    if (s.moved) {
      SetTextAttr(Shared.NormalAttr);
      WriteField(s.previousRow, s.previousValue);
      s.moved = false;
    }
    SetTextAttr(Shared.HighlightAttr);
    WriteField(s.row, s.current);
    GotoXY(kValueColumn, s.row);

    int ch = 0;
    bool extended = false;
    if (!PeekKey(ch, extended)) {
      lastKey = kScanF3;  // no keyboard: leave without writing
      break;
    }
    // Only a printable character other than a space starts a new entry. PeekKey leaves it queued,
    // so ReadLine gets it as the first character of the line.
    if (!extended && ch >= '!' && ch <= '~') {
      GotoXY(kValueColumn, s.row);
      WriteText(Channel::Output, kBlankField);
      GotoXY(kValueColumn, s.row);
      s.current = ReadLine(kFieldWidth);
      GotoXY(kValueColumn, s.row);
      ConfirmField(s);
      continue;
    }
    // Takes the peeked key off the queue even when it is ignored; otherwise the next PeekKey would
    // return it again.
    const int key = ReadKey();
    if (key == 0) {
      // An extended key arrives as 0 and then its scan code, so both must be read.
      const int scan = ReadKey();
      if (scan == kScanF10 || scan == kScanF3) {
        lastKey = scan;
      } else if (scan == kScanDown || scan == kScanUp) {
        MoveHighlight(s, scan);
      }
    } else if (key == kKeyEnter) {
      ConfirmField(s);
    }
  }
  SetTextAttr(Shared.SavedAttr);
  ClearScreen();
  LeaveFullScreen();
  // F3 ends the run here with code 0; after F10 the caller continues with the names in Shared.
  if (lastKey == kScanF3) {
    CloseChannel(Channel::Output);
    EndProcess(0);
  }
}
