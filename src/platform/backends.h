// Between the console face and its two back ends: the requests a back end
// serves, and the face's key queue that a back end fills.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/keys.h"

enum class BackEnd { Terminal, Memory };

enum class ConsoleRequestKind {
  Clear,            // clear the screen in the current attribute, cursor home
  MoveCursor,       // to col, row (1-based, inside 80 x 25)
  Write,            // text (code page 437) at the cursor; outside: controls as pictures
  Flush,            // send what is buffered
  EnterFullScreen,  // the full-screen parts are about to draw
  LeaveFullScreen,  // they are done: the shell's screen back, messages to standard error
  TerminalAvailable,  // answers a TerminalAnswer, and puts the name it gives in reply
  StandardOutput,   // text to the process's standard output (outside as for Write);
                    // answers an error code
  OpenKeyboard,     // make keys readable (raw mode)
  NextKey,          // queue the codes of one more key, or mark the keyboard ended
  DiscardInput,     // drop keys typed but not yet read
  End,              // end the process with code; does not return
  EndByInterrupt,   // end it as the interrupt key does; does not return
};

struct ConsoleRequest {
  ConsoleRequestKind kind;
  std::string_view text;
  int col = 0;
  int row = 0;
  int code = 0;
  bool outside = false;  // text from outside: every control byte shown as its picture
  bool utf8 = false;     // text that is UTF-8 already (and safe to show): sent as it is
  std::string* reply = nullptr;  // gets the name an answer comes with (TerminalAvailable)
};

// Each back end in its own file; the face picks one per request.
int TerminalServe(const ConsoleRequest& request);
int MemoryServe(const ConsoleRequest& request);

// The face's state, as a back end starts it and feeds it.
void ResetConsole(BackEnd backEnd, uint8_t attr);
void QueueKeyCodes(const std::vector<KeyCode>& codes);
void MarkKeyboardEnded();
bool KeyboardEnded();
// The terminal's size as the back end measured it.
void SetScreenSize(int columns, int rows);
