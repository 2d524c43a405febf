// The console text service: an 80 x 25 text screen with a current attribute,
// a PC keyboard, the two text channels, the interrupt key and the process end.
// Two back ends: the real terminal, and an in-memory screen with scripted keys.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

constexpr int kScreenColumns = 80;
constexpr int kScreenRows = 25;
constexpr uint8_t kStartUpAttr = 0x07;  // the terminal's own colours
constexpr size_t kLineInputMax = 126;

// What a key read gives when there is no keyboard or its input has ended.
constexpr int kKeyEndOfInput = -1;

enum class Channel { ScreenOut, Output };

// The terminal back end, for the real program (the in-memory one for tests
// is in memory_screen.h).
void StartTerminalConsole();

// Screen.
uint8_t TextAttr();
void SetTextAttr(uint8_t attr);
void ClearScreen();
void GotoXY(int col, int row);
// 0, or the error code of a failed write to standard output (the screen
// itself cannot fail the run).
int WriteText(Channel channel, std::string_view text);
int WriteLine(Channel channel, std::string_view text = {});
void FlushChannel(Channel channel);
void CloseChannel(Channel channel);
// The full-screen parts need a terminal even when standard error is redirected.
void EnterFullScreen();
// Back to plain text: what is written after a full-screen part goes where
// standard error goes.
void LeaveFullScreen();
// True when there is a terminal for a full-screen part to draw on and take
// keys from.
bool TerminalAvailable();

// Output channel redirection, and the process's standard output itself. Both
// writes return 0 or the error code of the failed write.
void AttachOutputToStandardOutput();
int WriteStandardOutput(std::string_view text);

// Keyboard. Opening it before a prompt is drawn keeps keys typed early from
// being echoed by the terminal; a key read opens it anyway.
void OpenKeyboard();
int ReadKey();
bool PeekKey(int& ch, bool& extended);  // false: no keyboard, or its input ended
// Echo stops after `visibleWidth` characters (the rest is still taken), so a
// long line cannot run over what is drawn beside it.
std::string ReadLine(size_t visibleWidth = kLineInputMax);

// Interrupt: the signal handler only raises the flag; the service acts on it.
void RaiseInterrupt();
void ActOnInterrupt();

[[noreturn]] void EndProcess(int code);
