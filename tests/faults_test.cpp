// Failures of the output file on the real binary: a full disk and a directory
// that may not be written. Every existing file must keep its bytes and mode.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "fontbuilder.h"
#include "process_support.h"

namespace {

struct Limits {
  rlim_t fileSize = RLIM_INFINITY;  // bytes a file may grow to: a disk that fills
  bool unprivileged = false;        // run as nobody, so permissions bind
};

struct Outcome {
  ExitStatus status;
  std::string out;
};

Outcome RunLimited(const std::vector<std::string>& args, const std::string& cwd, Limits limits,
                   const std::string& binary = GLYPHTAG_BINARY) {
  int pipeFds[2];
  if (pipe(pipeFds) != 0) return {};
  const pid_t pid = fork();
  if (pid == 0) {
    setsid();
    const int devnull = open("/dev/null", O_RDWR);
    dup2(devnull, 0);
    dup2(pipeFds[1], 1);
    dup2(devnull, 2);
    close(pipeFds[0]);
    if (chdir(cwd.c_str()) != 0) _exit(120);
    const struct rlimit fsize = {limits.fileSize, limits.fileSize};
    if (setrlimit(RLIMIT_FSIZE, &fsize) != 0) _exit(121);
    if (limits.unprivileged && geteuid() == 0) {
      const struct passwd* nobody = getpwnam("nobody");
      if (nobody == nullptr || setgid(nobody->pw_gid) != 0 || setuid(nobody->pw_uid) != 0) {
        _exit(122);
      }
    }
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(binary.c_str()));
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(binary.c_str(), argv.data());
    _exit(errno == EACCES ? 126 : 127);
  }
  close(pipeFds[1]);
  Outcome o;
  char buf[4096];
  for (ssize_t n; (n = read(pipeFds[0], buf, sizeof buf)) > 0;) o.out.append(buf, size_t(n));
  close(pipeFds[0]);
  int raw = 0;
  waitpid(pid, &raw, 0);
  o.status = WIFEXITED(raw) ? Exited(WEXITSTATUS(raw)) : Killed(WTERMSIG(raw));
  return o;
}

std::string BigFont() {
  fontgen::FontRecipe r;
  r.family = "Orchard";
  r.standardNames = true;
  r.namePlace = fontgen::NamePlace::First;
  r.totalSize = 200000;  // four pieces
  return fontgen::BuildFont(r);
}

TEST(Faults, FullDiskAtAnyPieceLeavesEveryFileAsItWas) {
  const std::string font = BigFont();
  struct Case {
    const char* name;
    rlim_t limit;
    std::vector<std::string> args;
  };
  const std::vector<Case> cases = {
      {"first piece, new output", 10000, {"in.ttf", "out.ttf", "Zefirin"}},
      {"later piece, new output", 140000, {"in.ttf", "out.ttf", "Zefirin"}},
      {"first piece, over an old output", 10000, {"in.ttf", "old.ttf", "Zefirin", "/r"}},
      {"later piece, over the input", 140000, {"in.ttf", "*", "Zefirin", "/r"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    dir.Write("in.ttf", font);
    dir.Write("old.ttf", "the old output");
    ASSERT_EQ(chmod(dir.File("old.ttf").c_str(), 0640), 0);
    Limits limits;
    limits.fileSize = c.limit;
    const Outcome o = RunLimited(c.args, dir.Path(), limits);
    EXPECT_EQ(o.status, Exited(101)) << Describe(o.status);
    EXPECT_EQ(o.out, "Runtime error 101 at WriteFont.\r\n");
    EXPECT_EQ(ReadFileBytes(dir.File("in.ttf")), font);
    EXPECT_EQ(ReadFileBytes(dir.File("old.ttf")), "the old output");
    EXPECT_EQ(PermissionBits(dir.File("old.ttf")), 0640u);
    EXPECT_EQ(DirectoryEntries(dir.Path()), (std::vector<std::string>{"in.ttf", "old.ttf"}));
  }
}

TEST(Faults, DirectoryThatMayNotBeWritten) {
  const std::string font = BigFont();
  TempDir dir;
  dir.MakeDirectory("locked");
  dir.Write("locked/in.ttf", font);
  ASSERT_EQ(chmod(dir.File("locked/in.ttf").c_str(), 0666), 0);  // writable, in a locked directory
  ASSERT_EQ(chmod(dir.Path().c_str(), 0755), 0);
  ASSERT_EQ(chmod(dir.File("locked").c_str(), 0555), 0);
  // The build may lie where nobody cannot go (a clone under /root, 0700): a
  // copy of the binary beside the test's files can be reached.
  const std::string binary = dir.File("glyphtag");
  std::filesystem::copy_file(GLYPHTAG_BINARY, binary);
  ASSERT_EQ(chmod(binary.c_str(), 0755), 0);
  Limits limits;
  limits.unprivileged = true;
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"in.ttf", "out.ttf", "Zefirin"},
        std::vector<std::string>{"in.ttf", "*", "Zefirin", "/r"}}) {
    SCOPED_TRACE(args[1]);
    const Outcome o = RunLimited(args, dir.File("locked"), limits, binary);
    if (o.status == Exited(126)) {
      GTEST_SKIP() << "the unprivileged user cannot reach " << dir.Path()
                   << " (set TMPDIR to a directory everybody may enter)";
    }
    EXPECT_EQ(o.status, Exited(13)) << Describe(o.status);
    EXPECT_EQ(o.out, "Runtime error 013 at WriteFont.\r\n");
    EXPECT_EQ(ReadFileBytes(dir.File("locked/in.ttf")), font);
    EXPECT_EQ(DirectoryEntries(dir.File("locked")), std::vector<std::string>{"in.ttf"});
  }
  chmod(dir.File("locked").c_str(), 0755);
}

TEST(Faults, ReadOnlyFileSystem) {
  TempDir dir;
  dir.Write("in.ttf", BigFont());
  // A private mount namespace with a tmpfs remounted read-only; where mounting
  // is not allowed the shell says so and the test is skipped.
  const std::string script =
      "cd " + dir.Path() + " && mkdir ro && mount -t tmpfs none ro 2>/dev/null || "
      "{ echo unsupported; exit 0; }; cp in.ttf ro/ && mount -o remount,ro ro && cd ro && "
      "for out in out.ttf '*'; do " GLYPHTAG_BINARY " in.ttf \"$out\" Zefirin /r 2>/dev/null; "
      "echo \" $?\"; done; ls -A; cmp in.ttf ../in.ttf && echo same";
  const BatchResult r = RunWithoutTerminal({"-m", "sh", "-c", script}, dir.Path(), "/usr/bin/unshare");
  if (r.out.find("unsupported") != std::string::npos || !(r.status == Exited(0))) {
    GTEST_SKIP() << "no read-only file system can be mounted here: " << r.err;
  }
  EXPECT_EQ(r.out,
            "Runtime error 150 at WriteFont.\r\n 150\n"
            "Runtime error 150 at WriteFont.\r\n 150\n"
            "in.ttf\nsame\n");
}

// Runs the binary under strace, which holds back every write it makes so a
// signal can arrive in the middle of writing the output; the status is the
// binary's own, as strace passes it on.
ExitStatus SignalDuringTheWrite(const std::vector<std::string>& args, const TempDir& dir,
                                int sig, std::string& screen) {
  const std::string errFile = dir.File("stderr.txt");
  const pid_t tracer = fork();
  if (tracer == 0) {
    setsid();
    const int devnull = open("/dev/null", O_RDWR);
    const int err = open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(devnull, 0);
    dup2(devnull, 1);
    dup2(err, 2);
    if (chdir(dir.File("work").c_str()) != 0) _exit(120);
    setenv("ASAN_OPTIONS", "detect_leaks=0", 1);  // the leak checker cannot run traced
    std::vector<std::string> words = {"strace", "-o", "/dev/null", "-e", "trace=write", "-e",
                                      "inject=write:delay_enter=100000", "--", GLYPHTAG_BINARY};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    execvp("strace", argv.data());
    _exit(127);
  }
  // The traced binary is strace's child; its temporary file shows the write began.
  pid_t child = 0;
  for (int tries = 0; tries < 1000 && child == 0; ++tries) {
    std::ifstream children("/proc/" + std::to_string(tracer) + "/task/" +
                           std::to_string(tracer) + "/children");
    children >> child;
    bool writing = false;
    for (const std::string& name : DirectoryEntries(dir.File("work"))) {
      writing = writing || name.rfind(".glyphtag-", 0) == 0;
    }
    if (!writing) child = 0;
    if (child == 0) usleep(10000);
  }
  if (child > 0) kill(child, sig);
  int raw = 0;
  waitpid(tracer, &raw, 0);
  screen = ReadFileBytes(errFile);
  if (child == 0) return {};
  return WIFEXITED(raw) ? Exited(WEXITSTATUS(raw)) : Killed(WTERMSIG(raw));
}

TEST(Faults, SignalDuringTheWriteLeavesEveryFileAsItWas) {
  if (system("strace -V >/dev/null 2>&1") != 0) GTEST_SKIP() << "strace is not installed";
  const std::string font = BigFont();
  struct Case {
    int sig;
    ExitStatus status;
  };
  for (const Case& c : {Case{SIGINT, Exited(255)}, Case{SIGTERM, Killed(SIGTERM)},
                        Case{SIGHUP, Killed(SIGHUP)}}) {
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"in.ttf", "old.ttf", "Zefirin", "/r"},
          std::vector<std::string>{"in.ttf", "*", "Zefirin", "/r"}}) {
      SCOPED_TRACE(std::to_string(c.sig) + " " + args[1]);
      TempDir dir;
      dir.MakeDirectory("work");
      dir.Write("work/in.ttf", font);
      dir.Write("work/old.ttf", "the old output");
      std::string screen;
      EXPECT_EQ(SignalDuringTheWrite(args, dir, c.sig, screen), c.status);
      if (c.sig == SIGINT) {
        EXPECT_NE(screen.find("^C\r\n"), std::string::npos);
      }
      EXPECT_EQ(ReadFileBytes(dir.File("work/in.ttf")), font);
      EXPECT_EQ(ReadFileBytes(dir.File("work/old.ttf")), "the old output");
      EXPECT_EQ(DirectoryEntries(dir.File("work")), (std::vector<std::string>{"in.ttf", "old.ttf"}));
    }
  }
}

TEST(Load, AThousandRunsIntoOneDirectory) {
  fontgen::FontRecipe r;
  r.family = "Orchard";
  r.standardNames = true;
  TempDir dir;
  dir.Write("in.ttf", fontgen::BuildFont(r));
  std::vector<std::string> expected = {"in.ttf"};
  for (int i = 0; i < 1000; ++i) {
    const std::string out = "out" + std::to_string(i) + ".ttf";
    const BatchResult run = RunWithoutTerminal({"in.ttf", out, "Zefirin", "Sans"}, dir.Path());
    ASSERT_EQ(run.status, Exited(0)) << i << " " << run.err;
    expected.push_back(out);
  }
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(DirectoryEntries(dir.Path()), expected);  // nothing left behind
  const std::string first = ReadFileBytes(dir.File("out0.ttf"));
  EXPECT_EQ(fontgen::CheckSum(first), 0xB1B0AFBAu);
  for (int i = 1; i < 1000; ++i) {
    ASSERT_EQ(ReadFileBytes(dir.File("out" + std::to_string(i) + ".ttf")), first) << i;
  }
}

}  // namespace
