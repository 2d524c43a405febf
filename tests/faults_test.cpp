// The output file on the real binary: its failures (a full disk, a directory
// that may not be written, signals), its permissions and its flushes. Every
// existing file must keep its bytes and mode.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "fontbuilder.h"
#include "process_support.h"

namespace {

struct Limits {
  rlim_t fileSize = RLIM_INFINITY;  // bytes a file may grow to: a disk that fills
  bool unprivileged = false;        // run as nobody, so permissions bind
  bool closedOutput = false;        // standard output closed, as by ">&-"
  bool fullOutput = false;          // standard output on /dev/full, as by ">/dev/full"
  bool brokenPipe = false;          // standard output a pipe whose reader has gone
};

struct Outcome {
  ExitStatus status;
  std::string out;
  std::string err;
};

Outcome RunLimited(const std::vector<std::string>& args, const std::string& cwd, Limits limits,
                   const std::string& binary = GLYPHTAG_BINARY) {
  int pipeFds[2], errFds[2];
  if (pipe(pipeFds) != 0) return {};
  if (pipe(errFds) != 0) return {};
  const pid_t pid = fork();
  if (pid == 0) {
    setsid();
    const int devnull = open("/dev/null", O_RDWR);
    dup2(devnull, 0);
    dup2(pipeFds[1], 1);
    dup2(errFds[1], 2);
    close(pipeFds[0]);
    close(errFds[0]);
    if (limits.closedOutput) close(1);
    if (limits.fullOutput) dup2(open("/dev/full", O_WRONLY), 1);
    int unread[2];
    if (limits.brokenPipe && pipe(unread) == 0) {
      dup2(unread[1], 1);
      close(unread[0]);
      close(unread[1]);
    }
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
  close(errFds[1]);
  Outcome o;
  char buf[4096];
  // What goes to standard error is a few lines: the pipe holds them meanwhile.
  for (ssize_t n; (n = read(pipeFds[0], buf, sizeof buf)) > 0;) o.out.append(buf, size_t(n));
  for (ssize_t n; (n = read(errFds[0], buf, sizeof buf)) > 0;) o.err.append(buf, size_t(n));
  close(pipeFds[0]);
  close(errFds[0]);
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

// The build may lie where nobody cannot go (a clone under /root, 0700): a
// copy of the binary beside the test's files can be reached.
std::string ReachableBinary(const TempDir& dir) {
  const std::string binary = dir.File("glyphtag");
  std::filesystem::copy_file(GLYPHTAG_BINARY, binary);
  return chmod(binary.c_str(), 0755) == 0 ? binary : std::string();
}

TEST(Faults, DirectoryThatMayNotBeWritten) {
  const std::string font = BigFont();
  TempDir dir;
  dir.MakeDirectory("locked");
  dir.Write("locked/in.ttf", font);
  ASSERT_EQ(chmod(dir.File("locked/in.ttf").c_str(), 0666), 0);  // writable, in a locked directory
  ASSERT_EQ(chmod(dir.Path().c_str(), 0755), 0);
  ASSERT_EQ(chmod(dir.File("locked").c_str(), 0555), 0);
  const std::string binary = ReachableBinary(dir);
  ASSERT_NE(binary, "");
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

std::string SmallFont() {
  fontgen::FontRecipe r;
  r.family = "Orchard";
  r.standardNames = true;
  return fontgen::BuildFont(r);
}

// What a rename of font writes, from a run into a regular file.
std::string Renamed(const std::string& font, const std::vector<std::string>& words) {
  TempDir dir;
  dir.Write("in.ttf", font);
  std::vector<std::string> args = {"in.ttf", "out.ttf"};
  args.insert(args.end(), words.begin(), words.end());
  EXPECT_EQ(RunWithoutTerminal(args, dir.Path()).status, Exited(0));
  return ReadFileBytes(dir.File("out.ttf"));
}

// The kind and device number of what stands at path, links not followed.
std::string NodeIdentity(const std::string& path) {
  struct stat st;
  if (lstat(path.c_str(), &st) != 0) return "missing";
  return std::to_string(st.st_mode & S_IFMT) + ":" + std::to_string(st.st_rdev) + ":" +
         std::to_string(st.st_size);
}

// A device, FIFO or socket as the output is never replaced by a file: a
// character device or a FIFO is written into, anything else refused.
// A directory that may be written but not read (0333), as a user who is
// not root: it cannot be opened to flush the rename, which the kernel's own
// write-back then stands for, and the font is written.
TEST(Faults, DirectoryThatMayBeWrittenButNotReadGetsTheFont) {
  if (geteuid() != 0) GTEST_SKIP() << "only root can run the program as another user";
  const struct passwd* nobody = getpwnam("nobody");
  ASSERT_NE(nobody, nullptr);
  const std::string font = SmallFont();
  TempDir dir;
  dir.Write("in.ttf", font);
  dir.MakeDirectory("drop");
  ASSERT_EQ(chmod(dir.Path().c_str(), 0755), 0);
  ASSERT_EQ(chmod(dir.File("in.ttf").c_str(), 0644), 0);
  ASSERT_EQ(chown(dir.File("drop").c_str(), nobody->pw_uid, nobody->pw_gid), 0);
  ASSERT_EQ(chmod(dir.File("drop").c_str(), 0333), 0);
  const std::string binary = ReachableBinary(dir);
  ASSERT_NE(binary, "");
  Limits limits;
  limits.unprivileged = true;
  const Outcome o = RunLimited({"in.ttf", "drop/out.ttf", "Zefirin"}, dir.Path(), limits, binary);
  if (o.status == Exited(126)) {
    GTEST_SKIP() << "the unprivileged user cannot reach " << dir.Path();
  }
  EXPECT_EQ(o.status, Exited(0)) << Describe(o.status) << " " << o.out;
  EXPECT_EQ(o.out, "");
  ASSERT_EQ(chmod(dir.File("drop").c_str(), 0755), 0);
  EXPECT_EQ(DirectoryEntries(dir.File("drop")), std::vector<std::string>{"out.ttf"});
  EXPECT_TRUE(ReadFileBytes(dir.File("drop/out.ttf")) == Renamed(font, {"Zefirin"}));
}

// A replaced file keeps its owner and group as well as its mode, here a
// group other than the runner's.
TEST(Faults, ReplacedFileKeepsItsGroup) {
  if (geteuid() != 0) GTEST_SKIP() << "only root may give a file another group";
  constexpr gid_t kOtherGroup = 4242;
  TempDir dir;
  dir.Write("in.ttf", SmallFont());
  dir.Write("out.ttf", "an earlier output");
  ASSERT_EQ(chown(dir.File("out.ttf").c_str(), 0, kOtherGroup), 0);
  ASSERT_EQ(chmod(dir.File("out.ttf").c_str(), 0640), 0);
  const BatchResult r = RunWithoutTerminal({"in.ttf", "out.ttf", "Zefirin", "/r"}, dir.Path());
  EXPECT_EQ(r.status, Exited(0)) << Describe(r.status);
  struct stat st {};
  ASSERT_EQ(stat(dir.File("out.ttf").c_str(), &st), 0);
  EXPECT_EQ(st.st_gid, kOtherGroup);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_TRUE(ReadFileBytes(dir.File("out.ttf")) == Renamed(SmallFont(), {"Zefirin"}));
}

TEST(Faults, OutputThatIsNotARegularFileIsNeverReplaced) {
  if (geteuid() != 0) GTEST_SKIP() << "device nodes can only be made by root";
  const std::string font = SmallFont();
  struct Case {
    const char* name;
    Node kind;
    std::vector<std::string> args;
    int code;
  };
  const std::vector<Case> cases = {
      {"character device, as a dry run", Node::CharacterNull, {"in.ttf", "node", "Zefirin", "/r"}, 0},
      {"through a link", Node::CharacterNull, {"in.ttf", "link", "Zefirin", "/r"}, 0},
      {"character device that is full", Node::CharacterFull, {"in.ttf", "node", "Zefirin", "/r"},
       101},
      {"existing device, nobody to answer the question", Node::CharacterNull,
       {"in.ttf", "node", "Zefirin"}, 1},
      {"block device", Node::Block, {"in.ttf", "node", "Zefirin", "/r"}, 95},
      {"socket", Node::Socket, {"in.ttf", "node", "Zefirin", "/r"}, 95},
      {"FIFO without a reader", Node::Fifo, {"in.ttf", "node", "Zefirin", "/r"}, 152},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    dir.Write("in.ttf", font);
    ASSERT_TRUE(MakeNode(c.kind, dir.File("node")));
    ASSERT_EQ(symlink("node", dir.File("link").c_str()), 0);
    const std::string before = NodeIdentity(dir.File("node"));
    const Outcome o = RunLimited(c.args, dir.Path(), Limits());
    EXPECT_EQ(o.status, Exited(c.code)) << Describe(o.status);
    char line[64];
    std::snprintf(line, sizeof line, "Runtime error %03d at WriteFont.\r\n", c.code);
    EXPECT_EQ(o.out, c.code > 1 ? std::string(line) : std::string());
    EXPECT_EQ(NodeIdentity(dir.File("node")), before);
    EXPECT_EQ(DirectoryEntries(dir.Path()), (std::vector<std::string>{"in.ttf", "link", "node"}));
    EXPECT_TRUE(ReadFileBytes(dir.File("in.ttf")) == font);
  }
}

TEST(Faults, FifoWithAReaderGetsTheFont) {
  const std::string font = SmallFont();
  const std::string renamed = Renamed(font, {"Zefirin"});
  ASSERT_LT(renamed.size(), 65536u) << "must fit the FIFO without being read meanwhile";
  TempDir dir;
  dir.Write("in.ttf", font);
  ASSERT_TRUE(MakeNode(Node::Fifo, dir.File("fifo")));
  const std::string before = NodeIdentity(dir.File("fifo"));
  const int reader = open(dir.File("fifo").c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  const Outcome o = RunLimited({"in.ttf", "fifo", "Zefirin", "/r"}, dir.Path(), Limits());
  EXPECT_EQ(o.status, Exited(0)) << Describe(o.status) << o.out;
  std::string got;
  char buffer[4096];
  for (ssize_t n; (n = read(reader, buffer, sizeof buffer)) > 0;) got.append(buffer, size_t(n));
  close(reader);
  EXPECT_TRUE(got == renamed) << got.size() << " bytes, " << renamed.size() << " expected";
  EXPECT_EQ(NodeIdentity(dir.File("fifo")), before);
  EXPECT_EQ(DirectoryEntries(dir.Path()), (std::vector<std::string>{"fifo", "in.ttf"}));
}

// /dev/stdout names whatever standard output is: here a pipe, which gets the font.
TEST(Faults, StandardOutputAsTheOutput) {
  const std::string font = SmallFont();
  TempDir dir;
  dir.Write("in.ttf", font);
  const BatchResult r = RunWithoutTerminal({"in.ttf", "/dev/stdout", "Zefirin", "/r"}, dir.Path());
  EXPECT_EQ(r.status, Exited(0)) << Describe(r.status);
  EXPECT_TRUE(r.out == Renamed(font, {"Zefirin"})) << r.out.size() << " bytes";
  EXPECT_EQ(DirectoryEntries(dir.Path()), std::vector<std::string>{"in.ttf"});
}

// "y" at the question writes into the device too, and leaves it a device.
TEST(Faults, AgreedReuseOfADeviceWritesIntoIt) {
  if (geteuid() != 0) GTEST_SKIP() << "device nodes can only be made by root";
  TempDir dir;
  dir.Write("in.ttf", SmallFont());
  ASSERT_TRUE(MakeNode(Node::CharacterNull, dir.File("node")));
  const std::string before = NodeIdentity(dir.File("node"));
  PtySession s({"in.ttf", "node", "Zefirin"}, dir.Path());
  ASSERT_TRUE(s.Started());
  ASSERT_TRUE(s.WaitFor("NODE already exists.  Do you want to reuse it? (y/n) ")) << s.Output();
  ASSERT_TRUE(s.WaitForRawKeyboard());
  s.Send("y");
  EXPECT_EQ(s.WaitExit(), Exited(0));
  EXPECT_EQ(NodeIdentity(dir.File("node")), before);
  EXPECT_EQ(DirectoryEntries(dir.Path()), (std::vector<std::string>{"in.ttf", "node"}));
}

// Closed channels are reopened so no file gets their numbers, but a listing
// that cannot reach standard output is no success.
TEST(Faults, ClosedStandardOutput) {
  TempDir dir;
  dir.Write("in.ttf", SmallFont());
  Limits closed;
  closed.closedOutput = true;
  const Outcome list = RunLimited({"in.ttf"}, dir.Path(), closed);
  EXPECT_EQ(list.status, Exited(9)) << Describe(list.status);
  EXPECT_NE(list.err.find("Runtime error 009 at ListNames.\r\n"), std::string::npos)
      << Visible(list.err);
  const Outcome rename = RunLimited({"in.ttf", "out.ttf", "Zefirin"}, dir.Path(), closed);
  EXPECT_EQ(rename.status, Exited(0)) << Describe(rename.status);
  EXPECT_NE(RunLimited({"out.ttf"}, dir.Path(), Limits()).out.find("Zefirin"), std::string::npos);
  EXPECT_EQ(DirectoryEntries(dir.Path()), (std::vector<std::string>{"in.ttf", "out.ttf"}));
}

// While glyphtag runs, a channel it was started without holds /dev/null, so
// no file it opens can take that number.
TEST(Faults, AClosedChannelIsHeldByDevNull) {
  TempDir dir;
  dir.Write("in.ttf", SmallFont());
  dir.Write("out.ttf", SmallFont());
  Redirects closed;
  closed.closeStandardOutput = true;
  PtySession s({"in.ttf", "out.ttf", "Zefirin"}, dir.Path(), GLYPHTAG_BINARY, closed);
  ASSERT_TRUE(s.Started());
  ASSERT_TRUE(s.WaitFor("Do you want to reuse it? (y/n) ")) << s.Output();
  char target[256] = {};
  const std::string link = "/proc/" + std::to_string(s.Pid()) + "/fd/1";
  EXPECT_GT(readlink(link.c_str(), target, sizeof target - 1), 0);
  EXPECT_STREQ(target, "/dev/null");
  s.Send("n");
  EXPECT_EQ(s.WaitExit(), Exited(1));
}

// A failed standard output cannot show its own run-time error line: it goes
// to standard error too.
TEST(Faults, StandardOutputOnAFullDevice) {
  TempDir dir;
  dir.Write("in.ttf", SmallFont());
  Limits full;
  full.fullOutput = true;
  struct Case {
    std::vector<std::string> args;
    std::string line;
  };
  for (const Case& c : {Case{{"in.ttf"}, "Runtime error 101 at ListNames.\r\n"},
                        Case{{"--json", "in.ttf"}, "Runtime error 101 at ListNames.\r\n"},
                        Case{{"--help"}, "Runtime error 101 at ShowUsage.\r\n"}}) {
    SCOPED_TRACE(c.args[0]);
    const Outcome o = RunLimited(c.args, dir.Path(), full);
    EXPECT_EQ(o.status, Exited(101)) << Describe(o.status);
    ASSERT_GE(o.err.size(), c.line.size());
    EXPECT_EQ(o.err.substr(o.err.size() - c.line.size()), c.line) << "the last line";
    EXPECT_EQ(o.out, "");
  }
  // A rename's run-time error, on a standard output that works, is not
  // repeated; under --quiet, whose standard error is a log, it is, as a log's line.
  Outcome o = RunLimited({"in.ttf", "missing/out.ttf", "Zefirin"}, dir.Path(), Limits());
  EXPECT_EQ(o.out, "Runtime error 002 at WriteFont.\r\n");
  EXPECT_EQ(o.err.find("Runtime error"), std::string::npos) << Visible(o.err);
  dir.Write("f 1.ttf", SmallFont());
  o = RunLimited({"-q", "f 1.ttf", "missing/f 1.ttf", "Zefirin", "/r"}, dir.Path(), Limits());
  EXPECT_EQ(o.status, Exited(2)) << Describe(o.status);
  EXPECT_EQ(o.out, "Runtime error 002 at WriteFont.\r\n");
  EXPECT_EQ(o.err, "glyphtag: f 1.ttf: Runtime error 002 at WriteFont.\n");
}

// Whatever call failed, a run-time error line that standard output cannot
// take (closed, full, a pipe without a reader) reaches standard error.
TEST(Faults, ARunTimeErrorIsNeverLostWithStandardOutput) {
  TempDir dir;
  dir.Write("in.ttf", SmallFont());
  Limits closed, full, broken;
  closed.closedOutput = true;
  full.fullOutput = true;
  broken.brokenPipe = true;
  for (const Limits& limits : {closed, full, broken}) {
    SCOPED_TRACE(limits.closedOutput ? "closed" : limits.fullOutput ? "full" : "broken pipe");
    Outcome o = RunLimited({"-q", "in.ttf", "missing/out.ttf", "Zefirin", "/r"}, dir.Path(), limits);
    EXPECT_EQ(o.status, Exited(2)) << Describe(o.status);
    EXPECT_EQ(o.err, "glyphtag: in.ttf: Runtime error 002 at WriteFont.\n");
    o = RunLimited({"in.ttf", "missing/out.ttf", "Zefirin"}, dir.Path(), limits);
    EXPECT_TRUE(o.err.size() > 33 &&
                o.err.substr(o.err.size() - 33) == "Runtime error 002 at WriteFont.\r\n")
        << Visible(o.err);
  }
  EXPECT_EQ(DirectoryEntries(dir.Path()), std::vector<std::string>{"in.ttf"});
}

// A 628 KB font whose directory lists 39,000 entries, all but its own ten
// tables tagged head and pointing at head; with `straddle` the last one
// starts 4 bytes into head instead.
std::string ManyHeadsFont(bool straddle) {
  std::vector<fontgen::SfntTable> tables = fontgen::BasicFontTables();
  tables.push_back({"name", fontgen::NameTable(fontgen::StandardNames("Orchard", "Bold"))});
  const std::string base = fontgen::AssembleSfnt(tables);
  const std::vector<fontgen::DirectoryEntry> dir = fontgen::ReadDirectory(base);
  constexpr size_t kEntries = 39000;
  const uint32_t shift = static_cast<uint32_t>(16 * (kEntries - dir.size()));
  std::string font = base.substr(0, 12);
  PutBe16(font, 4, kEntries);
  auto entry = [&font](const std::string& tag, uint32_t offset, uint32_t length) {
    std::string e = tag + std::string(12, '\0');
    PutBe32(e, 8, offset);
    PutBe32(e, 12, length);
    font += e;
  };
  fontgen::DirectoryEntry head{};
  for (const fontgen::DirectoryEntry& e : dir) {
    entry(e.tag, e.offset + shift, e.length);
    if (e.tag == "head") head = e;
  }
  for (size_t i = dir.size(); i < kEntries; ++i) {
    const bool last = i + 1 == kEntries;
    entry("head", head.offset + shift + (straddle && last ? 4 : 0), straddle && last ? 20 : head.length);
  }
  return font + base.substr(12 + 16 * dir.size());
}

// Checking so many entries against each other must not take the time of
// their square (no test of speed: the run must just end, and it once took
// 21 seconds of CPU).
TEST(Faults, DirectoryOfThirtyNineThousandHeadEntries) {
  for (const bool straddle : {false, true}) {
    SCOPED_TRACE(straddle ? "one entry over head's bytes" : "duplicates of head");
    TempDir dir;
    const std::string font = ManyHeadsFont(straddle);
    ASSERT_GT(font.size(), 620000u);
    ASSERT_LE(font.size(), 649235u);
    dir.Write("many.ttf", font);
    const BatchResult renamed = RunWithoutTerminal({"many.ttf", "out.ttf", "Zefirin"}, dir.Path());
    EXPECT_EQ(renamed.status, Exited(straddle ? 1 : 0)) << Describe(renamed.status);
    if (straddle) {
      EXPECT_NE(renamed.err.find("The head table overlaps another table.\r\n"), std::string::npos);
      EXPECT_EQ(DirectoryEntries(dir.Path()), std::vector<std::string>{"many.ttf"});
    } else {
      const BatchResult listed = RunWithoutTerminal({"out.ttf"}, dir.Path());
      EXPECT_NE(listed.out.find(ListingLine({kListingFamily, "Zefirin"})), std::string::npos);
    }
  }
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

// The descriptor of the new output that the traced binary holds open in
// dir (named or not), as a path under /proc; empty while it has none.
std::string OutputDescriptor(pid_t child, const std::string& dir) {
  const std::string fds = "/proc/" + std::to_string(child) + "/fd";
  for (const std::string& n : DirectoryEntries(fds)) {
    char target[4096];
    const ssize_t length = readlink((fds + "/" + n).c_str(), target, sizeof target);
    if (length <= 0) continue;
    const std::string path(target, size_t(length));
    if (path.rfind(dir + "/", 0) != 0) continue;
    const std::string name = path.substr(dir.size() + 1);
    if (name != "in.ttf" && name != "old.ttf") return fds + "/" + n;
  }
  return "";
}

// When the signal goes: as the output is being written, or once it is
// complete and its flush or its link is held back.
struct SignalMoment {
  const char* inject;     // the strace fault injection that holds the moment back
  size_t completeSize;    // 0: as soon as the output is open
  bool refuseUnnamed = false;  // as on a file system without unnamed files
  bool named = false;          // once the temporary file has its name
};

// True while dir holds a temporary file by name.
bool HoldsNamedTemporary(const std::string& dir) {
  for (const std::string& name : DirectoryEntries(dir)) {
    if (name.rfind(".glyphtag-", 0) == 0) return true;
  }
  return false;
}

// Which of the binary's openat calls, counted as strace's when= counts them,
// asks for the output's unnamed file (O_TMPFILE), from a run of args left
// alone; 0 when none does. Refusing that one call with EOPNOTSUPP is what a
// file system without unnamed files answers.
int UnnamedFileOpenat(const std::vector<std::string>& args, const std::string& font) {
  TempDir dir;
  dir.Write("in.ttf", font);
  dir.Write("old.ttf", "the old output");
  std::vector<std::string> words = {"ASAN_OPTIONS=detect_leaks=0", "strace", "-o",
                                    dir.File("trace.txt"), "-e", "trace=openat", "--",
                                    GLYPHTAG_BINARY};
  words.insert(words.end(), args.begin(), args.end());
  if (!(RunWithoutTerminal(words, dir.Path(), "/usr/bin/env").status == Exited(0))) return 0;
  std::istringstream trace(ReadFileBytes(dir.File("trace.txt")));
  int number = 0, unnamed = 0;
  for (std::string line; std::getline(trace, line);) {
    if (line.rfind("openat(", 0) != 0) continue;
    ++number;
    if (line.find("O_TMPFILE") != std::string::npos) unnamed = number;
  }
  return unnamed;
}

// Runs the binary under strace, which holds back the system call of the
// moment so a signal can arrive in it (and refuses openat call number
// refuseOpenat, when not 0); the status is the binary's own, as strace
// passes it on. With ignoredAtStart the binary starts with the signal
// ignored, as nohup starts it with SIGHUP.
ExitStatus SignalDuringTheWrite(const std::vector<std::string>& args, const TempDir& dir,
                                int sig, const SignalMoment& moment, int refuseOpenat,
                                bool ignoredAtStart, std::string& screen) {
  const std::string errFile = dir.File("stderr.txt");
  std::string syscalls = std::string(moment.inject).substr(0, std::string(moment.inject).find(':'));
  if (refuseOpenat > 0) syscalls += ",openat";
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
    // SIGQUIT and SIGXCPU dump core: not into the directory under test.
    const struct rlimit noCore = {0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    if (ignoredAtStart) signal(sig, SIG_IGN);
    std::vector<std::string> words = {"strace", "-o", "/dev/null", "-e", "trace=" + syscalls,
                                      "-e", std::string("inject=") + moment.inject};
    if (refuseOpenat > 0) {
      words.push_back("-e");
      words.push_back("inject=openat:error=EOPNOTSUPP:when=" + std::to_string(refuseOpenat));
    }
    words.push_back("--");
    words.push_back(GLYPHTAG_BINARY);
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    execvp("strace", argv.data());
    _exit(127);
  }
  // The traced binary is strace's child; its output descriptor shows the
  // write began, its size that it ended.
  pid_t child = 0;
  for (int tries = 0; tries < 1000 && child == 0; ++tries) {
    std::ifstream children("/proc/" + std::to_string(tracer) + "/task/" +
                           std::to_string(tracer) + "/children");
    children >> child;
    const std::string output = child > 0 ? OutputDescriptor(child, dir.File("work")) : "";
    struct stat st;
    const bool ready = !output.empty() && stat(output.c_str(), &st) == 0 &&
                       size_t(st.st_size) >= moment.completeSize &&
                       (!moment.named || HoldsNamedTemporary(dir.File("work")));
    if (!ready) child = 0;
    if (child == 0) usleep(10000);
  }
  if (child > 0) kill(child, sig);
  int raw = 0;
  waitpid(tracer, &raw, 0);
  screen = ReadFileBytes(errFile);
  if (child == 0) return {};
  return WIFEXITED(raw) ? Exited(WEXITSTATUS(raw)) : Killed(WTERMSIG(raw));
}

// True when files in dir can be made without a name (O_TMPFILE).
bool UnnamedFilesIn(const std::string& dir) {
  const int fd = open(dir.c_str(), O_TMPFILE | O_WRONLY, 0600);
  if (fd < 0) return false;
  close(fd);
  return true;
}

// The interrupt ends the run by SIGINT itself, as a shell needs to see it.
bool EndedByInterrupt(const ExitStatus& status) { return status == Killed(SIGINT); }

TEST(Faults, SignalDuringTheWriteLeavesEveryFileAsItWas) {
  if (system("strace -V >/dev/null 2>&1") != 0) GTEST_SKIP() << "strace is not installed";
  const std::string font = BigFont();
  // The output's size, from a run left alone.
  TempDir sizing;
  sizing.Write("in.ttf", font);
  ASSERT_EQ(RunWithoutTerminal({"in.ttf", "out.ttf", "Zefirin"}, sizing.Path()).status, Exited(0));
  const std::string renamed = ReadFileBytes(sizing.File("out.ttf"));
  const size_t outputSize = renamed.size();
  // Each write held back 0.1 s; or the flush 1.5 s, the slow step on a USB
  // stick, when the rename must still not happen.
  const SignalMoment writing = {"write:delay_enter=100000", 0};
  const SignalMoment flushing = {"fsync:delay_enter=1500000", outputSize};
  // The temporary file by name: where the file system offers no unnamed
  // files, or once the unnamed one is linked to its name before the rename.
  const SignalMoment writingNamed = {"write:delay_enter=100000", 0, true, true};
  const SignalMoment linked = {"linkat:delay_exit=1500000", outputSize, false, true};
  struct Case {
    int sig;
    SignalMoment moment;
    bool ignoredAtStart = false;  // then the run goes on and writes the font
  };
  std::vector<Case> cases = {{SIGINT, writing}, {SIGTERM, writing}, {SIGHUP, writing},
                             {SIGINT, flushing}, {SIGTERM, flushing},
                             {SIGHUP, writingNamed, true}};
  // Every signal whose default action ends the process removes the named
  // temporary file first, and ends it as that signal.
  for (const int sig : {SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGIO, SIGPWR, SIGSTKFLT,
                        SIGXCPU, SIGQUIT, SIGRTMIN, SIGRTMAX}) {
    cases.push_back({sig, writingNamed});
  }
  if (UnnamedFilesIn(sizing.Path())) {
    cases.push_back({SIGUSR1, linked});
    // A kill -9 leaves nothing behind only where the new file has no name.
    cases.push_back({SIGKILL, writing});
  }
  const std::vector<std::vector<std::string>> runs = {{"in.ttf", "old.ttf", "Zefirin", "/r"},
                                                      {"in.ttf", "*", "Zefirin", "/r"}};
  std::vector<int> unnamedOpenat;
  for (const std::vector<std::string>& args : runs) {
    unnamedOpenat.push_back(UnnamedFileOpenat(args, font));
  }
  for (const Case& c : cases) {
    for (size_t run = 0; run < runs.size(); ++run) {
      const std::vector<std::string>& args = runs[run];
      SCOPED_TRACE(std::string(strsignal(c.sig)) + (c.ignoredAtStart ? " ignored at start" : "") +
                   " in " + c.moment.inject +
                   (c.moment.refuseUnnamed ? " without unnamed files, " : ", ") + args[1]);
      TempDir dir;
      dir.MakeDirectory("work");
      dir.Write("work/in.ttf", font);
      dir.Write("work/old.ttf", "the old output");
      std::string screen;
      const ExitStatus status =
          SignalDuringTheWrite(args, dir, c.sig, c.moment,
                               c.moment.refuseUnnamed ? unnamedOpenat[run] : 0, c.ignoredAtStart, screen);
      if (c.ignoredAtStart) {
        EXPECT_EQ(status, Exited(0)) << Describe(status);
        const std::string target = dir.File(args[1] == "*" ? "work/in.ttf" : "work/old.ttf");
        EXPECT_TRUE(ReadFileBytes(target) == renamed) << "not written";
        EXPECT_EQ(DirectoryEntries(dir.File("work")), (std::vector<std::string>{"in.ttf", "old.ttf"}));
        continue;
      }
      if (c.sig == SIGINT) {
        EXPECT_TRUE(EndedByInterrupt(status)) << Describe(status);
        EXPECT_NE(screen.find("^C\r\n"), std::string::npos) << screen;
      } else {
        EXPECT_EQ(status, Killed(c.sig)) << Describe(status);
      }
      EXPECT_TRUE(ReadFileBytes(dir.File("work/in.ttf")) == font) << "the input changed";
      EXPECT_TRUE(ReadFileBytes(dir.File("work/old.ttf")) == "the old output") << "replaced";
      EXPECT_EQ(DirectoryEntries(dir.File("work")), (std::vector<std::string>{"in.ttf", "old.ttf"}));
    }
  }
}

bool StraceInstalled() { return system("strace -V >/dev/null 2>&1") == 0; }

// A new output gets the permissions the kernel gives any new file, as a file
// that touch makes beside it: 0666 less the umask, or what the directory's
// default ACL says, whether the new file had a name from the start or not.
TEST(Faults, NewOutputHasThePermissionsOfAnyNewFile) {
  if (system("setfacl --version >/dev/null 2>&1") != 0) {
    GTEST_SKIP() << "setfacl is not installed (the acl package)";
  }
  const std::string font = SmallFont();
  const std::vector<std::string> args = {"in.ttf", "out.ttf", "Zefirin"};
  const int unnamedOpenat = StraceInstalled() ? UnnamedFileOpenat(args, font) : 0;
  struct Case {
    const char* name;
    const char* umask;
    bool defaultAcl;  // nobody may read and write new files there
    uint32_t mode;
  };
  const std::vector<Case> cases = {
      {"umask 022", "022", false, 0644},
      {"umask 027", "027", false, 0640},
      {"default ACL", "077", true, 0664},  // the ACL's mask, not the umask
  };
  for (const bool named : {false, true}) {
    if (named && unnamedOpenat == 0) continue;  // no strace, or no unnamed files anyway
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (named ? ", named from the start" : ""));
      TempDir dir;
      dir.MakeDirectory("fonts");
      ASSERT_EQ(chmod(dir.File("fonts").c_str(), 0755), 0);  // what the default ACL starts from
      if (c.defaultAcl &&
          system(("setfacl -d -m u:nobody:rwx " + dir.File("fonts") + " 2>/dev/null").c_str()) != 0) {
        GTEST_SKIP() << "the file system of " << dir.Path() << " refuses ACLs";
      }
      dir.Write("fonts/in.ttf", font);
      const std::string refuse =
          named ? "ASAN_OPTIONS=detect_leaks=0 strace -o /dev/null -e trace=openat "
                  "-e inject=openat:error=EOPNOTSUPP:when=" + std::to_string(unnamedOpenat) + " "
                : "";
      const std::string script = std::string("umask ") + c.umask + " && " + refuse +
                                 GLYPHTAG_BINARY " in.ttf out.ttf Zefirin 2>/dev/null && touch touched"
                                 " && getfacl -c out.ttf && echo == && getfacl -c touched";
      const BatchResult r = RunWithoutTerminal({"-c", script}, dir.File("fonts"), "/bin/sh");
      ASSERT_EQ(r.status, Exited(0)) << Describe(r.status) << r.out << r.err;
      const size_t split = r.out.find("\n==\n");
      ASSERT_NE(split, std::string::npos) << r.out;
      EXPECT_EQ(r.out.substr(0, split + 1), r.out.substr(split + 4)) << "the output's ACL, then touch's";
      EXPECT_EQ(PermissionBits(dir.File("fonts/out.ttf")), c.mode);
      EXPECT_EQ(PermissionBits(dir.File("fonts/touched")), c.mode);
      EXPECT_EQ(DirectoryEntries(dir.File("fonts")),
                (std::vector<std::string>{"in.ttf", "out.ttf", "touched"}));
    }
  }
}

// What strace saw of a run of the binary (one system call a line, the pid
// that -f puts first taken off), and the run's outcome.
struct TracedRun {
  BatchResult result;
  std::vector<std::string> calls;
};

TracedRun RunTraced(const std::vector<std::string>& straceOptions,
                    const std::vector<std::string>& args, const TempDir& dir) {
  std::vector<std::string> words = {"ASAN_OPTIONS=detect_leaks=0", "strace", "-f", "-o",
                                    dir.File("trace.txt")};
  words.insert(words.end(), straceOptions.begin(), straceOptions.end());
  words.push_back("--");
  words.push_back(GLYPHTAG_BINARY);
  words.insert(words.end(), args.begin(), args.end());
  TracedRun run;
  run.result = RunWithoutTerminal(words, dir.File("work"), "/usr/bin/env");
  std::istringstream trace(ReadFileBytes(dir.File("trace.txt")));
  for (std::string line; std::getline(trace, line);) {
    const size_t call = line.find_first_not_of("0123456789 ");
    if (call != std::string::npos) run.calls.push_back(line.substr(call));
  }
  return run;
}

// After the rename the directory is flushed too, so that the new name
// survives a crash as the bytes do: a new output and a replaced one.
TEST(Faults, DirectoryIsFlushedAfterTheRename) {
  if (!StraceInstalled()) GTEST_SKIP() << "strace is not installed";
  const std::string font = SmallFont();
  for (const char* output : {"out.ttf", "old.ttf"}) {
    SCOPED_TRACE(output);
    TempDir dir;
    dir.MakeDirectory("work");
    dir.Write("work/in.ttf", font);
    dir.Write("work/old.ttf", "the old output");
    const TracedRun run = RunTraced({"-y", "-e", "trace=fsync,rename,renameat,renameat2"},
                                    {"in.ttf", output, "Zefirin", "/r"}, dir);
    ASSERT_EQ(run.result.status, Exited(0)) << Describe(run.result.status) << run.result.err;
    char real[PATH_MAX];
    ASSERT_NE(realpath(dir.File("work").c_str(), real), nullptr);
    std::string seen;
    for (const std::string& call : run.calls) seen += call + "\n";
    // -y shows each descriptor with its path: the file's, then the directory's.
    size_t rename = 0;
    while (rename < run.calls.size() && run.calls[rename].rfind("rename", 0) != 0) ++rename;
    ASSERT_LT(rename, run.calls.size()) << seen;
    ASSERT_NE(run.calls[rename].find(std::string("\"") + output + "\""), std::string::npos) << seen;
    ASSERT_LT(rename + 1, run.calls.size()) << seen;
    const std::string& flush = run.calls[rename + 1];
    EXPECT_EQ(flush.rfind("fsync(", 0), 0u) << seen;
    EXPECT_NE(flush.find(std::string("<") + real + ">) = 0"), std::string::npos) << seen;
    ASSERT_GT(rename, 0u) << "the file itself is flushed before the rename:\n" << seen;
    EXPECT_EQ(run.calls[rename - 1].rfind("fsync(", 0), 0u) << seen;
  }
}

// The directory's flush failing is a failed write, reported as the file's own
// flush is, though the output already holds the new font; a file system that
// cannot flush a directory at all (EINVAL, EOPNOTSUPP) is no failure.
TEST(Faults, FailedFlushOfTheDirectory) {
  if (!StraceInstalled()) GTEST_SKIP() << "strace is not installed";
  const std::string font = SmallFont();
  const std::string renamed = Renamed(font, {"Zefirin"});
  struct Case {
    const char* error;
    int code;
  };
  for (const Case& c : {Case{"EIO", 162}, Case{"ENOSPC", 101}, Case{"EINVAL", 0},
                        Case{"EOPNOTSUPP", 0}}) {
    SCOPED_TRACE(c.error);
    TempDir dir;
    dir.MakeDirectory("work");
    dir.Write("work/in.ttf", font);
    dir.Write("work/old.ttf", "the old output");
    ASSERT_EQ(chmod(dir.File("work/old.ttf").c_str(), 0640), 0);
    // The second flush is the directory's, after the file's own.
    const TracedRun run =
        RunTraced({"-e", "trace=fsync", "-e", std::string("inject=fsync:error=") + c.error + ":when=2"},
                  {"in.ttf", "old.ttf", "Zefirin", "/r"}, dir);
    EXPECT_EQ(run.result.status, Exited(c.code)) << Describe(run.result.status) << run.result.err;
    char line[64];
    std::snprintf(line, sizeof line, "Runtime error %03d at WriteFont.\r\n", c.code);
    EXPECT_EQ(run.result.out, c.code != 0 ? std::string(line) : std::string());
    EXPECT_EQ(run.calls.size(), 3u);  // two flushes and strace's line on the end
    EXPECT_TRUE(ReadFileBytes(dir.File("work/old.ttf")) == renamed) << "renamed before the flush";
    EXPECT_EQ(PermissionBits(dir.File("work/old.ttf")), 0640u);
    EXPECT_EQ(DirectoryEntries(dir.File("work")), (std::vector<std::string>{"in.ttf", "old.ttf"}));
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
