// Child processes for the process tests: a detached batch run and a run on a
// pseudo-terminal.
#include "process_support.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utmp.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace {

using Clock = std::chrono::steady_clock;

// The steady clock keeps a change of the system time from stretching or cutting a wait. Each
// waiting function takes its own deadline, so the limit holds per call and not for the whole
// session.
Clock::time_point Deadline() { return Clock::now() + std::chrono::milliseconds(kSafetyTimeoutMs); }

// Rounds down and never goes below 0, because poll takes a negative timeout as "wait forever".
// With 0.9 ms left the answer is 0, which callers treat as expired.
int MillisecondsLeft(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

ExitStatus FromWaitStatus(int ws) {
  if (WIFEXITED(ws)) return Exited(WEXITSTATUS(ws));
  if (WIFSIGNALED(ws)) return Killed(WTERMSIG(ws));
  return ExitStatus{};
}

// Reaps pid, killing it when it outlives the deadline.
ExitStatus Reap(pid_t pid, Clock::time_point deadline) {
  int ws = 0;
  for (;;) {
    // WNOHANG returns 0 while the child still runs, which lets the loop look at the deadline
    // between attempts.
    const pid_t r = waitpid(pid, &ws, WNOHANG);
    if (r == pid) return FromWaitStatus(ws);
    if (r < 0 && errno != EINTR) return ExitStatus{};
    if (MillisecondsLeft(deadline) == 0) break;
    // With no descriptors, poll is just a 5 ms sleep.
    poll(nullptr, 0, 5);
  }
  // SIGKILL cannot be caught or ignored, so the blocking waitpid after it comes back, and it
  // leaves no zombie.
  kill(pid, SIGKILL);
  while (waitpid(pid, &ws, 0) < 0 && errno == EINTR) {
  }
  return ExitStatus{};  // a hang is a failure whatever the signal says
}

// argv for execv, built before fork: the child may only call async-signal-safe
// functions.
struct Argv {
  Argv(const std::string& binary, const std::vector<std::string>& args) : words(args) {
    words.insert(words.begin(), binary);
    // Pointers are taken only once words is complete: a later insertion could move the strings and
    // leave them dangling. For the same reason a copied Argv would still point into the original's
    // strings.
    for (std::string& w : words) pointers.push_back(w.data());
    pointers.push_back(nullptr);
  }
  std::vector<std::string> words;
  std::vector<char*> pointers;
};

// The environment for execve, built before fork: the test's own with each
// setting ("NAME=VALUE", or "NAME" to remove it) applied.
struct Envp {
  explicit Envp(const std::vector<std::string>& settings) {
    for (char** e = environ; *e != nullptr; ++e) words.emplace_back(*e);
    for (const std::string& setting : settings) {
      // The added "=" makes the match cover the whole name: "LANG" becomes "LANG=", which removes
      // "LANG=C" but keeps "LANGUAGE=de". As old entries go first, the last of several settings
      // for one name wins.
      const std::string name = setting.substr(0, setting.find('=')) + "=";
      words.erase(std::remove_if(words.begin(), words.end(),
                                 [&](const std::string& w) { return w.rfind(name, 0) == 0; }),
                  words.end());
      if (setting.find('=') != std::string::npos) words.push_back(setting);
    }
    for (std::string& w : words) pointers.push_back(w.data());
    pointers.push_back(nullptr);
  }
  std::vector<std::string> words;
  std::vector<char*> pointers;
};

// In the child: signal state as a fresh login would give it, then exec.
[[noreturn]] void ExecChild(const std::string& cwd, const Argv& argv, const Envp& envp) {
  sigset_t none;
  sigemptyset(&none);
  // A blocked signal mask and ignored signals survive exec, so both are reset here. SIGKILL and
  // SIGSTOP are left out below because their handling cannot be changed.
  sigprocmask(SIG_SETMASK, &none, nullptr);
  for (int sig = 1; sig < NSIG; ++sig) {
    if (sig != SIGKILL && sig != SIGSTOP) signal(sig, SIG_DFL);
  }
  // The directory changes before exec, so a relative binary path is looked up from cwd. The exit
  // codes tell the failures apart: 125 for setting up descriptors, 126 for the directory, 127 for
  // exec.
  if (chdir(cwd.c_str()) != 0) _exit(126);
  execve(argv.pointers[0], argv.pointers.data(), envp.pointers.data());
  _exit(127);
}

// Appends what fd has to offer; false at end of file (or EIO, a closed pty).
bool ReadAvailable(int fd, std::string& into) {
  char buffer[4096];
  for (;;) {
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n > 0) {
      into.append(buffer, static_cast<size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) return true;
    return false;
  }
}

void SetNonBlocking(int fd) { fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK); }

}  // namespace

// Only the field that applies is compared: the code after a normal exit, otherwise the signal.
bool operator==(const ExitStatus& a, const ExitStatus& b) {
  return a.exited == b.exited && (a.exited ? a.code == b.code : a.signal == b.signal);
}

ExitStatus Exited(int code) { return ExitStatus{true, code, 0}; }
ExitStatus Killed(int signal) { return ExitStatus{false, -1, signal}; }

std::string Describe(const ExitStatus& status) {
  if (status.exited) return "exit code " + std::to_string(status.code);
  if (status.signal != 0) return "killed by signal " + std::to_string(status.signal);
  return "hung or never reaped";
}

BatchResult RunWithoutTerminal(const std::vector<std::string>& args, const std::string& cwd,
                               const std::string& binary) {
  BatchResult result;
  int outPipe[2], errPipe[2];
  // Close-on-exec removes the original pipe ends at exec. The copies dup2 makes on the standard
  // descriptors don't carry the flag, so the program keeps those.
  if (pipe2(outPipe, O_CLOEXEC) != 0) return result;
  if (pipe2(errPipe, O_CLOEXEC) != 0) {
    close(outPipe[0]);
    close(outPipe[1]);
    return result;
  }
  const Argv argv(binary, args);
  const Envp envp({});
  const pid_t pid = fork();
  if (pid == 0) {
    setsid();  // a new session has no controlling terminal
    const int devNull = open("/dev/null", O_RDONLY);
    if (devNull < 0 || dup2(devNull, STDIN_FILENO) < 0 || dup2(outPipe[1], STDOUT_FILENO) < 0 ||
        dup2(errPipe[1], STDERR_FILENO) < 0) {
      _exit(125);
    }
    ExecChild(cwd, argv, envp);
  }
  // The parent has to drop its write ends, or the reads below would never see end of file.
  close(outPipe[1]);
  close(errPipe[1]);
  const auto deadline = Deadline();
  if (pid > 0) {
    SetNonBlocking(outPipe[0]);
    SetNonBlocking(errPipe[0]);
    bool outOpen = true, errOpen = true;
    while ((outOpen || errOpen) && MillisecondsLeft(deadline) > 0) {
      // Both pipes are served together, since a child blocked on one full pipe would never finish
      // the other. poll skips an entry of -1 and sets its revents to 0.
      struct pollfd p[2] = {{outOpen ? outPipe[0] : -1, POLLIN, 0},
                            {errOpen ? errPipe[0] : -1, POLLIN, 0}};
      if (poll(p, 2, MillisecondsLeft(deadline)) < 0 && errno != EINTR) break;
      // Any event counts, not just POLLIN: a closed write end may show up as POLLHUP alone, and
      // the read then finds the end of file.
      if (outOpen && p[0].revents != 0) outOpen = ReadAvailable(outPipe[0], result.out);
      if (errOpen && p[1].revents != 0) errOpen = ReadAvailable(errPipe[0], result.err);
    }
    // Uses what is left of the same deadline. If a descendant held a pipe open until time ran out,
    // the first waitpid can still collect the child's real status.
    result.status = Reap(pid, deadline);
  }
  close(outPipe[0]);
  close(errPipe[0]);
  return result;
}

std::string TerminalModeFields(const struct termios& t) {
  char text[200];
  std::snprintf(text, sizeof text,
                "iflag=%#o oflag=%#o lflag=%#o VMIN=%d VTIME=%d VINTR=%d VQUIT=%d VSUSP=%d",
                static_cast<unsigned>(t.c_iflag), static_cast<unsigned>(t.c_oflag),
                static_cast<unsigned>(t.c_lflag), t.c_cc[VMIN], t.c_cc[VTIME], t.c_cc[VINTR],
                t.c_cc[VQUIT], t.c_cc[VSUSP]);
  return text;
}

bool IsRawKeyboard(const struct termios& t) { return (t.c_lflag & (ECHO | ICANON)) == 0; }

std::string Visible(std::string_view bytes) {
  std::string out;
  for (const char c : bytes) {
    // Where char is signed, a UTF-8 byte such as 0xE2 would be negative and pass for a control
    // character. As unsigned it is 226 and goes through unchanged.
    const auto b = static_cast<unsigned char>(c);
    if (b == 0x1b) {
      out += "\\e";
    } else if (b == '\r') {
      out += "\\r";
    } else if (b == '\n') {
      // Shows the escape and then really breaks the line, so long output stays readable by rows.
      out += "\\n\n";
    } else if (b < 0x20 || b == 0x7f) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02x", b);
      out += hex;
    } else {
      out += c;
    }
  }
  return out;
}

PtySession::PtySession(const std::vector<std::string>& args, const std::string& cwd,
                       const std::string& binary, const Redirects& redirects,
                       TerminalSize size, const std::vector<std::string>& environment) {
  struct winsize window {};
  window.ws_row = size.rows;
  window.ws_col = size.columns;
  int slave = -1;
  if (openpty(&master_, &slave, nullptr, nullptr, &window) != 0) return;
  // Otherwise the program would inherit the master side and hold its own terminal open.
  fcntl(master_, F_SETFD, FD_CLOEXEC);
  // The kernel's defaults, but without LF to CR LF: the test sees the bytes
  // the program wrote.
  struct termios mode {};
  tcgetattr(slave, &mode);
  mode.c_oflag &= ~static_cast<tcflag_t>(ONLCR);
  tcsetattr(slave, TCSANOW, &mode);
  // Taken after the ONLCR change and before fork, so a difference from after_ comes from the run
  // and not from this setup.
  tcgetattr(master_, &before_);
  after_ = before_;

  const Argv argv(binary, args);
  // A terminal emulator says what it is, and the tester's own locale decides
  // nothing; the settings of the test come after.
  std::vector<std::string> settings = {"TERM=xterm", "LC_ALL", "LC_CTYPE", "LANG"};
  settings.insert(settings.end(), environment.begin(), environment.end());
  const Envp envp(settings);
  pid_ = fork();
  if (pid_ == 0) {
    // Starts a new session with the slave as controlling terminal and puts it on descriptors 0 to
    // 2. The redirections must follow, or this would overwrite them.
    if (login_tty(slave) != 0) _exit(125);
    if (!redirects.standardInput.empty()) {
      const int fd = open(redirects.standardInput.c_str(), O_RDONLY);
      if (fd < 0 || dup2(fd, STDIN_FILENO) < 0) _exit(125);
      close(fd);
    }
    if (!redirects.standardError.empty()) {
      const int fd = open(redirects.standardError.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (fd < 0 || dup2(fd, STDERR_FILENO) < 0) _exit(125);
      close(fd);
    }
    if (redirects.closeStandardOutput) close(STDOUT_FILENO);
    ExecChild(cwd, argv, envp);
  }
  close(slave);  // the child's exit must close the terminal's last slave side
  SetNonBlocking(master_);
}

PtySession::~PtySession() {
  if (pid_ > 0 && !reaped_) {
    kill(pid_, SIGKILL);
    int ws;
    while (waitpid(pid_, &ws, 0) < 0 && errno == EINTR) {
    }
  }
  if (master_ >= 0) close(master_);
}

// The result says whether more output can still come, not whether some arrived: a plain timeout
// returns true. Once the end is seen, every later call returns false at once.
bool PtySession::Pump(int timeoutMs) {
  if (ended_ || master_ < 0) return false;
  struct pollfd p = {master_, POLLIN, 0};
  const int r = poll(&p, 1, timeoutMs);
  if (r > 0 && !ReadAvailable(master_, output_)) ended_ = true;
  return !ended_;
}

// Searches everything from that offset each time, so text split over two reads, "Na" then "me", is
// still found.
bool PtySession::WaitFor(std::string_view text, size_t from) {
  const auto deadline = Deadline();
  for (;;) {
    if (output_.size() >= from && output_.find(text, from) != std::string::npos) return true;
    const int left = MillisecondsLeft(deadline);
    if (left == 0 || !Pump(left)) break;
  }
  // The last Pump may have delivered the text together with the end of file, so look once more.
  return output_.size() >= from && output_.find(text, from) != std::string::npos;
}

// The condition is tested again only after output or at the deadline, so it should depend on what
// the program writes.
bool PtySession::WaitUntil(const std::function<bool()>& condition) {
  const auto deadline = Deadline();
  for (;;) {
    if (condition()) return true;
    const int left = MillisecondsLeft(deadline);
    if (left == 0 || !Pump(left)) break;
  }
  return condition();
}

bool PtySession::WaitForRawKeyboard() {
  const auto deadline = Deadline();
  for (;;) {
    struct termios now {};
    if (master_ >= 0 && tcgetattr(master_, &now) == 0 && IsRawKeyboard(now)) return true;
    // Nothing announces the mode change: look again shortly.
    if (MillisecondsLeft(deadline) == 0 || !Pump(5)) return false;
  }
}

void PtySession::Send(std::string_view bytes) {
  while (!bytes.empty() && master_ >= 0) {
    const ssize_t n = write(master_, bytes.data(), bytes.size());
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) {
      // The terminal's input queue is full. Draining output meanwhile lets a program that is stuck
      // writing get back to reading.
      Pump(5);
      continue;
    }
    if (n <= 0) return;
    bytes.remove_prefix(static_cast<size_t>(n));
  }
}

void PtySession::Signal(int sig) {
  // After reaping, the kernel may give the number to another process, hence the check.
  if (pid_ > 0 && !reaped_) kill(pid_, sig);
}

void PtySession::SignalForeground(int sig) {
  const pid_t group = master_ >= 0 ? tcgetpgrp(master_) : -1;
  // A negative number addresses the whole process group, as a signal key typed at the terminal
  // does.
  if (group > 0 && !reaped_) kill(-group, sig);
}

void PtySession::Resize(TerminalSize size) {
  struct winsize window {};
  window.ws_row = size.rows;
  window.ws_col = size.columns;
  if (master_ >= 0) ioctl(master_, TIOCSWINSZ, &window);  // the kernel sends SIGWINCH
}

ExitStatus PtySession::WaitExit() {
  if (reaped_ || pid_ <= 0) return status_;
  const auto deadline = Deadline();
  // Reads to the end before reaping, so the program cannot block on a full terminal and output_
  // holds its last words.
  while (MillisecondsLeft(deadline) > 0 && Pump(MillisecondsLeft(deadline))) {
  }
  status_ = Reap(pid_, deadline);
  reaped_ = true;
  // Read once the program is gone, so after_ shows the modes it left behind. Later calls return
  // the stored status.
  tcgetattr(master_, &after_);
  return status_;
}
