// Runs the built glyphtag the way users and batch jobs do: detached from any
// terminal, or on a pseudo-terminal that a test types into.
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "test_support.h"

// Safety net against a hang; nothing here depends on how long a run takes.
constexpr int kSafetyTimeoutMs = 10000;

// How a process ended.
struct ExitStatus {
  bool exited = false;  // false: killed by a signal (or never reaped)
  int code = -1;        // exit code when exited
  int signal = 0;       // terminating signal otherwise
};
bool operator==(const ExitStatus& a, const ExitStatus& b);
ExitStatus Exited(int code);
ExitStatus Killed(int signal);
std::string Describe(const ExitStatus& status);  // for failure messages

struct BatchResult {
  ExitStatus status;
  std::string out;
  std::string err;
};

// Runs binary in its own session (no controlling terminal), stdin /dev/null,
// standard output and standard error captured apart.
BatchResult RunWithoutTerminal(const std::vector<std::string>& args, const std::string& cwd,
                               const std::string& binary = GLYPHTAG_BINARY);

// The terminal settings a run must give back.
std::string TerminalModeFields(const struct termios& t);
bool IsRawKeyboard(const struct termios& t);  // no echo, no line buffering

// Escapes and control bytes made visible, for failure messages.
std::string Visible(std::string_view bytes);

// Files to put in place of the terminal on the child's standard channels.
struct Redirects {
  std::string standardInput;  // empty: the terminal
  std::string standardError;  // empty: the terminal; else created or truncated
  bool closeStandardOutput = false;  // as by ">&-"
};

// The pseudo-terminal's window, in character cells.
struct TerminalSize {
  unsigned short rows = 25;
  unsigned short columns = 80;
};

// binary on a pseudo-terminal (80 x 25 unless told) that is its controlling
// terminal and, unless redirected, its standard input, output and error.
// Output is kept byte for byte: the terminal does not turn LF into CR LF. The
// child's environment is the test's with TERM=xterm and no LC_ALL, LC_CTYPE
// or LANG, then `environment` ("NAME=VALUE" sets, "NAME" alone removes).
class PtySession {
 public:
  PtySession(const std::vector<std::string>& args, const std::string& cwd,
             const std::string& binary = GLYPHTAG_BINARY, const Redirects& redirects = {},
             TerminalSize size = {}, const std::vector<std::string>& environment = {});
  ~PtySession();  // kills a child that is still running
  PtySession(const PtySession&) = delete;
  PtySession& operator=(const PtySession&) = delete;

  bool Started() const { return pid_ > 0; }
  pid_t Pid() const { return pid_; }
  // Everything read so far.
  const std::string& Output() const { return output_; }
  // Reads until text appears at or after position from; false if the child
  // closed the terminal or the safety timeout passed first.
  bool WaitFor(std::string_view text, size_t from = 0);
  // Reads until condition() holds, asking it again after every read; false
  // if the child closed the terminal or the safety timeout passed first.
  bool WaitUntil(const std::function<bool()>& condition);
  // Reads until the child has put the keyboard into raw mode.
  bool WaitForRawKeyboard();
  void Send(std::string_view bytes);
  void Signal(int sig);
  // To the terminal's foreground process group, as the terminal's own keys do.
  void SignalForeground(int sig);
  // The window made another size: the foreground processes get SIGWINCH.
  void Resize(TerminalSize size);
  // Reads to the end of the output and reaps the child.
  ExitStatus WaitExit();

  // Terminal settings before the child started, and after it ended.
  const struct termios& ModeBefore() const { return before_; }
  const struct termios& ModeAfter() const { return after_; }

 private:
  // Reads what is there, waiting up to timeoutMs for something; false at the end.
  bool Pump(int timeoutMs);

  int master_ = -1;
  pid_t pid_ = -1;
  bool ended_ = false;  // the terminal reported the end of the child's output
  bool reaped_ = false;
  ExitStatus status_;
  std::string output_;
  struct termios before_ {};
  struct termios after_ {};
};
