// A terminal emulator (libvterm) fed with the program's output, so that tests
// read the screen as a user sees it: characters, colours and the cursor.
#pragma once

#include <string>
#include <string_view>

struct VTerm;
struct VTermScreen;

// Colour of a cell: a PC colour number 0-15, or one of these.
constexpr int kDefaultColour = -1;  // the terminal's own colour (no SGR colour set)
constexpr int kOtherColour = -2;    // 256-colour or RGB: nothing the program should send

struct CellPos {
  int row;  // 1-based
  int col;  // 1-based
};

class Screen {
 public:
  // Without an alternate screen (GNU screen as it comes), switching to it and
  // back does nothing, not even to the cursor.
  explicit Screen(int rows = 25, int columns = 80, bool alternateScreen = true);
  ~Screen();
  Screen(const Screen&) = delete;
  Screen& operator=(const Screen&) = delete;

  void Feed(std::string_view bytes);

  int Rows() const { return rows_; }
  int Columns() const { return columns_; }
  // The text of a row (1-based) as UTF-8, without trailing blanks.
  std::string Row(int row) const;
  // The character of one cell as UTF-8; a space for an empty cell.
  std::string Cell(int row, int col) const;
  int Fg(int row, int col) const;
  int Bg(int row, int col) const;
  bool Reverse(int row, int col) const;  // drawn in reverse video (SGR 7)
  // The program draws on the alternate screen now (as full-screen programs do).
  bool AltScreen() const { return altScreen_; }
  bool HasAltScreen() const { return alternateScreen_; }
  // The window made another size, as a user drags it.
  void Resize(int rows, int columns);
  bool CursorVisible() const { return cursorVisible_; }
  CellPos CursorPos() const;
  // Rows pushed off the top by scrolling, since the start.
  int RowsScrolledOff() const { return scrolledOff_; }
  // What the terminal answered (to status queries and the like), taken once.
  std::string TakeReplies();
  // Every row, numbered, for failure messages.
  std::string Dump() const;

 private:
  friend struct ScreenCallbacks;
  int rows_, columns_;
  bool alternateScreen_;
  std::string held_;  // the start of a switch to or from the alternate screen
  VTerm* vt_;
  VTermScreen* screen_;
  bool cursorVisible_ = true;
  bool altScreen_ = false;
  int scrolledOff_ = 0;
  std::string replies_;
};
