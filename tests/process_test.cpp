// The built program as a user meets it: exit codes, what reaches the screen,
// the keyboard on a real terminal, and the terminal left as it was found.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "fontbuilder.h"
#include "process_support.h"
#include "test_keys.h"

namespace {

// in.ttf holds no TrueType tables, so a run that gets through the command line
// is stopped by the font check with this report.
const std::string kNotAFont =
    "Unable to process IN.TTF.\r\n"
    "The file may not contain a TrueType font, or the font may be defective.\r\n"
    "The file doesn't contain any of the 10 tables that must be present in every\r\n"
    "TrueType font.\r\n";


// A row of text from pages 1 and 2, without its line end: on a terminal the
// pager may reach the next row by moving the cursor.
const std::string kPageOneText =
    "   This program allows you to change the names specified as font family name,";
const std::string kPageTwoText =
    "   A third argument is optional.  If present, it specifies the new font family";
const std::string kPageOneFooter = "PgDn: next page" + std::string(45, ' ') + "Esc: return to DOS";
const std::string kReusePrompt = "OUT.TTF already exists.  Do you want to reuse it? (y/n) ";

std::string Repeat(const std::string& s, size_t n) {
  std::string out;
  for (size_t i = 0; i < n; ++i) out += s;
  return out;
}

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

bool EndsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// Checks the four banner lines at the start of text; rest gets what follows.
testing::AssertionResult StartsWithBanner(const std::string& text, std::string* rest = nullptr) {
  std::vector<std::string> lines;
  size_t pos = 0;
  for (int i = 0; i < 4; ++i) {
    const size_t end = text.find("\r\n", pos);
    if (end == std::string::npos) {
      return testing::AssertionFailure() << "fewer than 4 lines:\n" << Visible(text);
    }
    lines.push_back(text.substr(pos, end - pos));
    pos = end + 2;
  }
  const std::string rule = Repeat("═", 77);
  if (lines[0] != "╔" + rule + "╗") return testing::AssertionFailure() << "line 1: " << lines[0];
  if (lines[1] != "║" + std::string(32, ' ') + "GLYPHTAG 2.0" + std::string(33, ' ') + "║") {
    return testing::AssertionFailure() << "line 2: " << lines[1];
  }
  if (lines[3] != "╚" + rule + "╝") return testing::AssertionFailure() << "line 4: " << lines[3];
  // Line 3: the maker's notice centred between the bars, an odd space on the right.
  const std::string bar = "║";
  const std::string& notice = lines[2];
  if (notice.size() != 2 * bar.size() + 77 || notice.compare(0, bar.size(), bar) != 0 ||
      !EndsWith(notice, bar)) {
    return testing::AssertionFailure() << "line 3: " << notice;
  }
  const std::string inner = notice.substr(bar.size(), 77);
  const size_t first = inner.find_first_not_of(' ');
  const size_t last = inner.find_last_not_of(' ');
  if (first == std::string::npos) return testing::AssertionFailure() << "line 3 has no notice";
  const size_t left = first, right = 76 - last;
  if (right != left && right != left + 1) {
    return testing::AssertionFailure() << "notice not centred: " << left << " left, " << right
                                       << " right";
  }
  if (rest != nullptr) *rest = text.substr(pos);
  return testing::AssertionSuccess();
}

bool IsValidUtf8(const std::string& text) {
  size_t i = 0;
  while (i < text.size()) {
    const auto b = static_cast<unsigned char>(text[i]);
    const size_t n = b < 0x80 ? 1 : (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3
                                : (b & 0xF8) == 0xF0 ? 4 : 0;
    if (n == 0 || (n == 2 && b < 0xC2) || i + n > text.size()) return false;
    for (size_t k = 1; k < n; ++k) {
      if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
    }
    i += n;
  }
  return true;
}

testing::AssertionResult NoSanitizerReport(const std::string& text) {
  if (Contains(text, "runtime error:") || Contains(text, "Sanitizer")) {
    return testing::AssertionFailure() << Visible(text);
  }
  return testing::AssertionSuccess();
}

struct Sgr {
  size_t at = std::string::npos;
  std::string text;
};

// The last colour sequence (ESC [ ... m) that starts before position end.
Sgr LastSgrBefore(const std::string& text, size_t end = std::string::npos) {
  Sgr found;
  for (size_t pos = text.find("\x1b["); pos != std::string::npos && pos < end;
       pos = text.find("\x1b[", pos + 1)) {
    const size_t stop = text.find_first_not_of("0123456789;", pos + 2);
    if (stop != std::string::npos && text[stop] == 'm') {
      found = {pos, text.substr(pos, stop + 1 - pos)};
    }
  }
  return found;
}

// The last cursor move (ESC [ row ; col H) that starts before position end.
std::string LastCursorMoveBefore(const std::string& text, size_t end) {
  std::string found;
  for (size_t pos = text.find("\x1b["); pos != std::string::npos && pos < end;
       pos = text.find("\x1b[", pos + 1)) {
    const size_t stop = text.find_first_not_of("0123456789;", pos + 2);
    if (stop != std::string::npos && text[stop] == 'H') found = text.substr(pos, stop + 1 - pos);
  }
  return found;
}

// A working directory with an input, a real font, an existing output, a
// directory of two files and a FIFO.
class Workspace {
 public:
  Workspace() {
    dir.Write("in.ttf", "stands in for a font");
    fontgen::FontRecipe recipe;
    recipe.family = "Orchard";
    dir.Write("font.ttf", fontgen::BuildFont(recipe));
    dir.Write("out.ttf", "an earlier output");
    dir.MakeDirectory("Fonts.d");
    dir.Write("Fonts.d/a.ttf", "a font in Fonts.d");
    dir.Write("Fonts.d/b.ttf", "another font in Fonts.d");
    if (mkfifo(dir.File("pipe.ttf").c_str(), 0644) != 0) ADD_FAILURE() << "mkfifo";
  }
  // Every entry with its bytes (the directory and the FIFO have none), and
  // the directory's.
  std::vector<std::string> Contents() const {
    std::vector<std::string> all;
    for (const std::string& name : DirectoryEntries(dir.Path())) {
      const bool file = name != "pipe.ttf" && name != "Fonts.d";
      all.push_back(name + (file ? ": " + ReadFileBytes(dir.File(name)) : ""));
    }
    for (const std::string& name : DirectoryEntries(dir.File("Fonts.d"))) {
      all.push_back("Fonts.d/" + name + ": " + ReadFileBytes(dir.File("Fonts.d/" + name)));
    }
    return all;
  }
  TempDir dir;
};

// --- Batch runs: no controlling terminal, standard input from /dev/null ---

// An argument that starts with this stands for the workspace's absolute path.
const std::string kWorkspace = "@WORKSPACE";

struct BatchCase {
  const char* name;
  std::vector<std::string> args;
  int code;
  std::string afterBanner;  // everything on standard error after the banner
};

void PrintTo(const BatchCase& c, std::ostream* os) { *os << c.name; }

class BatchRun : public testing::TestWithParam<BatchCase> {};

TEST_P(BatchRun, WritesBannerAndOutcomePlainlyToStandardError) {
  const BatchCase& c = GetParam();
  Workspace ws;
  const std::vector<std::string> before = ws.Contents();
  std::vector<std::string> args = c.args;
  for (std::string& arg : args) {
    if (arg.rfind(kWorkspace, 0) == 0) arg.replace(0, kWorkspace.size(), ws.dir.Path());
  }
  const BatchResult r = RunWithoutTerminal(args, ws.dir.Path());
  EXPECT_EQ(ws.Contents(), before) << "no file written, none changed";
  EXPECT_EQ(r.status, Exited(c.code)) << Describe(r.status);
  std::string rest;
  ASSERT_TRUE(StartsWithBanner(r.err, &rest));
  EXPECT_EQ(Visible(rest), Visible(c.afterBanner));
  EXPECT_FALSE(Contains(r.err, kEsc)) << "no escapes when standard error is not a terminal";
  EXPECT_EQ(r.out, "");
}

const std::string kDeclined = kReusePrompt + "n\r\n";
const std::string kEditorNeedsATerminal =
    "The name editor needs a terminal.\r\n"
    "Give the new family name as an argument to rename the font without one.\r\n";
const std::string kQuoteTheStar =
    "The output and the first word of the family name both name files in one\r\n"
    "directory, as when the shell expands an unquoted *.  Quote the star: '*'.\r\n";
// A name of 300 characters, and how the message shows it: in capitals, within
// the 255 characters of a message.
const std::string kOverlongName(300, 'x');
const std::string kNameTooLong =
    ("The file name is too long: " + std::string(255, 'X') + ".").substr(0, 255) + "\r\n";

const std::string kNoFamily =
    "Argument list gives no family name, only quotation marks or spaces.\r\n";
std::string LateOption(const std::string& word) {
  return "The option " + word + " is out of place: options come first.\r\n" +
         "A file of that name is reached as ./" + word + ", and a family name as '" + word +
         "'.\r\n";
}

INSTANTIATE_TEST_SUITE_P(
    Outcomes, BatchRun,
    testing::Values(
        BatchCase{"MissingInput", {"nofile.ttf"}, 1, "Can't find file NOFILE.TTF.\r\n"},
        BatchCase{"DirectoryAsInput", {"Fonts.d"}, 1, "FONTS.D is a directory, not a font file.\r\n"},
        BatchCase{"DotAsInput", {"."}, 1, ". is a directory, not a font file.\r\n"},
        // An empty or blank word in a file's place never moves the family
        // into the output's ("Park" is no file written), and is no help.
        BatchCase{"EmptyFont", {"", "font.ttf", "Park", "Avenue", "/r"}, 1,
                  "The font file name is empty.\r\n"},
        BatchCase{"EmptyOutput", {"font.ttf", "", "Park", "Avenue", "/r"}, 1,
                  "The output file name is empty.\r\n"},
        BatchCase{"BlankOutput", {"font.ttf", " ", "Park", "/r"}, 1,
                  "The output file name is blank.\r\n"},
        BatchCase{"OnlyAnEmptyWord", {""}, 1, "The font file name is empty.\r\n"},
        BatchCase{"HelpAfterAnEmptyWord", {"", "--help"}, 1, LateOption("--help")},
        // Beside another word the answers are no file either.
        BatchCase{"HelpBesideAFile", {"--help", "font.ttf"}, 1, LateOption("--help")},
        BatchCase{"VersionBesideFiles", {"-V", "font.ttf", "new.ttf", "X"}, 1, LateOption("-V")},
        // "--" ends only the leading options.
        BatchCase{"EndOfOptionsBeforeTheFamily", {"font.ttf", "new.ttf", "--", "Fam"}, 1,
                  LateOption("--")},
        BatchCase{"HelpOptionNotFirst", {"nofile.ttf", "/?"}, 1,
                  "Can't find file NOFILE.TTF.\r\n"},
        BatchCase{"InputAlone", {"in.ttf"}, 1, kNotAFont},
        BatchCase{"NewOutput", {"in.ttf", "new.ttf"}, 1, kNotAFont},
        BatchCase{"ExistingOutputDeclinedWithoutKeyboard", {"in.ttf", "out.ttf"}, 1, kDeclined},
        BatchCase{"StarIsTheInput", {"in.ttf", "*"}, 1,
                  "IN.TTF already exists.  Do you want to reuse it? (y/n) n\r\n"},
        BatchCase{"ReuseOptionAfterFamily", {"in.ttf", "out.ttf", "Park", "/r"},
                  1, kNotAFont},
        BatchCase{"ReuseOptionAlone", {"in.ttf", "out.ttf", "/R"}, 1, kNotAFont},
        BatchCase{"ReuseOptionOnlyLast", {"in.ttf", "out.ttf", "/r", "Park"}, 1, kDeclined},
        BatchCase{"UnmatchedSingleQuote", {"in.ttf", "new.ttf", "'Park"}, 1,
                  "Argument list contains unmatched single quotation mark.\r\n"},
        BatchCase{"MatchedSingleQuotes", {"in.ttf", "new.ttf", "'Park", "Avenue'"},
                  1, kNotAFont},
        // No family is written of quotation marks and spaces alone, nor read.
        BatchCase{"LoneSingleQuote", {"in.ttf", "new.ttf", "'"}, 1, kNoFamily},
        BatchCase{"EmptyFamilyOverTheInput", {"font.ttf", "*", "''", "/r"}, 1, kNoFamily},
        BatchCase{"EmptyFamilyInDoubleQuotes", {"font.ttf", "new.ttf", "'\"\"'", "/a"}, 1, kNoFamily},
        BatchCase{"TwoLoneQuotes", {"font.ttf", "new.ttf", "'", "'"}, 1, kNoFamily},
        BatchCase{"BlankFamilyInQuotes", {"font.ttf", "new.ttf", "\" \"", "/a", "/r"}, 1, kNoFamily},
        // An option word after the first is neither a name nor a file.
        BatchCase{"OptionAfterTheFamily", {"font.ttf", "new.ttf", "Newname", "-q"}, 1,
                  LateOption("-q")},
        BatchCase{"OptionBeforeTheReuseOption", {"font.ttf", "new.ttf", "Newname", "--quiet", "/r"},
                  1, LateOption("--quiet")},
        BatchCase{"OptionAsTheFamily", {"font.ttf", "new.ttf", "--json"}, 1, LateOption("--json")},
        BatchCase{"OptionAsTheOutput", {"font.ttf", "-q"}, 1, LateOption("-q")},
        BatchCase{"UnmatchedDoubleQuote", {"in.ttf", "new.ttf", "\"Park", "Avenue"}, 1,
                  "Argument list contains unmatched double quotation mark.\r\n"},
        BatchCase{"UnmatchedDoubleInsideSingle", {"in.ttf", "new.ttf", "'\"Park'"}, 1,
                  "Argument list contains unmatched double quotation mark.\r\n"},
        // A FIFO would wait forever for a writer.
        BatchCase{"FifoAsInput", {"pipe.ttf"}, 1, "PIPE.TTF is not a regular file.\r\n"},
        BatchCase{"FifoAsInputOfARename", {"pipe.ttf", "o.ttf", "Foo", "/r"}, 1,
                  "PIPE.TTF is not a regular file.\r\n"},
        // A script must not take an editor that cannot run for success.
        BatchCase{"EditorNeedsATerminal", {"font.ttf", "new.ttf"}, 1, kEditorNeedsATerminal},
        BatchCase{"EmptyFamilyLeavesTheEditor", {"font.ttf", "new.ttf", "", "/r"}, 1,
                  kEditorNeedsATerminal},
        BatchCase{"BlankFamilyIsNoWord", {"font.ttf", "new.ttf", " ", "\t"}, 1,
                  kEditorNeedsATerminal},
        // "glyphtag in.ttf * Park Avenue /r" as the shell passes it.
        BatchCase{"ExpandedStar",
                  {"in.ttf", "Fonts.d", "font.ttf", "in.ttf", "out.ttf", "pipe.ttf", "Park",
                   "Avenue", "/r"},
                  1, kQuoteTheStar},
        BatchCase{"ExpandedStarForTheEditor", {"font.ttf", "font.ttf", "in.ttf", "out.ttf"}, 1,
                  kQuoteTheStar},
        // A real font renamed over another file but for the refusal:
        // "glyphtag font.ttf Fonts.d/* Park /r", "./*.ttf" and "$PWD/Fonts.d/*".
        BatchCase{"ExpandedStarInADirectory",
                  {"font.ttf", "Fonts.d/a.ttf", "Fonts.d/b.ttf", "Park", "/r"}, 1, kQuoteTheStar},
        BatchCase{"ExpandedDotStar",
                  {"font.ttf", "./font.ttf", "./in.ttf", "./out.ttf", "./pipe.ttf", "Park", "/r"},
                  1, kQuoteTheStar},
        BatchCase{"ExpandedStarInAnAbsoluteDirectory",
                  {"font.ttf", kWorkspace + "/Fonts.d/a.ttf", kWorkspace + "/Fonts.d/b.ttf", "Park",
                   "/r"},
                  1, kQuoteTheStar},
        // A family word that is also a file here, the output in another directory.
        BatchCase{"FamilyWordOfAFileHereOutputElsewhere",
                  {"in.ttf", "Fonts.d/a.ttf", "font.ttf", "/r"}, 1, kNotAFont},
        // The system's ENAMETOOLONG: no file can have that name.
        BatchCase{"InputNameTooLong", {kOverlongName}, 1, kNameTooLong}),
    CaseName());

// A chain of directories whose whole path is longer than the system takes
// (4,096 bytes): made, and removed, one directory at a time, as no path
// reaches its end.
class DeepDirectory {
 public:
  DeepDirectory(const std::string& top, const std::string& part) : part_(part) {
    levels_.push_back(open(top.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    while (levels_.back() >= 0 && path_.size() <= 4096) {
      if (mkdirat(levels_.back(), part.c_str(), 0755) != 0) break;
      levels_.push_back(openat(levels_.back(), part.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
      path_ += part + "/";
    }
  }
  ~DeepDirectory() {
    unlinkat(levels_.back(), file_.c_str(), 0);
    for (size_t k = levels_.size() - 1; k > 0; --k) {
      close(levels_[k]);
      unlinkat(levels_[k - 1], part_.c_str(), AT_REMOVEDIR);
    }
    close(levels_[0]);
  }
  DeepDirectory(const DeepDirectory&) = delete;
  DeepDirectory& operator=(const DeepDirectory&) = delete;
  // The path of a new file of these bytes at the bottom, relative to the top;
  // empty when it cannot be made.
  std::string Write(const std::string& name, const std::string& bytes) {
    if (levels_.back() < 0 || path_.size() <= 4096) return "";
    const int fd =
        openat(levels_.back(), name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) return "";
    file_ = name;
    const ssize_t n = write(fd, bytes.data(), bytes.size());
    const bool written = n == static_cast<ssize_t>(bytes.size());
    return close(fd) == 0 && written ? path_ + name : "";
  }

 private:
  std::string part_;
  std::string path_;
  std::string file_;
  std::vector<int> levels_;  // the top, then each directory below it
};

// The system refuses such a path with ENAMETOOLONG whether the file is there or not.
TEST(BatchInput, AnExistingFileAtAPathTooLongIsSaidToHaveANameTooLong) {
  TempDir dir;
  const std::string part(200, 'd');
  DeepDirectory deep(dir.Path(), part);
  fontgen::FontRecipe recipe;
  recipe.family = "Orchard";
  const std::string path = deep.Write("in.ttf", fontgen::BuildFont(recipe));
  ASSERT_GT(path.size(), 4096u);

  const BatchResult r = RunWithoutTerminal({path, "out.ttf", "Park", "/r"}, dir.Path());
  EXPECT_EQ(r.status, Exited(1)) << Describe(r.status);
  std::string rest;
  ASSERT_TRUE(StartsWithBanner(r.err, &rest));
  std::string shown = path.substr(0, 255);
  for (char& c : shown) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  EXPECT_EQ(rest, ("The file name is too long: " + shown + ".").substr(0, 255) + "\r\n");
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(DirectoryEntries(dir.Path()), std::vector<std::string>{part}) << "nothing written";
}

// "glyphtag ../in.ttf * Name /r" beside a file named " " or one named "*":
// the words as the shell passed them still show the expanded star.
TEST(BatchInput, AnExpandedStarBesideABlankOrAStarNameIsRefused) {
  for (const std::string odd : {" ", "*"}) {
    SCOPED_TRACE("a file named '" + odd + "'");
    TempDir dir;
    fontgen::FontRecipe recipe;
    recipe.family = "Orchard";
    const std::string font = fontgen::BuildFont(recipe);
    dir.Write("in.ttf", font);
    dir.MakeDirectory("fonts");
    dir.Write("fonts/a.ttf", font);
    dir.Write("fonts/" + odd, "a file");
    const BatchResult r =
        RunWithoutTerminal({"../in.ttf", odd, "a.ttf", "Name", "/r"}, dir.File("fonts"));
    EXPECT_EQ(r.status, Exited(1)) << Describe(r.status);
    std::string rest;
    ASSERT_TRUE(StartsWithBanner(r.err, &rest));
    EXPECT_EQ(rest, odd == " " ? "The output file name is blank.\r\n" : kQuoteTheStar);
    EXPECT_TRUE(ReadFileBytes(dir.File("fonts/a.ttf")) == font) << "a.ttf replaced";
    EXPECT_TRUE(ReadFileBytes(dir.File("in.ttf")) == font) << "in.ttf replaced";
  }
}

// Without a banner (-q first, or --json), the refusal of a repeated or a
// misplaced option is all that is written.
TEST(BatchInput, ARepeatedOrMisplacedOptionIsNamed) {
  Workspace ws;
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{"-q", "-q", "font.ttf"}, "glyphtag: The option -q is given twice.\n"},
      {{"--json", "font.ttf", "--quiet"}, LateOption("--quiet")},
      {{"--json", "font.ttf", "--json"}, "The option --json is given twice.\r\n"},
      {{"-n", "--json", "--dry-run", "font.ttf"}, "The option --dry-run is given twice.\r\n"},
      {{"--json", "font.ttf", "-n"}, LateOption("-n")},
  };
  for (const auto& [args, message] : cases) {
    SCOPED_TRACE(testing::PrintToString(args));
    const BatchResult r = RunWithoutTerminal(args, ws.dir.Path());
    EXPECT_EQ(r.status, Exited(1)) << Describe(r.status);
    EXPECT_EQ(Visible(r.err), Visible(message));
    EXPECT_EQ(r.out, "");
  }
}

// As cp does: the font goes into the directory under the input's file name,
// and the reuse question is about that file.
TEST(BatchInput, ADirectoryAsTheOutputGetsTheInputsFileName) {
  Workspace ws;
  BatchResult r = RunWithoutTerminal({"-q", "font.ttf", "Fonts.d/", "Zed", "/r"}, ws.dir.Path());
  EXPECT_EQ(r.status, Exited(0)) << Visible(r.err);
  EXPECT_TRUE(Contains(RunWithoutTerminal({"Fonts.d/font.ttf"}, ws.dir.Path()).out,
                       ListingLine({kListingFamily, "Zed"})));
  const std::string written = ReadFileBytes(ws.dir.File("Fonts.d/font.ttf"));
  r = RunWithoutTerminal({"font.ttf", "Fonts.d", "Other"}, ws.dir.Path());
  EXPECT_EQ(r.status, Exited(1));
  EXPECT_TRUE(EndsWith(r.err, "FONTS.D/FONT.TTF already exists.  Do you want to reuse it? (y/n) n\r\n"))
      << Visible(r.err);
  EXPECT_TRUE(ReadFileBytes(ws.dir.File("Fonts.d/font.ttf")) == written);
}

// As cp refuses "cp fonts/a.ttf fonts": a directory as the output that holds
// the input names the input itself, refused before anything is read or
// written, with /r too and for the editor; "*" still writes over it, and a
// question about the input reached by another path says what it is.
TEST(BatchInput, AnOutputThatIsTheInputIsRefusedOrAskedAbout) {
  TempDir dir;
  dir.MakeDirectory("fonts");
  dir.Write("fonts/a.ttf", fontgen::StandardFont("Orchard", fontgen::Style::Bold));
  ASSERT_EQ(symlink("fonts", dir.File("lnk").c_str()), 0);
  ASSERT_EQ(link(dir.File("fonts/a.ttf").c_str(), dir.File("hard.ttf").c_str()), 0);
  const std::string font = ReadFileBytes(dir.File("fonts/a.ttf"));
  const std::string refused = " is the input file; '*' as the output writes over it.\r\n";
  struct Case {
    std::vector<std::string> args;
    int code;
    std::string afterBanner;
  };
  const std::vector<Case> cases = {
      {{"fonts/a.ttf", "fonts", "New", "Name", "/r"}, 1, "FONTS/A.TTF" + refused},
      {{"fonts/a.ttf", "fonts/", "New"}, 1, "FONTS/A.TTF" + refused},
      {{"fonts/a.ttf", "lnk", "New", "/r"}, 1, "LNK/A.TTF" + refused},
      {{"fonts/a.ttf", "./lnk//", "New", "/a", "/r"}, 1, "./LNK//A.TTF" + refused},
      {{"fonts/a.ttf", "fonts"}, 1, "FONTS/A.TTF" + refused},
      {{"lnk/a.ttf", "fonts", "New"}, 1, "FONTS/A.TTF" + refused},
      // The input reached by another path, or by a hard link: the question says so.
      {{"fonts/a.ttf", "./fonts/a.ttf", "New"}, 1,
       "./FONTS/A.TTF is the input file.  Do you want to reuse it? (y/n) n\r\n"},
      {{"fonts/a.ttf", "hard.ttf", "New"}, 1,
       "HARD.TTF is the input file.  Do you want to reuse it? (y/n) n\r\n"},
      // Its own name typed: the question as ever.
      {{"fonts/a.ttf", "fonts/a.ttf", "New"}, 1,
       "FONTS/A.TTF already exists.  Do you want to reuse it? (y/n) n\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    const BatchResult r = RunWithoutTerminal(c.args, dir.Path());
    EXPECT_EQ(r.status, Exited(c.code)) << Describe(r.status);
    std::string rest;
    ASSERT_TRUE(StartsWithBanner(r.err, &rest));
    EXPECT_EQ(Visible(rest), Visible(c.afterBanner));
    EXPECT_TRUE(ReadFileBytes(dir.File("fonts/a.ttf")) == font);
    EXPECT_EQ(DirectoryEntries(dir.File("fonts")), std::vector<std::string>{"a.ttf"});
  }
  EXPECT_EQ(DirectoryEntries(dir.Path()), (std::vector<std::string>{"fonts", "hard.ttf", "lnk"}));
  // "*" keeps its meaning.
  EXPECT_EQ(RunWithoutTerminal({"-q", "fonts/a.ttf", "*", "New", "/r"}, dir.Path()).status, Exited(0));
  EXPECT_TRUE(Contains(RunWithoutTerminal({"fonts/a.ttf"}, dir.Path()).out,
                       ListingLine({kListingFamily, "New"})));
}

// -n: the run as without it, but for the write: nothing is asked, nothing
// is written, every line of the real run goes to standard error, and the
// records that would change to standard output. The same command without
// it then says the same and changes exactly the records -n listed.
TEST(DryRun, ListsWhatTheSameCommandWithoutItThenWrites) {
  TempDir dir;
  fontgen::FontRecipe recipe;
  recipe.family = "Orchard \"Q\"";  // a quotation mark, as JSON writes it
  recipe.style = fontgen::Style::Bold;
  recipe.standardNames = true;  // Mac and Microsoft 0 to 6
  const std::string font = fontgen::BuildFont(recipe);
  dir.Write("in.ttf", font);
  dir.Write("ro.ttf", "a read-only one");
  ASSERT_EQ(chmod(dir.File("ro.ttf").c_str(), 0444), 0);
  dir.MakeDirectory("sub");
  const auto line = [](int id, int platform, const std::string& before, const std::string& after) {
    char key[64];
    std::snprintf(key, sizeof key, "name ID %d, platform %d, encoding %d, language 0x%04X: ", id,
                  platform, platform == 3 ? 1 : 0, platform == 3 ? 0x0409 : 0);
    return key + before + " -> " + after + "\n";
  };
  const std::string q = "Orchard \\\"Q\\\"", glued = "Orchard\\\"Q\\\"-Bold";
  const std::string plain =
      line(1, 3, "\"" + q + "\"", "\"Zed\"") + line(4, 3, "\"" + q + " Bold\"", "\"Zed Bold\"");
  std::string whole;
  for (const int platform : {1, 3}) {
    whole += line(1, platform, "\"" + q + "\"", "\"Zed\"") +
             line(3, platform, "\"1.000;NONE;" + glued + "\"", "\"1.000;NONE;Zed-Bold\"") +
             line(4, platform, "\"" + q + " Bold\"", "\"Zed Bold\"") +
             line(6, platform, "\"" + glued + "\"", "\"Zed-Bold\"");
  }
  struct Case {
    std::vector<std::string> args;  // after -q -n
    int code;
    std::string out;
  };
  const std::vector<Case> cases = {
      {{"in.ttf", "new.ttf", "Zed"}, 0, plain},
      {{"in.ttf", "new.ttf", "Zed", "/a"}, 0, whole},
      // The lines after the write, the Windows one among them, as the write gives them.
      {{"in.ttf", "new.ttf", "Abcdefghij", "Klmnopqrst", "Uvwxyzabcd", "E"}, 0,
       line(1, 3, "\"" + q + "\"", "\"Abcdefghij Klmnopqrst Uvwxyzabcd E\"") +
           line(4, 3, "\"" + q + " Bold\"", "\"Abcdefghij Klmnopqrst Uvwxyzabcd E Bold\"")},
      // An existing output: no question, as if the answer were yes.
      {{"in.ttf", "old.ttf", "Zed"}, 0, plain},
      {{"in.ttf", "sub", "Zed"}, 0, plain},
      // Every refusal as the real run gives it.
      {{"in.ttf", "ro.ttf", "Zed", "/r"}, 13, "Runtime error 013 at WriteFont.\r\n"},
      {{"in.ttf", "missing/new.ttf", "Zed"}, 2, "Runtime error 002 at WriteFont.\r\n"},
      {{"old.ttf", "new.ttf", "Zed"}, 1, ""},
      {{"in.ttf", "new.ttf", "''"}, 1, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    dir.Write("old.ttf", "an earlier output");
    const std::vector<std::string> before = DirectoryEntries(dir.Path());
    std::vector<std::string> args = {"-q", "-n"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const BatchResult dry = RunWithoutTerminal(args, dir.Path());
    EXPECT_EQ(dry.status, Exited(c.code)) << Describe(dry.status) << Visible(dry.err);
    EXPECT_EQ(Visible(dry.out), Visible(c.out));
    EXPECT_EQ(DirectoryEntries(dir.Path()), before) << "nothing written";
    EXPECT_EQ(DirectoryEntries(dir.File("sub")), std::vector<std::string>{});
    EXPECT_EQ(ReadFileBytes(dir.File("old.ttf")), "an earlier output");
    // Without -n, /r for the question -n did not ask: the same lines and code.
    std::vector<std::string> real = {"-q"};
    real.insert(real.end(), c.args.begin(), c.args.end());
    if (real.back() != "/r") real.push_back("/r");
    const BatchResult done = RunWithoutTerminal(real, dir.Path());
    EXPECT_EQ(done.status, dry.status) << Describe(done.status);
    EXPECT_EQ(Visible(done.err), Visible(dry.err));
    if (c.code != 0) continue;
    // The records that changed are those listed, in the table's order.
    const std::string written = c.args[1] == "sub" ? "sub/in.ttf" : c.args[1];
    const auto was = fontgen::ReadNameTable(fontgen::TableData(font, "name"));
    const auto is = fontgen::ReadNameTable(fontgen::TableData(ReadFileBytes(dir.File(written)), "name"));
    ASSERT_EQ(is.size(), was.size());
    std::string changed, listed;
    for (size_t i = 0; i < was.size(); ++i) {
      if (is[i].bytes == was[i].bytes) continue;
      char key[64];
      std::snprintf(key, sizeof key, "name ID %d, platform %d, encoding %d, language 0x%04X",
                    is[i].nameId, is[i].platform, is[i].encoding, is[i].language);
      changed += std::string(key) + "\n";
    }
    for (size_t at = 0; at < dry.out.size();) {
      const size_t end = dry.out.find('\n', at);
      listed += dry.out.substr(at, dry.out.find(':', at) - at) + "\n";
      at = end + 1;
    }
    EXPECT_EQ(listed, changed);
    ASSERT_EQ(unlink(dir.File(written).c_str()), 0);
  }
  // With --json: the listing of the font as it would be written, as --json
  // prints the written font.
  BatchResult dry = RunWithoutTerminal({"--json", "-n", "in.ttf", "new.ttf", "Zed", "/a"}, dir.Path());
  EXPECT_EQ(dry.status, Exited(0)) << Visible(dry.err);
  EXPECT_EQ(access(dir.File("new.ttf").c_str(), F_OK), -1);
  ASSERT_EQ(RunWithoutTerminal({"-q", "in.ttf", "new.ttf", "Zed", "/a"}, dir.Path()).status, Exited(0));
  EXPECT_EQ(dry.out, RunWithoutTerminal({"--json", "new.ttf"}, dir.Path()).out);
  // A record /a would add has no text before it.
  recipe.extraTables = {{"fvar", std::string(16, '\0')}};
  dir.Write("variable.ttf", fontgen::BuildFont(recipe));
  dry = RunWithoutTerminal({"-q", "-n", "variable.ttf", "v.ttf", "Zed", "Vexil", "/a"}, dir.Path());
  EXPECT_TRUE(EndsWith(dry.out, "name ID 25, platform 3, encoding 1, language 0x0409: null -> "
                                "\"ZedVexil\"\n"))
      << dry.out;
}

// Under --quiet each message line names the font it is about, as typed, and
// ends in LF; runs in parallel never mix their lines.
TEST(BatchLog, EveryLineUnderQuietNamesItsFontAndEndsInLf) {
  TempDir dir;
  const std::string good = fontgen::StandardFont("Orchard", fontgen::Style::Bold);
  std::vector<fontgen::SfntTable> tables = fontgen::BasicFontTables();
  tables.push_back({"name", fontgen::NameTable({fontgen::MacName(1, "Orchard")})});
  const std::string macOnly = fontgen::AssembleSfnt(tables);
  std::map<std::string, std::vector<std::string>> expected;
  std::string list;
  dir.MakeDirectory("sub dir");
  for (int k = 0; k < 12; ++k) {
    const std::string n = std::to_string(k);
    const std::string goodName = "good" + n + ".ttf", badName = "sub dir/bad" + n + ".ttf",
                      macName = "./mac " + n + ".ttf";
    dir.Write(goodName, good);
    dir.Write(badName, "no font");
    dir.Write(macName, macOnly);
    expected["glyphtag: " + goodName + ": "] = {
        "Desktops still list \"Orchard\" (Macintosh name ID 1); /a renames it."};
    expected["glyphtag: " + badName + ": "] = {
        "Unable to process SUB DIR/BAD" + n + ".TTF.",
        "The file may not contain a TrueType font, or the font may be defective.",
        "The file doesn't contain any of the 10 tables that must be present in every",
        "TrueType font."};
    expected["glyphtag: " + macName + ": "] = {
        "Unable to find the Microsoft US English versions of the font names."};
    list += goodName + "\n" + badName + "\n" + macName + "\n";
  }
  dir.Write("list", list);
  // Then a question nobody can answer: it and its answer make one line.
  expected["glyphtag: good0.ttf: "].push_back(
      "GOOD0.TTF.OUT already exists.  Do you want to reuse it? (y/n) n");
  const std::string binary = "'" + std::string(GLYPHTAG_BINARY) + "'";
  const BatchResult r = RunWithoutTerminal(
      {"-c", "xargs -d '\\n' -P4 -I{} " + binary + " -q {} {}.out Zed /r < list; " + binary +
                 " -q good0.ttf good0.ttf.out Zed"},
      dir.Path(), "/bin/sh");
  EXPECT_EQ(r.status, Exited(1)) << Describe(r.status) << Visible(r.err);
  EXPECT_EQ(r.err.find('\r'), std::string::npos) << Visible(r.err);
  ASSERT_TRUE(EndsWith(r.err, "\n"));
  std::map<std::string, std::vector<std::string>> logged;
  size_t pos = 0;
  while (pos < r.err.size()) {
    const size_t end = r.err.find('\n', pos);
    const std::string line = r.err.substr(pos, end - pos);
    pos = end + 1;
    // The prefix is the longest that names a font: the line's own text follows.
    std::string prefix;
    for (const auto& [font, lines] : expected) {
      if (line.rfind(font, 0) == 0 && font.size() > prefix.size()) prefix = font;
    }
    EXPECT_FALSE(prefix.empty()) << "names no font: " << line;
    logged[prefix].push_back(line.substr(prefix.size()));
  }
  EXPECT_EQ(logged, expected);
}

struct HelpCase {
  const char* name;
  std::vector<std::string> args;
};
void PrintTo(const HelpCase& c, std::ostream* os) { *os << c.name; }

class BatchHelp : public testing::TestWithParam<HelpCase> {};

TEST_P(BatchHelp, ShowsFirstPagePlainlyAndLeavesWithoutKeyboard) {
  Workspace ws;
  const BatchResult r = RunWithoutTerminal(GetParam().args, ws.dir.Path());
  EXPECT_EQ(r.status, Exited(1)) << Describe(r.status);
  EXPECT_TRUE(StartsWithBanner(r.err));
  EXPECT_TRUE(Contains(r.err, "\r\n\r\n" + kPageOneText + "\r\n")) << Visible(r.err);
  // Ends its line: the shell's prompt must not land on the footer.
  EXPECT_TRUE(EndsWith(r.err, "\r\n" + kPageOneFooter + "\r\n")) << Visible(r.err);
  EXPECT_FALSE(Contains(r.err, kPageTwoText));
  EXPECT_FALSE(Contains(r.err, kEsc));
  EXPECT_EQ(r.out, "");
}

INSTANTIATE_TEST_SUITE_P(Arguments, BatchHelp,
                         testing::Values(HelpCase{"None", {}}, HelpCase{"SlashQuestion", {"/?"}},
                                         HelpCase{"QuestionBeforeFile", {"?", "in.ttf"}}),
                         CaseName());

struct HostileCase {
  const char* name;
  std::vector<std::string> args;
  bool refused;  // must end with a message and exit code 1
  int runTimeError = 0;  // or with this run-time error, as the write would meet it
};

void PrintTo(const HostileCase& c, std::ostream* os) { *os << c.name; }

class HostileArguments : public testing::TestWithParam<HostileCase> {};

TEST_P(HostileArguments, EndWithACodeAndReadableText) {
  const HostileCase& c = GetParam();
  Workspace ws;
  const BatchResult r = RunWithoutTerminal(c.args, ws.dir.Path());
  ASSERT_TRUE(r.status.exited) << Describe(r.status);
  if (c.runTimeError != 0) {
    char line[64];
    std::snprintf(line, sizeof line, "Runtime error %03d at WriteFont.\r\n", c.runTimeError);
    EXPECT_EQ(r.status, Exited(c.runTimeError));
    EXPECT_EQ(r.out, line);
    return;
  }
  EXPECT_TRUE(r.status.code == 0 || r.status.code == 1) << Describe(r.status);
  EXPECT_TRUE(NoSanitizerReport(r.err));
  EXPECT_TRUE(IsValidUtf8(r.err)) << Visible(r.err);
  EXPECT_FALSE(Contains(r.err, kEsc)) << "argument bytes must not reach the screen as controls";
  std::string rest;
  ASSERT_TRUE(StartsWithBanner(r.err, &rest));
  if (c.refused) {
    EXPECT_EQ(r.status, Exited(1));
    EXPECT_TRUE(EndsWith(rest, "\r\n") && rest.size() > 2) << Visible(rest);
  }
  if (r.status.code == 1) {
    EXPECT_NE(rest, "") << "exit code 1 needs a message here";
  }
}

std::vector<std::string> ManyWords(std::vector<std::string> start, const std::string& word) {
  while (start.size() < 1000) start.push_back(word);
  return start;
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, HostileArguments,
    testing::Values(
        HostileCase{"LongInputName", {std::string(10000, 'a')}, true},
        // The editor's output is tried before it opens: the name is too long.
        HostileCase{"LongOutputName", {"in.ttf", std::string(10000, 'o')}, false, 36},
        HostileCase{"LongFamilyName", {"in.ttf", "new.ttf", std::string(10000, 'F')}, false},
        HostileCase{"ThousandArguments", ManyWords({"in.ttf", "new.ttf"}, "Word"), false},
        HostileCase{"ThousandQuoteWords", ManyWords({"in.ttf", "new.ttf"}, "''"), false},
        HostileCase{"ControlsInInputName", {"\x01\x1b[2J\x7f\x9b\x1b]0;x\x07.ttf"}, true},
        HostileCase{"EncodedC1ControlInInputName", {"\xc2\x9b" "2J.ttf"}, true},
        HostileCase{"ControlsInFamily", {"in.ttf", "new.ttf", "Pa\x1b[31mrk\x07\x08"}, false},
        HostileCase{"InvalidUtf8InputName", {"\xff\xfe\xc3.ttf"}, true},
        HostileCase{"InvalidUtf8OutputName", {"in.ttf", "\xc0\xaf\xed\xa0\x80"}, false},
        HostileCase{"InvalidUtf8Family", {"in.ttf", "new.ttf", "Caf\xc3"}, true},
        HostileCase{"OverlongUtf8Family", {"in.ttf", "new.ttf", "\xc0\xaf"}, true},
        HostileCase{"FamilyOutsideCodePage", {"in.ttf", "new.ttf", "Caf\xe2\x82\xac"}, true}),
    CaseName());

// --- What a Linux user types first: --help and --version ---

struct AnswerCase {
  const char* name;
  std::vector<std::string> args;
  std::string starts;  // what standard output starts with
};
void PrintTo(const AnswerCase& c, std::ostream* os) { *os << c.name; }

class PlainAnswer : public testing::TestWithParam<AnswerCase> {};

// Alone, they answer plainly on standard output, for a pipe, with exit code
// 0 and no banner.
TEST_P(PlainAnswer, GoesToStandardOutputWithExitCodeZero) {
  const AnswerCase& c = GetParam();
  Workspace ws;
  const BatchResult r = RunWithoutTerminal(c.args, ws.dir.Path());
  EXPECT_EQ(r.status, Exited(0)) << Describe(r.status);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out.rfind(c.starts, 0), 0u) << r.out;
  EXPECT_FALSE(Contains(r.out, "\r")) << "Linux line ends";
  size_t start = 0;
  for (size_t end; (end = r.out.find('\n', start)) != std::string::npos; start = end + 1) {
    EXPECT_LE(end - start, 79u) << r.out.substr(start, end - start);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Options, PlainAnswer,
    testing::Values(AnswerCase{"Help", {"--help"}, "Usage:\n  glyphtag  "},
                    AnswerCase{"ShortHelp", {"-h"}, "Usage:\n  glyphtag  "},
                    AnswerCase{"Version", {"--version"}, "glyphtag 2.0\n"},
                    AnswerCase{"ShortVersion", {"-V"}, "glyphtag 2.0\n"}),
    CaseName());

TEST(PlainAnswer, UsageNamesTheWaysToRunTheOptionsAndTheDocuments) {
  Workspace ws;
  const BatchResult r = RunWithoutTerminal({"--help"}, ws.dir.Path());
  for (const char* part :
       {"glyphtag FONT.TTF", "glyphtag IN.TTF OUT.TTF [/r]", "glyphtag IN.TTF OUT.TTF NAME...",
        "'*'", "/r, /R", "/a, /A", "rename the whole", "./--help", "Exit status:", "SIGINT",
        "GLYPHTAG.DOC", "glyphtag(1)"}) {
    EXPECT_TRUE(Contains(r.out, part)) << part << " in:\n" << r.out;
  }
  EXPECT_EQ(r.out.substr(r.out.size() - 1), "\n");
}

// Only alone are they options; beside other words they are refused, never
// read as a file. A file of such a name is reached as ./--help, or after "--".
TEST(PlainAnswer, AFileNamedLikeAnOptionIsReachedAsAPath) {
  Workspace ws;
  const std::string font = ReadFileBytes(ws.dir.File("font.ttf"));
  ws.dir.Write("--help", font);
  ws.dir.Write("-dash.ttf", font);
  BatchResult r = RunWithoutTerminal({"--help", "new.ttf", "Newname"}, ws.dir.Path());
  EXPECT_EQ(r.status, Exited(1));
  EXPECT_TRUE(EndsWith(r.err, LateOption("--help"))) << Visible(r.err);
  EXPECT_FALSE(std::filesystem::exists(ws.dir.File("new.ttf")));
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"./--help"}, {"-q", "--", "--help"}, {"--", "-dash.ttf"}}) {
    SCOPED_TRACE(testing::PrintToString(args));
    r = RunWithoutTerminal(args, ws.dir.Path());
    EXPECT_EQ(r.status, Exited(0)) << Visible(r.err);
    EXPECT_TRUE(Contains(r.out, ListingLine({kListingFamily, "Orchard"}))) << Visible(r.out);
  }
  r = RunWithoutTerminal({"--", "-dash.ttf", "-new.ttf", "Newname"}, ws.dir.Path());
  EXPECT_EQ(r.status, Exited(0)) << Visible(r.err);
  EXPECT_TRUE(Contains(RunWithoutTerminal({"--", "-new.ttf"}, ws.dir.Path()).out,
                       ListingLine({kListingFamily, "Newname"})));
}

// --- Text from outside: every control shows as its picture ---

// A listing line cannot be forged, a message cannot move the cursor, a bell
// cannot ring: names from a font, file names and arguments show their
// control bytes as the pictures of code page 437.
TEST(OutsideText, ControlsInNamesAndFileNamesShowAsPictures) {
  TempDir dir;
  fontgen::FontRecipe recipe;
  recipe.family = "Evil\r\nFont style name:  Fake";
  recipe.styleName = "Reg\x07lar";
  dir.Write("evil.ttf", fontgen::BuildFont(recipe));
  BatchResult r = RunWithoutTerminal({"evil.ttf"}, dir.Path());
  EXPECT_EQ(r.status, Exited(0));
  EXPECT_EQ(Visible(r.out),
            Visible(ExpectedListing(ListingRows("EVIL.TTF", "Evil♪◙Font style name:  Fake",
                                                "Reg•lar", "Evil♪◙Font style name:  Fake Reg•lar"))));

  dir.Write("not\na font", "stands in for a font");
  dir.Write("o\rut.ttf", "an earlier output");
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  for (const Case& c :
       {Case{{"a\nb\x07.ttf"}, "Can't find file A◙B•.TTF.\r\n"},
        Case{{"not\na font"}, "Unable to process NOT◙A FONT.\r\n"},
        Case{{"evil.ttf", "o\rut.ttf"},
             "O♪UT.TTF already exists.  Do you want to reuse it? (y/n) n\r\n"}}) {
    r = RunWithoutTerminal(c.args, dir.Path());
    std::string rest;
    ASSERT_TRUE(StartsWithBanner(r.err, &rest));
    EXPECT_EQ(Visible(rest.substr(0, c.message.size())), Visible(c.message));
  }
}

// --- Runs on a pseudo-terminal ---

TEST(PtyHarness, MasterSideShowsTheModeTheSlaveWasLeftIn) {
  // The checks below read the child's terminal mode through the master side,
  // also after the child closed its side.
  int master = -1, slave = -1;
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  struct termios mode {};
  ASSERT_EQ(tcgetattr(slave, &mode), 0);
  const std::string cooked = TerminalModeFields(mode);
  cfmakeraw(&mode);
  ASSERT_EQ(tcsetattr(slave, TCSANOW, &mode), 0);
  close(slave);
  struct termios seen {};
  ASSERT_EQ(tcgetattr(master, &seen), 0);
  close(master);
  EXPECT_EQ(TerminalModeFields(seen), TerminalModeFields(mode));
  EXPECT_NE(TerminalModeFields(seen), cooked);
}

// Common end of every terminal run: the mode is back and colours are reset.
void ExpectTerminalLeftAsFound(const PtySession& s) {
  EXPECT_EQ(TerminalModeFields(s.ModeAfter()), TerminalModeFields(s.ModeBefore()));
  const Sgr last = LastSgrBefore(s.Output());
  if (last.at != std::string::npos) {
    EXPECT_EQ(Visible(last.text), Visible("\x1b[0m")) << "colours left set";
  }
  // Line wrapping and the cursor, if switched off, are switched back on.
  for (const char* mode : {"?7", "?25"}) {
    const size_t off = s.Output().rfind(std::string("\x1b[") + mode + "l");
    if (off != std::string::npos) {
      EXPECT_NE(s.Output().find(std::string("\x1b[") + mode + "h", off), std::string::npos)
          << "terminal mode " << mode << " left off";
    }
  }
  EXPECT_TRUE(NoSanitizerReport(s.Output()));
}

struct PromptCase {
  const char* name;
  std::string keys;
  int signal;               // sent instead of keys when not 0
  std::string afterPrompt;  // everything written after the prompt
  ExitStatus status;
};

void PrintTo(const PromptCase& c, std::ostream* os) { *os << c.name; }

class ReusePrompt : public testing::TestWithParam<PromptCase> {};

TEST_P(ReusePrompt, AcceptsOnlyAnAnswerAndRestoresTheTerminal) {
  const PromptCase& c = GetParam();
  Workspace ws;
  PtySession s({"in.ttf", "out.ttf"}, ws.dir.Path());
  ASSERT_TRUE(s.Started());
  ASSERT_TRUE(s.WaitFor(kReusePrompt)) << Visible(s.Output());
  EXPECT_TRUE(StartsWithBanner(s.Output()));
  ASSERT_TRUE(s.WaitForRawKeyboard()) << "keys are read without echo or line buffering";
  const size_t promptEnd = s.Output().find(kReusePrompt) + kReusePrompt.size();
  if (c.signal != 0) {
    s.Signal(c.signal);
  } else {
    s.Send(c.keys);
  }
  const ExitStatus status = s.WaitExit();
  EXPECT_EQ(status, c.status) << Describe(status);
  EXPECT_EQ(Visible(s.Output().substr(promptEnd)), Visible(c.afterPrompt));
  ExpectTerminalLeftAsFound(s);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, ReusePrompt,
    testing::Values(
        PromptCase{"LowerY", "y", 0, "y\r\n" + kNotAFont, Exited(1)},
        PromptCase{"UpperY", "Y", 0, "Y\r\n" + kNotAFont, Exited(1)},
        PromptCase{"LowerN", "n", 0, "n\r\n", Exited(1)},
        PromptCase{"UpperN", "N", 0, "N\r\n", Exited(1)},
        PromptCase{"OtherKeysFirst", "a" + kEnter + kUp + "q" + kPgDn + " 7y", 0,
                   "y\r\n" + kNotAFont, Exited(1)},
        PromptCase{"OtherKeysBeforeNo", kDown + kF8 + kBackspace + "n", 0, "n\r\n", Exited(1)},
        PromptCase{"CtrlC", kCtrlC, 0, "^C\r\n", Killed(SIGINT)},
        PromptCase{"CtrlCAfterOtherKey", "a" + kCtrlC, 0, "^C\r\n", Killed(SIGINT)},
        PromptCase{"Terminated", "", SIGTERM, "", Killed(SIGTERM)},
        PromptCase{"HungUp", "", SIGHUP, "", Killed(SIGHUP)},
        PromptCase{"UserSignal", "", SIGUSR1, "", Killed(SIGUSR1)},
        PromptCase{"Alarm", "", SIGALRM, "", Killed(SIGALRM)}),
    CaseName());

// "^C" goes to the shell's screen, once the alternate screen is left, with
// a line end, so the shell's prompt starts a fresh line; the process ends by
// SIGINT itself, as a shell needs to see.
TEST(TerminalHelp, CtrlCStartsAFreshLineOnTheShellsScreen) {
  Workspace ws;
  PtySession s({}, ws.dir.Path());
  ASSERT_TRUE(s.Started());
  ASSERT_TRUE(s.WaitFor(kPageOneFooter));
  ASSERT_TRUE(s.WaitForRawKeyboard());
  s.Send(kCtrlC);
  EXPECT_EQ(s.WaitExit(), Killed(SIGINT));
  const size_t caret = s.Output().rfind("^C");
  ASSERT_NE(caret, std::string::npos);
  EXPECT_LT(s.Output().rfind("\x1b[?1049l"), caret) << Visible(s.Output());
  EXPECT_NE(s.Output().find('\n', caret), std::string::npos) << Visible(s.Output().substr(caret));
  ExpectTerminalLeftAsFound(s);
}

TEST(TerminalHelp, PagesWithPgDnIgnoresOtherKeysAndLeavesWithEsc) {
  Workspace ws;
  PtySession s({}, ws.dir.Path());
  ASSERT_TRUE(s.Started());
  ASSERT_TRUE(s.WaitFor(kPageOneFooter)) << Visible(s.Output());
  const std::string& out = s.Output();
  const size_t top = out.find("╔" + Repeat("═", 77) + "╗");
  const size_t title = out.find("║" + std::string(32, ' ') + "GLYPHTAG 2.0");
  const size_t text = out.find(kPageOneText);
  const size_t footer = out.find(kPageOneFooter);
  EXPECT_LT(out.find("\x1b[2J"), top) << "drawn on a cleared screen: " << Visible(out);
  EXPECT_LT(top, title);
  EXPECT_LT(title, text);
  EXPECT_LT(text, footer);
  // The footer sits at row 25, column 1, in the highlight (the start-up
  // attribute reversed: the terminal's reverse video).
  EXPECT_EQ(Visible(LastCursorMoveBefore(out, footer)), Visible("\x1b[25;1H"));
  EXPECT_TRUE(Contains(out, "\x1b[0;7m" + kPageOneFooter)) << Visible(out);

  ASSERT_TRUE(s.WaitForRawKeyboard());
  const size_t mark = out.size();
  // Q and I share their codes with the scan codes of PgDn and PgUp; PgUp on
  // page 1 and Down change nothing; only the final PgDn turns the page.
  s.Send("QIq" + kEnter + kPgUp + kDown + kPgDn);
  ASSERT_TRUE(s.WaitFor(kPageTwoText, mark)) << Visible(out.substr(mark));
  const size_t pageTwo = out.find(kPageTwoText, mark);
  ASSERT_TRUE(s.WaitFor("Esc: return to DOS", pageTwo));
  EXPECT_FALSE(Contains(out.substr(mark), kPageOneText)) << "page 1 was drawn again";
  EXPECT_LT(out.find("\x1b[2J", mark), pageTwo);

  s.Send(kEsc);
  EXPECT_EQ(s.WaitExit(), Exited(1));
  const size_t lastClear = out.rfind("\x1b[2J");
  EXPECT_NE(lastClear, std::string::npos);
  EXPECT_GT(lastClear, out.rfind("Esc: return to DOS")) << "leaves a cleared screen";
  ExpectTerminalLeftAsFound(s);
}

// TERM=dumb, or no TERM at all, names a terminal that cannot draw a screen:
// the text goes out plainly, as to a file, and the keys are still read.
TEST(DumbTerminal, GetsPlainTextAndNoEscapeSequence) {
  for (const char* term : {"TERM=dumb", "TERM"}) {
    SCOPED_TRACE(term);
    Workspace ws;
    PtySession s({}, ws.dir.Path(), GLYPHTAG_BINARY, {}, {}, {term});
    ASSERT_TRUE(s.Started());
    ASSERT_TRUE(s.WaitFor(kPageOneFooter)) << Visible(s.Output());
    ASSERT_TRUE(s.WaitForRawKeyboard());
    s.Send(kPgDn);
    ASSERT_TRUE(s.WaitFor(kPageTwoText)) << Visible(s.Output());
    s.Send(kEsc);
    EXPECT_EQ(s.WaitExit(), Exited(1));
    EXPECT_TRUE(Contains(s.Output(), "\r\n\r\n" + kPageOneText + "\r\n")) << Visible(s.Output());
    // Each footer ends its line: the next page, and the shell's prompt, start
    // a fresh one.
    EXPECT_TRUE(Contains(s.Output(), kPageOneFooter + "\r\n" + kPageTwoText + "\r\n"))
        << Visible(s.Output());
    EXPECT_TRUE(EndsWith(s.Output(), "Esc: return to DOS\r\n")) << Visible(s.Output());
    EXPECT_FALSE(Contains(s.Output(), kEsc)) << Visible(s.Output());
    ExpectTerminalLeftAsFound(s);

    PtySession list({"in.ttf"}, ws.dir.Path(), GLYPHTAG_BINARY, {}, {}, {term});
    EXPECT_EQ(list.WaitExit(), Exited(1));
    EXPECT_TRUE(StartsWithBanner(list.Output()));
    EXPECT_FALSE(Contains(list.Output(), kEsc)) << Visible(list.Output());
  }
}

// Where the full-screen parts cannot draw although there is a terminal, they
// say why instead, write nothing and end with exit status 1: on a dumb
// terminal the help pages go out plainly, but the editor cannot; a locale of
// another character set would turn the box drawing into garbage.
struct RefusalCase {
  const char* name;
  std::vector<std::string> args;
  std::vector<std::string> environment;
  std::string message;  // all that is written after the banner (none for the help pages)
};
void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }

class CannotDraw : public testing::TestWithParam<RefusalCase> {};

TEST_P(CannotDraw, SaysWhyWritesNothingAndEndsWithStatusOne) {
  const RefusalCase& c = GetParam();
  Workspace ws;
  const std::vector<std::string> before = ws.Contents();
  PtySession s(c.args, ws.dir.Path(), GLYPHTAG_BINARY, {}, {}, c.environment);
  ASSERT_TRUE(s.Started());
  EXPECT_EQ(s.WaitExit(), Exited(1));
  std::string rest = s.Output();
  if (!c.args.empty()) {
    ASSERT_TRUE(StartsWithBanner(s.Output(), &rest));
  }
  EXPECT_EQ(Visible(rest), Visible(c.message));
  EXPECT_FALSE(Contains(s.Output(), kEsc)) << "no screen taken, no colours";
  EXPECT_EQ(ws.Contents(), before);
  ExpectTerminalLeftAsFound(s);
}

const std::string kNoEditorSoGiveAName =
    "Give the new family name as an argument to rename the font without one.\r\n";

INSTANTIATE_TEST_SUITE_P(
    Terminals, CannotDraw,
    testing::Values(
        RefusalCase{"EditorOnADumbTerminal", {"font.ttf", "new.ttf"}, {"TERM=dumb"},
                    "The name editor can't draw on this terminal (TERM=dumb).\r\n" +
                        kNoEditorSoGiveAName},
        RefusalCase{"EditorWithoutTerm", {"font.ttf", "new.ttf"}, {"TERM"},
                    "The name editor can't draw on this terminal (TERM is not set).\r\n" +
                        kNoEditorSoGiveAName},
        RefusalCase{"EditorInALatin1Locale", {"font.ttf", "new.ttf"}, {"LANG=de_DE.ISO-8859-1"},
                    "The name editor draws in UTF-8; the locale names ISO-8859-1.\r\n" +
                        kNoEditorSoGiveAName},
        RefusalCase{"HelpInALatin1Locale", {}, {"LANG=de_DE.ISO-8859-1"},
                    "The help pages draw in UTF-8; the locale names ISO-8859-1.\r\n"
                    "glyphtag --help prints a usage text.\r\n"}),
    CaseName());

// --- Channels redirected away from the terminal ---

TEST(RedirectedChannels, KeysComeFromTheTerminalNotFromStandardInput) {
  Workspace ws;
  const std::string err = ws.dir.File("err.txt");
  PtySession s({"in.ttf", "out.ttf"}, ws.dir.Path(), GLYPHTAG_BINARY, {"/dev/null", err});
  ASSERT_TRUE(s.Started());
  ASSERT_TRUE(s.WaitForRawKeyboard()) << Visible(s.Output());
  s.Send("y");
  EXPECT_EQ(s.WaitExit(), Exited(1));
  EXPECT_EQ(Visible(s.Output()), "") << "the prompt belongs to standard error";
  std::ifstream in(err, std::ios::binary);
  const std::string written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::string rest;
  ASSERT_TRUE(StartsWithBanner(written, &rest));
  EXPECT_EQ(Visible(rest), Visible(kReusePrompt + "y\r\n" + kNotAFont));
  ExpectTerminalLeftAsFound(s);
}

// The editor draws on the terminal, but a message after it is no screen of
// its own: it goes where standard error goes.
TEST(RedirectedChannels, MessageAfterTheEditorGoesToStandardError) {
  Workspace ws;
  fontgen::FontRecipe recipe;
  recipe.family = "Orchard";
  std::string font = fontgen::BuildFont(recipe);
  const std::vector<fontgen::DirectoryEntry> entries = fontgen::ReadDirectory(font);
  for (size_t i = 0; i < entries.size(); ++i) {
    if (entries[i].tag != "head") continue;
    PutBe32(font, 12 + 16 * i + 12, entries[i].length + 64);  // over the next table
  }
  ws.dir.Write("headov.ttf", font);
  const std::string err = ws.dir.File("err.txt");
  PtySession s({"headov.ttf", "o.ttf"}, ws.dir.Path(), GLYPHTAG_BINARY, {"", err});
  ASSERT_TRUE(s.Started());
  ASSERT_TRUE(s.WaitFor("press F3.")) << Visible(s.Output());
  ASSERT_TRUE(s.WaitForRawKeyboard());
  s.Send(kF10);
  EXPECT_EQ(s.WaitExit(), Exited(1));
  EXPECT_FALSE(Contains(s.Output(), "Unable to process")) << Visible(s.Output());
  std::ifstream in(err, std::ios::binary);
  const std::string written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::string rest;
  ASSERT_TRUE(StartsWithBanner(written, &rest));
  EXPECT_EQ(Visible(rest),
            Visible("Unable to process HEADOV.TTF.\r\nThe head table overlaps another table.\r\n"));
  EXPECT_FALSE(std::filesystem::exists(ws.dir.File("o.ttf")));
  ExpectTerminalLeftAsFound(s);
}

TEST(RedirectedChannels, HelpIsDrawnOnTheTerminalWhenStandardErrorIsAFile) {
  Workspace ws;
  const std::string err = ws.dir.File("err.txt");
  PtySession s({}, ws.dir.Path(), GLYPHTAG_BINARY, {"", err});
  ASSERT_TRUE(s.Started());
  ASSERT_TRUE(s.WaitFor("\x1b[0;7m" + kPageOneFooter)) << Visible(s.Output());
  EXPECT_TRUE(Contains(s.Output(), kPageOneText));
  ASSERT_TRUE(s.WaitForRawKeyboard());
  s.Send(kEsc);
  EXPECT_EQ(s.WaitExit(), Exited(1));
  EXPECT_EQ(std::filesystem::file_size(err), 0u);
  ExpectTerminalLeftAsFound(s);
}

// --- Colours patched into a copy of the executable ---

const std::string kNormalYellowOnBlue = "\x1b[0;93;44m";
const std::string kHighlightBlueOnGrey = "\x1b[0;34;47m";

// A copy of the executable in dir whose colour bytes say: normal text yellow
// on blue, highlight blue on grey. Empty when the copy cannot be made.
std::string ColoredCopy(const TempDir& dir) {
  const std::string path =
      ColoredProgramCopy(GLYPHTAG_BINARY, dir, "glyphtag-colored", std::string("\x0e\x01\x07\x01"));
  EXPECT_NE(path, "") << "one colour block, all 0 as shipped, in " << GLYPHTAG_BINARY;
  return path;
}

TEST(ConfiguredColors, StayOffAScreenThatIsNotATerminal) {
  Workspace ws;
  const std::string binary = ColoredCopy(ws.dir);
  ASSERT_NE(binary, "");
  const BatchResult r = RunWithoutTerminal({}, ws.dir.Path(), binary);
  EXPECT_EQ(r.status, Exited(1));
  EXPECT_TRUE(Contains(r.err, kPageOneText));
  EXPECT_FALSE(Contains(r.err, kEsc)) << Visible(r.err);
}

TEST(ConfiguredColors, DrawHelpFooterAndLaterPagesAndAreResetAtTheEnd) {
  Workspace ws;
  const std::string binary = ColoredCopy(ws.dir);
  ASSERT_NE(binary, "");
  PtySession s({}, ws.dir.Path(), binary);
  ASSERT_TRUE(s.Started());
  ASSERT_TRUE(s.WaitFor(kPageOneFooter)) << Visible(s.Output());
  const std::string& out = s.Output();
  // First showing of page 1: the start-up attribute, the terminal's own colours.
  EXPECT_EQ(LastSgrBefore(out, out.find(kPageOneText)).at, std::string::npos) << Visible(out);
  EXPECT_TRUE(Contains(out, kHighlightBlueOnGrey + kPageOneFooter)) << Visible(out);

  ASSERT_TRUE(s.WaitForRawKeyboard());
  size_t mark = out.size();
  s.Send(kPgDn);
  ASSERT_TRUE(s.WaitFor(kPageTwoText, mark)) << Visible(out.substr(mark));
  // Cleared and drawn in the normal attribute.
  const size_t pageTwo = out.find(kPageTwoText, mark);
  const Sgr beforeTwo = LastSgrBefore(out, pageTwo);
  EXPECT_EQ(Visible(beforeTwo.text), Visible(kNormalYellowOnBlue));
  EXPECT_LT(out.find("\x1b[2J", beforeTwo.at), pageTwo);

  ASSERT_TRUE(s.WaitFor("Esc: return to DOS", pageTwo));
  mark = out.size();
  s.Send(kPgUp);
  ASSERT_TRUE(s.WaitFor(kPageOneFooter, mark)) << Visible(out.substr(mark));
  // Page 1 again, now in the normal attribute.
  EXPECT_EQ(Visible(LastSgrBefore(out, out.find(kPageOneText, mark)).text),
            Visible(kNormalYellowOnBlue));

  s.Send(kEsc);
  EXPECT_EQ(s.WaitExit(), Exited(1));
  const Sgr last = LastSgrBefore(out);
  EXPECT_EQ(Visible(last.text), Visible("\x1b[0m"));
  EXPECT_GT(last.at, out.rfind(kNormalYellowOnBlue));
  ExpectTerminalLeftAsFound(s);
}

struct LeaveCase {
  const char* name;
  std::string keys;
  int signal;  // sent instead of keys when not 0
  ExitStatus status;
};
void PrintTo(const LeaveCase& c, std::ostream* os) { *os << c.name; }

class LeavingColoredHelp : public testing::TestWithParam<LeaveCase> {};

TEST_P(LeavingColoredHelp, ResetsColoursAndKeyboard) {
  const LeaveCase& c = GetParam();
  Workspace ws;
  const std::string binary = ColoredCopy(ws.dir);
  ASSERT_NE(binary, "");
  PtySession s({}, ws.dir.Path(), binary);
  ASSERT_TRUE(s.Started());
  ASSERT_TRUE(s.WaitFor(kPageOneFooter));
  ASSERT_TRUE(s.WaitForRawKeyboard());
  const size_t mark = s.Output().size();
  s.Send(kPgDn);  // page 2 sets the normal colours on the terminal
  ASSERT_TRUE(s.WaitFor("Esc: return to DOS", mark)) << Visible(s.Output().substr(mark));
  if (c.signal != 0) {
    s.Signal(c.signal);
  } else {
    s.Send(c.keys);
  }
  const ExitStatus status = s.WaitExit();
  EXPECT_EQ(status, c.status) << Describe(status);
  ExpectTerminalLeftAsFound(s);
}

INSTANTIATE_TEST_SUITE_P(Ways, LeavingColoredHelp,
                         testing::Values(LeaveCase{"CtrlC", kCtrlC, 0, Killed(SIGINT)},
                                         LeaveCase{"Terminated", "", SIGTERM, Killed(SIGTERM)},
                                         LeaveCase{"HungUp", "", SIGHUP, Killed(SIGHUP)}),
                         CaseName());

}  // namespace
