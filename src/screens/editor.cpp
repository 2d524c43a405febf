// The full-screen name editor.
#include "screens/editor.h"

#include <string>
#include <vector>

#include "screens/banner.h"
#include "screens/fullscreen.h"
#include "platform/console.h"
#include "platform/keys.h"
#include "state/values.h"

namespace {

// The empty rows a smaller terminal goes without, so the last instruction
// line (F3) stays in view: between the instructions and the new names at 24
// rows, and also between the new names and the last instructions at 23.
constexpr int kDroppedRow = 14;
constexpr int kDroppedAt23Row = 22;

const std::string kBlankField(kFieldWidth, ' ');

struct EditorState {
  ShortString found[3];  // the family, style and full names found in the font
  int row = kFamilyRow;  // layout row of the highlighted field
  ShortString current;   // the value shown in the highlighted field
  int previousRow = kFamilyRow;  // the field the highlight has just left,
  ShortString previousValue;     //   to be drawn again in NormalAttr
  bool moved = false;            // the highlight has moved since the last redraw
  bool typing = false;           // a line is being typed into the highlighted field
  std::string typed;             // what has been typed of it so far
};

bool RowDropped(int row) {
  return (row == kDroppedRow && ScreenRows() < kScreenRows) ||
         (row == kDroppedAt23Row && ScreenRows() < kScreenRows - 1);
}

// The terminal row that shows a row of the 25-row layout.
int ScreenRowOf(int row) {
  int shown = row;
  for (const int dropped : {kDroppedRow, kDroppedAt23Row}) {
    if (row > dropped && RowDropped(dropped)) --shown;
  }
  return shown;
}

void GotoField(int row) { GotoXY(kValueColumn, ScreenRowOf(row)); }

std::string Line(char c, int n) { return std::string(static_cast<size_t>(n), c); }

std::string LabelRow(const char* label) {
  return "\xB3" + std::string(label) + "\xB3" + Line(' ', 60) + "\xB3";
}

void AddNameBox(std::vector<std::string>& rows, const char* title, int before, int after) {
  const std::string rule = Line('\xC4', 16);
  const std::string between = "\xC3" + rule + "\xC5" + Line('\xC4', 60) + "\xB4";
  rows.push_back("\xDA" + rule + "\xC2" + Line('\xC4', before) + title + Line('\xC4', after) +
                 "\xBF");
  rows.push_back(LabelRow(" Family name    "));
  rows.push_back(between);
  rows.push_back(LabelRow(" Style name     "));
  rows.push_back(between);
  rows.push_back(LabelRow(" Full font name "));
  rows.push_back("\xC0" + rule + "\xC1" + Line('\xC4', 60) + "\xD9");
}

// Rows 1 to 25 of the layout.
std::vector<std::string> LayoutRows() {
  std::vector<std::string> rows = {
      std::string("*** ") + kProgramTitle + "  (" + kMakerNotice + ") ***", ""};
  AddNameBox(rows, " ORIGINAL NAMES ", 13, 31);
  rows.insert(rows.end(),
              {"", "  Use the up and down arrow keys to move the highlight.  If you want to accept",
               "  the suggested name in the highlighted field, press Enter.  Otherwise type a",
               "  different name (the suggested name will be erased) and then press Enter.", ""});
  AddNameBox(rows, " NEW NAMES ", 16, 33);
  rows.insert(rows.end(),
              {"", "  When all the names are as you want them, press F10 to create the modified",
               "  font with these names substituted for the original names.  If you want to",
               "  exit without modifying the font, press F3."});
  return rows;
}

void DrawLayout() {
  const std::vector<std::string> rows = LayoutRows();
  for (size_t i = 0; i < rows.size(); ++i) {
    const int row = static_cast<int>(i) + 1;
    if (RowDropped(row)) continue;
    // No line end on the last row: it would scroll the screen.
    if (i + 1 < rows.size()) {
      WriteLine(Channel::Output, rows[i]);
    } else {
      WriteText(Channel::Output, rows[i]);
    }
  }
}

// A value wider than its field shows what fits and a mark in the field's
// last column; the value stays whole. Names come from outside: a control in
// them shows as its picture.
void WriteValue(int row, const ShortString& value) {
  GotoField(row);
  if (value.size() <= kFieldWidth) {
    WriteOutsideText(Channel::Output, value);
  } else {
    WriteOutsideText(Channel::Output, std::string_view(value).substr(0, kFieldWidth - 1));
    WriteText(Channel::Output, std::string(1, static_cast<char>(kMoreRightMark)));
  }
}

void WriteField(int row, const ShortString& value) {
  GotoField(row);
  WriteText(Channel::Output, kBlankField);
  WriteValue(row, value);
}

const ShortString& FieldValue(int row) {
  if (row == kFamilyRow) return Shared.NewFamily;
  if (row == kStyleRow) return Shared.NewStyle;
  return Shared.NewFull;
}

// The whole screen from the state: the layout, the names, the fields, and a
// line being typed with the cursor after it.
void DrawEditor(const EditorState& s) {
  SetTextAttr(Shared.NormalAttr);
  ClearScreen();
  DrawLayout();
  WriteValue(4, s.found[0]);
  WriteValue(6, s.found[1]);
  WriteValue(8, s.found[2]);
  for (int row = kFamilyRow; row <= kFullRow; row += 2) {
    if (row != s.row) WriteValue(row, FieldValue(row));
  }
  SetTextAttr(Shared.HighlightAttr);
  if (s.typing) {
    GotoField(s.row);
    WriteText(Channel::Output, kBlankField);
    GotoField(s.row);
    WriteOutsideText(Channel::Output, LineInView(s.typed, kFieldWidth));
  } else {
    WriteField(s.row, s.current);
    GotoField(s.row);
  }
}

// The shell's screen back, in the colours found at start.
void GiveScreenBack() {
  SetTextAttr(Shared.SavedAttr);
  ClearScreen();
  LeaveFullScreen();
  DiscardTypeAhead();  // nothing typed here reaches the shell
}

[[noreturn]] void LeaveWithoutWriting() {
  GiveScreenBack();
  CloseChannel(Channel::Output);
  EndProcess(0);
}

// The screen drawn again (a resized window, Ctrl-L, the terminal back after a
// stop), or the notice while the window is too small.
void Redraw(const EditorState& s) {
  if (!WaitForRoom(LeaveKeyOf(EditorKeys(), EditorAction::Leave, "leave without writing"))) {
    LeaveWithoutWriting();
  }
  DrawEditor(s);
}

void HighlightField(EditorState& s, int row) {
  s.previousRow = s.row;
  s.previousValue = s.current;
  s.row = row;
  s.current = FieldValue(s.row);
  s.moved = true;
}

void MoveHighlight(EditorState& s, EditorAction move) {
  if (move == EditorAction::MoveDown) {
    HighlightField(s, s.row >= kFullRow ? kFamilyRow : s.row + 2);
  } else {
    HighlightField(s, s.row <= kFamilyRow ? kFullRow : s.row - 2);
  }
}

// The first field whose name is empty or blank, or 0: such a name is never
// written (of length 0 it would be no record, and glyphtag could not read
// the font again).
int EmptyFieldRow() {
  for (int row = kFamilyRow; row <= kFullRow; row += 2) {
    if (IsEmptyName(FieldValue(row))) return row;
  }
  return 0;
}

NameOrigin& FieldOrigin(int row) {
  if (row == kFamilyRow) return Shared.NewFamilyOrigin;
  if (row == kStyleRow) return Shared.NewStyleOrigin;
  return Shared.NewFullOrigin;
}

// A typed value is the user's own text even where it matches what is shown;
// Enter alone leaves the field's origin as it was.
void ConfirmField(EditorState& s, bool typed) {
  if (typed) FieldOrigin(s.row) = NameOrigin::Typed;
  if (s.row == kFullRow) {
    Shared.NewFull = s.current;
  } else {
    (s.row == kFamilyRow ? Shared.NewFamily : Shared.NewStyle) = s.current;
    Shared.NewFull = DeriveFullName(Shared.NewFamily, Shared.NewStyle);
    Shared.NewFullOrigin = NameOrigin::Derived;
    SetTextAttr(Shared.NormalAttr);
    WriteField(kFullRow, Shared.NewFull);
    GotoField(s.row);
    SetTextAttr(Shared.HighlightAttr);
  }
  MoveHighlight(s, EditorAction::MoveDown);
}

// A typed name without the blanks before and after it, as the command line's
// words have none: "  Spaced Out  " and " Bold " make "Spaced Out Bold".
ShortString WithoutOuterBlanks(const std::string& typed) {
  const size_t first = typed.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return typed.substr(first, typed.find_last_not_of(' ') + 1 - first);
}

// A line typed into the highlighted field; the first key is still queued.
void TypeIntoField(EditorState& s) {
  s.typing = true;
  s.typed.clear();
  GotoField(s.row);
  WriteText(Channel::Output, kBlankField);
  GotoField(s.row);
  for (;;) {
    const LineEnd end = ReadLine(s.typed, LineField{kValueColumn, ScreenRowOf(s.row), kFieldWidth});
    if (end == LineEnd::Entered) break;
    if (end == LineEnd::Leave) LeaveWithoutWriting();
    Redraw(s);
  }
  s.typing = false;
  s.current = WithoutOuterBlanks(s.typed);
  GotoField(s.row);
  ConfirmField(s, true);
}

}  // namespace

const std::vector<KeyRow<EditorAction>>& EditorKeys() {
  static const std::vector<KeyRow<EditorAction>> keys = WithRedrawKeys<EditorAction>(
      {
          // A space, an accented letter or Esc starts no name.
          {false, '!', '~', EditorAction::Type, "a character"},
          {false, kKeyEnter, kKeyEnter, EditorAction::Confirm, "Enter"},
          {true, kScanUp, kScanUp, EditorAction::MoveUp, "Up"},
          {true, kScanDown, kScanDown, EditorAction::MoveDown, "Down"},
          {true, kScanF10, kScanF10, EditorAction::Write, "F10"},
          {true, kScanF3, kScanF3, EditorAction::Leave, "F3"},
      },
      EditorAction::Redraw);
  return keys;
}

void EditNames(const ShortString& family, const ShortString& style, const ShortString& full) {
  // A batch run must not take the editor's end for success.
  const TerminalCheck check = TerminalAvailable();
  if (check.answer != TerminalAnswer::Ready) {
    if (check.answer == TerminalAnswer::OtherCharset) {
      WriteCharsetRefusal("The name editor draws", check.name);
    } else if (check.answer == TerminalAnswer::CannotDraw) {
      // Message: The name editor can't draw on this terminal (TERM=dumb).
      WriteText(Channel::ScreenOut, "The name editor can't draw on this terminal (");
      WriteOutsideText(Channel::ScreenOut,
                       check.name.empty() ? "TERM is not set" : "TERM=" + check.name);
      WriteLine(Channel::ScreenOut, ").");
    } else {
      // Message: The name editor needs a terminal.
      WriteLine(Channel::ScreenOut, "The name editor needs a terminal.");
    }
    // Message: Give the new family name as an argument to rename the font without one.
    ErrorExit("Give the new family name as an argument to rename the font without one.");
  }
  OpenKeyboard();
  EnterFullScreen();
  Shared.NewFamily = family;
  Shared.NewStyle = style;
  Shared.NewFull = full;
  Shared.NewFamilyOrigin = Shared.NewStyleOrigin = Shared.NewFullOrigin = NameOrigin::Found;
  EditorState s;
  s.found[0] = family;
  s.found[1] = style;
  s.found[2] = full;
  s.current = Shared.NewFamily;
  s.previousValue = s.current;
  Redraw(s);

  for (;;) {
    if (s.moved) {
      SetTextAttr(Shared.NormalAttr);
      WriteField(s.previousRow, s.previousValue);
      s.moved = false;
    }
    SetTextAttr(Shared.HighlightAttr);
    WriteField(s.row, s.current);
    GotoField(s.row);

    const KeyRow<EditorAction>* row = nullptr;
    if (!PeekKeyRow(EditorKeys(), row)) LeaveWithoutWriting();  // no keyboard: as F3
    if (row != nullptr && row->action == EditorAction::Type) {
      TypeIntoField(s);  // the line input reads the key that started it
      continue;
    }
    TakeKey();
    if (row == nullptr) continue;
    switch (row->action) {
      case EditorAction::Write: {
        const int empty = EmptyFieldRow();
        if (empty == 0) {
          GiveScreenBack();
          return;
        }
        RingBell();
        HighlightField(s, empty);
        break;
      }
      case EditorAction::Leave: LeaveWithoutWriting();
      case EditorAction::MoveDown:
      case EditorAction::MoveUp: MoveHighlight(s, row->action); break;
      case EditorAction::Confirm: ConfirmField(s, false); break;
      case EditorAction::Redraw: Redraw(s); break;
      case EditorAction::Type: break;
    }
  }
}
