// The screen the tests look at, kept by libvterm.
#include "vterm_screen.h"

#include <vterm.h>

#include <cstdio>
#include <cstring>
#include <stdexcept>

// Keeps a terminal screen in memory by passing program output to libvterm and reading the cells
// back. Feed drives the emulator, which calls back into these functions as it works; they reach
// the Screen through the user pointer and record cursor visibility, the alternate screen, scrolled
// rows and replies. Text, colours and cursor position are instead asked of libvterm at each query.
// Callers count rows and columns from 1 and libvterm from 0, so the queries convert.
struct ScreenCallbacks {
  static int SetTermProp(VTermProp prop, VTermValue* value, void* user) {
    if (prop == VTERM_PROP_CURSORVISIBLE) {
      static_cast<Screen*>(user)->cursorVisible_ = value->boolean != 0;
    } else if (prop == VTERM_PROP_ALTSCREEN) {
      static_cast<Screen*>(user)->altScreen_ = value->boolean != 0;
    }
    return 1;
  }
  static int PushLine(int, const VTermScreenCell*, void* user) {
    ++static_cast<Screen*>(user)->scrolledOff_;
    return 1;
  }
  static void Reply(const char* bytes, size_t size, void* user) {
    static_cast<Screen*>(user)->replies_.append(bytes, size);
  }
};

namespace {

// The entries are matched by position, and libvterm keeps the pointer to this table, so it must
// outlive every Screen.
const VTermScreenCallbacks kCallbacks = {
    nullptr,                       // damage
    nullptr,                       // moverect
    nullptr,                       // movecursor
    ScreenCallbacks::SetTermProp,  // settermprop
    nullptr,                       // bell
    nullptr,                       // resize
    ScreenCallbacks::PushLine,     // sb_pushline
    nullptr,                       // sb_popline
};

void AppendUtf8(std::string& out, uint32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    // U+2500, for example, becomes the bytes E2 94 80: the top 4 bits, then two groups of 6.
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// ANSI numbers red as 1 and blue as 4, the PC the other way round.
int PcColour(const VTermColor& c, bool isDefault) {
  // This test comes first because a default colour still carries a colour value, which would
  // otherwise be reported as if the program had set it.
  if (isDefault) return kDefaultColour;
  if (!VTERM_COLOR_IS_INDEXED(&c) || c.indexed.idx > 15) return kOtherColour;
  const int ansi = c.indexed.idx;
  // Bits 0 and 2 change places while green (2) and bright (8) stay: ANSI 1 becomes 4, and 12
  // becomes 9.
  return (ansi & 8) | ((ansi & 1) << 2) | (ansi & 2) | ((ansi & 4) >> 2);
}

}  // namespace

Screen::Screen(int rows, int columns, bool alternateScreen)
    : rows_(rows), columns_(columns), alternateScreen_(alternateScreen),
      vt_(vterm_new(rows, columns)) {
  if (vt_ == nullptr) throw std::runtime_error("vterm_new failed");
  vterm_set_utf8(vt_, 1);
  // libvterm holds on to this pointer, so the object has to stay at one address for its whole
  // life.
  vterm_output_set_callback(vt_, ScreenCallbacks::Reply, this);
  screen_ = vterm_obtain_screen(vt_);
  // The callbacks go in before the reset, so that properties announced during it reach the fields.
  vterm_screen_set_callbacks(screen_, &kCallbacks, this);
  vterm_screen_enable_altscreen(screen_, 1);
  vterm_screen_reset(screen_, 1);
}

// This frees screen_ as well, which belongs to the terminal.
Screen::~Screen() { vterm_free(vt_); }

void Screen::Feed(std::string_view bytes) {
  if (!alternateScreen_) {
    // libvterm would still save and restore the cursor: the switches go.
    held_ += bytes;
    for (const char* mode : {"\x1b[?1049h", "\x1b[?1049l"}) {
      // After an erase the search resumes at the same position, where the following bytes have
      // moved, so two adjacent switches are both found.
      for (size_t at = held_.find(mode); at != std::string::npos; at = held_.find(mode, at)) {
        held_.erase(at, std::strlen(mode));
      }
    }
    // A switch may be cut between two reads: its start waits for the rest.
    const std::string_view start = "\x1b[?1049";
    // Only a tail that matches the beginning of a switch is held back. If the input ends in "ab"
    // and the five bytes ESC [ ? 1 0, keep is 2: "ab" goes to libvterm and the five bytes wait.
    // Any other tail makes keep the full size, so everything is passed on.
    size_t keep = held_.rfind('\x1b');
    if (keep == std::string::npos || held_.size() - keep > start.size() ||
        start.substr(0, held_.size() - keep) != std::string_view(held_).substr(keep)) {
      keep = held_.size();
    }
    if (keep > 0) vterm_input_write(vt_, held_.data(), keep);
    held_.erase(0, keep);
    return;
  }
  if (!bytes.empty()) vterm_input_write(vt_, bytes.data(), bytes.size());
}

std::string Screen::Cell(int row, int col) const {
  VTermScreenCell cell;
  // A position off the screen gives an empty string, which tells it apart from an empty cell's
  // space.
  if (!vterm_screen_get_cell(screen_, VTermPos{row - 1, col - 1}, &cell)) return "";
  if (cell.chars[0] == 0) return " ";
  std::string text;
  // A cell can hold a base character with combining marks; a zero ends the list unless the array
  // is full.
  for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && cell.chars[i] != 0; ++i) {
    AppendUtf8(text, cell.chars[i]);
  }
  return text;
}

std::string Screen::Row(int row) const {
  std::string text;
  for (int col = 1; col <= columns_; ++col) text += Cell(row, col);
  // For an all-blank row the search gives npos, and adding 1 wraps it to 0, so the whole text is
  // erased.
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

int Screen::Fg(int row, int col) const {
  VTermScreenCell cell;
  if (!vterm_screen_get_cell(screen_, VTermPos{row - 1, col - 1}, &cell)) return kOtherColour;
  return PcColour(cell.fg, VTERM_COLOR_IS_DEFAULT_FG(&cell.fg));
}

int Screen::Bg(int row, int col) const {
  VTermScreenCell cell;
  if (!vterm_screen_get_cell(screen_, VTermPos{row - 1, col - 1}, &cell)) return kOtherColour;
  return PcColour(cell.bg, VTERM_COLOR_IS_DEFAULT_BG(&cell.bg));
}

bool Screen::Reverse(int row, int col) const {
  VTermScreenCell cell;
  // The && keeps attrs from being read when the position is off the screen and cell was not
  // filled.
  return vterm_screen_get_cell(screen_, VTermPos{row - 1, col - 1}, &cell) && cell.attrs.reverse;
}

void Screen::Resize(int rows, int columns) {
  // Row and Dump loop over these sizes, so they must change together with libvterm's own.
  rows_ = rows;
  columns_ = columns;
  vterm_set_size(vt_, rows, columns);
}

CellPos Screen::CursorPos() const {
  VTermPos pos;
  vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
  return {pos.row + 1, pos.col + 1};
}

std::string Screen::TakeReplies() {
  std::string taken;
  // The swap leaves replies_ empty, so the next call returns only later answers.
  taken.swap(replies_);
  return taken;
}

std::string Screen::Dump() const {
  std::string out;
  for (int row = 1; row <= rows_; ++row) {
    char number[16];
    std::snprintf(number, sizeof number, "%2d|", row);
    out += number + Row(row) + "\n";
  }
  return out;
}
