// The command line: run modes, the reuse prompt and the family name's quotation rules.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "screens/banner.h"
#include "font_fixture.h"
#include "platform/console.h"
#include "platform/memory_screen.h"
#include "run/arguments.h"
#include "run/colors.h"
#include "run/driver.h"
#include "state/values.h"

namespace {

// Each test runs in a fresh directory holding a.ttf, b.ttf and the directory subdir.
class CommandLine : public FontRun {
 protected:
  void SetUp() override {
    FontRun::SetUp();
    Write("a.ttf", "font");
    Write("b.ttf", "font");
    ASSERT_EQ(mkdir("subdir", 0755), 0);
  }

  // Runs the command-line stage on the memory screen: the exit code it ends
  // the process with, or 0 when it hands on to the font stages.
  static int Run(const std::vector<std::string>& args, const std::vector<int>& keys = {}) {
    StartMemoryConsole(0x07, keys);
    Shared = RunValues();
    Shared.Arguments = args;
    SetColors(-1, -1);
    try {
      ParseArguments();
    } catch (const ProcessEnded& e) {
      return e.code;
    }
    return 0;
  }

  static std::string Row(int row) {
    std::string s = MemoryRowText(row);
    s.erase(s.find_last_not_of(' ') + 1);
    return s;
  }
};

TEST_F(CommandLine, BannerIsFourBoxedLinesOf79Columns) {
  ASSERT_EQ(Run({"a.ttf"}), 0);
  const std::string rule(77, '\xCD');
  EXPECT_EQ(Row(1), "\xC9" + rule + "\xBB");
  EXPECT_EQ(Row(2), "\xBA" + std::string(32, ' ') + "GLYPHTAG 2.0" + std::string(33, ' ') + "\xBA");
  const std::string notice = Row(3);
  ASSERT_EQ(notice.size(), 79u);
  EXPECT_EQ(notice.front(), '\xBA');
  EXPECT_EQ(notice.back(), '\xBA');
  const std::string inner = notice.substr(1, 77);
  const size_t left = inner.find_first_not_of(' ');
  const size_t right = 77 - (inner.find_last_not_of(' ') + 1);
  EXPECT_EQ(inner.substr(left, 77 - left - right), kMakerNotice);
  EXPECT_TRUE(right == left || right == left + 1) << left << " " << right;
  EXPECT_EQ(Row(4), "\xC8" + rule + "\xBC");
  EXPECT_EQ(Row(kRowBelowBanner), "");
}

struct ModeCase {
  std::vector<std::string> args;
  bool changeRequested;
  bool interactive;
  const char* outFileName;
  const char* newFamily;  // automatic mode only
};

TEST_F(CommandLine, ModesAndTheReuseOption) {
  const std::vector<ModeCase> cases = {
      {{"a.ttf"}, false, false, "", ""},
      {{"a.ttf", "c.ttf"}, true, true, "C.TTF", ""},
      {{"a.ttf", "b.ttf", "/R"}, true, true, "B.TTF", ""},        // existing, not asked
      {{"a.ttf", "b.ttf", "/r"}, true, true, "B.TTF", ""},
      {{"a.ttf", "/r"}, true, true, "/R", ""},                    // two arguments: a file name
      {{"a.ttf", "b.ttf", "/r", "/r"}, true, false, "B.TTF", "/r"},
      {{"a.ttf", "c.ttf", "/r", "Sans"}, true, false, "C.TTF", "/r Sans"},  // only in last place
      {{"a.ttf", "/?"}, true, true, "/?", ""},
      {{"a.ttf", "c.ttf", "/?"}, true, false, "C.TTF", "/?"},
      {{"a.ttf", "c.ttf", "Park", "Avenue"}, true, false, "C.TTF", "Park Avenue"},
      {{"a.ttf", "c.ttf", "", "X", " \t\n", "Y"}, true, false, "C.TTF", "X Y"},  // empty words dropped
      {{"a.ttf", "c.ttf", "X", "/r", ""}, true, false, "C.TTF", "X"},  // after the options too
      {{"a.ttf", "c.ttf", " "}, true, true, "C.TTF", ""},  // a blank family is no word
      {{"a.ttf", "c.ttf", "", "/r"}, true, true, "C.TTF", ""},
  };
  for (const ModeCase& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    ASSERT_EQ(Run(c.args), 0);
    EXPECT_EQ(Shared.InFileName, "A.TTF");
    EXPECT_EQ(Shared.ChangeRequested, c.changeRequested);
    if (!c.changeRequested) continue;
    EXPECT_EQ(Shared.Interactive, c.interactive);
    EXPECT_EQ(Shared.OutFileName, c.outFileName);
    EXPECT_FALSE(Shared.OutAttrSaved);
    if (!c.interactive) {
      EXPECT_EQ(Shared.NewFamily, c.newFamily);
    }
    EXPECT_EQ(Row(kRowBelowBanner), "");  // no prompt
  }
}

struct OptionCase {
  std::vector<std::string> words;  // after the two file names
  bool reuse;
  bool interactive;
  const char* newFamily;  // automatic mode only
  bool renameAll;
};

TEST_F(CommandLine, AllNamesOptionAfterAFamilyWordInEitherOrderWithReuse) {
  const std::vector<OptionCase> cases = {
      {{"Eco", "Sans", "/a", "/r"}, true, false, "Eco Sans", true},
      {{"Eco", "Sans", "/r", "/a"}, true, false, "Eco Sans", true},
      {{"Eco", "/A", "/R"}, true, false, "Eco", true},
      {{"Eco", "/a"}, false, false, "Eco", true},
      {{"/a"}, false, false, "/a", false},  // no family word before it: the name
      {{"/a", "/r"}, true, false, "/a", false},
      {{"/r", "/a"}, false, false, "/r /a", false},  // "/r" is then not last
      {{"/r"}, true, true, "", false},
      {{"Name", "/a", "/a"}, false, false, "Name /a", true},  // each counts once
      {{"Name", "/r", "/a", "/r"}, true, false, "Name /r", true},
      {{"/a", "Sans"}, false, false, "/a Sans", false},  // only at the end
      {{"Sans", "/a/r"}, false, false, "Sans /a/r", false},
  };
  for (const OptionCase& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.words));
    std::vector<std::string> args = {"a.ttf", "c.ttf"};
    args.insert(args.end(), c.words.begin(), c.words.end());
    ASSERT_EQ(Run(args), 0);
    EXPECT_EQ(Shared.Interactive, c.interactive);
    if (!c.interactive) {
      EXPECT_EQ(Shared.NewFamily, c.newFamily);
    }
    EXPECT_EQ(Shared.RenameAll, c.renameAll);
    // The existing b.ttf is asked about unless "/r" counted (no key: n).
    args[1] = "b.ttf";
    EXPECT_EQ(Run(args), c.reuse ? 0 : 1);
    EXPECT_EQ(Row(kRowBelowBanner).empty(), c.reuse);
  }
}

TEST_F(CommandLine, StarIsTheInputFileAsTyped) {
  ASSERT_EQ(Run({"a.ttf", "*"}, {'y'}), 0);
  EXPECT_EQ(Shared.OutFileName, "A.TTF");
  EXPECT_EQ(Shared.OutFilePath, "a.ttf");  // file access keeps the case
  EXPECT_EQ(Row(kRowBelowBanner), "A.TTF already exists.  Do you want to reuse it? (y/n) y");
}

struct NameCase {
  std::vector<std::string> words;
  const char* newFamily;  // nullptr: refused with `message`
  const char* message;
};

const char* const kNoFamily = "Argument list gives no family name, only quotation marks or spaces.";

TEST_F(CommandLine, FamilyNameQuotationRules) {
  const std::vector<NameCase> cases = {
      {{"'Park", "Avenue'"}, "Park Avenue", nullptr},
      {{"'Park"}, nullptr, "Argument list contains unmatched single quotation mark."},
      {{"Bob''s", "Font"}, "Bob's Font", nullptr},
      {{"x''''y"}, "x'y", nullptr},
      {{"\"'Hi'\""}, "'Hi'", nullptr},  // double outside single: only the double pair goes
      {{"'\"Hi\"'"}, "Hi", nullptr},    // single outside double: both go
      // No family is written of quotation marks and spaces alone.
      {{"'"}, nullptr, kNoFamily},
      {{"\""}, nullptr, kNoFamily},
      {{"''"}, nullptr, kNoFamily},
      {{"'\"\"'"}, nullptr, kNoFamily},
      {{"'", "'"}, nullptr, kNoFamily},
      {{"\" \""}, nullptr, kNoFamily},
      {{"'\xc2\xa0'"}, nullptr, kNoFamily},  // a no-break space
      {{"''''"}, "'", nullptr},
      {{"' x '"}, " x ", nullptr},
      {{"\"Park"}, nullptr, "Argument list contains unmatched double quotation mark."},
      {{"'\"Hi'"}, nullptr, "Argument list contains unmatched double quotation mark."},
      {{"Park'"}, "Park'", nullptr},  // only a leading mark must be matched
      {{"Park Avenue"}, "Park Avenue", nullptr},
      {{"Park   Avenue", "\tSans\n"}, "Park Avenue Sans", nullptr},
      {{"caf\xc3\xa9"}, "caf\x82", nullptr},
      {{"\xc2\xa7Name", "\xc2\xb6"}, "\x15Name \x14", nullptr},  // held as their pictures
      {{"Sans\xe4\xb8\xad"}, nullptr,
       "Argument list contains a character that code page 437 can't hold (U+4E2D)."},
      {{"Sans\xff"}, nullptr, "Argument list contains text that is not valid UTF-8."},
  };
  for (const NameCase& c : cases) {
    std::vector<std::string> args = {"a.ttf", "c.ttf"};
    args.insert(args.end(), c.words.begin(), c.words.end());
    SCOPED_TRACE(testing::PrintToString(args));
    if (c.newFamily != nullptr) {
      ASSERT_EQ(Run(args), 0);
      EXPECT_FALSE(Shared.Interactive);
      EXPECT_EQ(Shared.NewFamily, c.newFamily);
    } else {
      EXPECT_EQ(Run(args), 1);
      EXPECT_EQ(Row(kRowBelowBanner), c.message);
    }
  }
}

TEST_F(CommandLine, MissingInputFile) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"nofile.ttf", "Can't find file NOFILE.TTF."},
      {"subdir", "SUBDIR is a directory, not a font file."},
      {".", ". is a directory, not a font file."},
      {"A.TTF", "Can't find file A.TTF."},  // names are case-sensitive here
      {"sub\xe4\xb8\xad.ttf", "Can't find file SUB?.TTF."},
  };
  for (const auto& [name, message] : cases) {
    EXPECT_EQ(Run({name, "b.ttf", "Name"}), 1) << name;
    EXPECT_EQ(Row(kRowBelowBanner), message);
    EXPECT_EQ(Row(kRowBelowBanner + 1), "");
  }
}

// An option word anywhere but first is neither a name nor a file; a file of
// that name is ./-q, a family word of it '-q'.
TEST_F(CommandLine, OptionWordsOnlyComeFirst) {
  struct Case {
    std::vector<std::string> args;
    std::string message;  // the lines after the banner (none with -q)
  };
  const std::string misplaced = " is out of place: options come first.";
  const auto late = [&](const std::string& word) {
    return "The option " + word + misplaced + "A file of that name is reached as ./" + word +
           ", and a family name as '" + word + "'.";
  };
  const std::vector<Case> cases = {
      {{"a.ttf", "c.ttf", "Newname", "-q"}, late("-q")},
      {{"a.ttf", "c.ttf", "Newname", "--quiet", "/r"}, late("--quiet")},
      {{"a.ttf", "c.ttf", "--json"}, late("--json")},
      {{"a.ttf", "-q"}, late("-q")},
      {{"a.ttf", "c.ttf", "-h"}, late("-h")},
      {{"a.ttf", "--version"}, late("--version")},
      {{"nofile.ttf", "--help"}, late("--help")},  // before any file is looked at
      {{"--json", "a.ttf", "--quiet"}, late("--quiet")},
      {{"a.ttf", "c.ttf", "Zed", "-n"}, late("-n")},
      {{"--json", "a.ttf", "--help"}, late("--help")},
      // Alone they answer; beside any other word they are no file either.
      {{"--help", "a.ttf"}, late("--help")},
      {{"--version", "c.ttf"}, late("--version")},
      {{"-h", "c.ttf", "Newname"}, late("-h")},
      {{"-V", "a.ttf", "c.ttf", "X", "/r"}, late("-V")},
      // "--" ends the leading options; anywhere else it is out of place.
      {{"a.ttf", "c.ttf", "--", "Fam"}, late("--")},
      {{"a.ttf", "--"}, late("--")},
      {{"--", "a.ttf", "--"}, late("--")},
      {{"--", "a.ttf", "c.ttf", "-q"}, late("-q")},
      {{"--", "-q", "a.ttf"}, "Can't find file -Q."},
      {{"-q", "-q", "a.ttf"}, "glyphtag: The option -q is given twice."},
      {{"--quiet", "a.ttf", "-q"}, "glyphtag: The option -q is given twice."},
      {{"-q", "--json", "a.ttf", "--json"}, "glyphtag: The option --json is given twice."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    EXPECT_EQ(Run(c.args), 1);
    const bool banner = c.args[0] != "-q" && c.args[0] != "--quiet" && c.args[0] != "--json";
    const int first = banner ? 5 : 1;
    EXPECT_EQ(Row(first) + Row(first + 1), c.message);
  }
  // Where they are no options: a path, a quoted family, a first word not alone.
  ASSERT_EQ(Run({"a.ttf", "./-q"}), 0);
  EXPECT_EQ(Shared.OutFilePath, "./-q");
  ASSERT_EQ(Run({"a.ttf", "c.ttf", "'-q'"}), 0);
  EXPECT_EQ(Shared.NewFamily, "-q");
  // The leading options in any order.
  for (const std::vector<std::string>& options :
       std::vector<std::vector<std::string>>{{"-q", "--json", "-n"}, {"--json", "-q", "--dry-run"},
                                             {"-n", "--quiet", "--json"}, {"--dry-run", "--json", "-q"}}) {
    SCOPED_TRACE(testing::PrintToString(options));
    std::vector<std::string> args = options;
    args.insert(args.end(), {"a.ttf", "c.ttf", "Zed"});
    ASSERT_EQ(Run(args), 0);
    EXPECT_TRUE(Shared.Quiet && Shared.JsonListing && Shared.DryRun);
    EXPECT_EQ(Shared.InFilePath, "a.ttf");
  }
  // After "--" the next word is the font, whatever it starts with.
  Write("-q", "font");
  Write("--help", "font");
  const std::vector<std::pair<std::vector<std::string>, std::string>> ended = {
      {{"--", "-q"}, "-q"},
      {{"-q", "--", "--help"}, "--help"},
      {{"-q", "--json", "--", "-q"}, "-q"},
      {{"--", "--help", "c.ttf", "Fam"}, "--help"},
  };
  for (const auto& [args, font] : ended) {
    SCOPED_TRACE(testing::PrintToString(args));
    ASSERT_EQ(Run(args), 0);
    EXPECT_EQ(Shared.InFilePath, font);
  }
  EXPECT_EQ(Shared.NewFamily, "Fam");
}

// An unset shell variable in the font's or the output's place never moves
// the family's first word into the output's: refused before anything is read.
TEST_F(CommandLine, BlankFileNamesAreRefusedAndNothingIsTouched) {
  Write("Park", "unrelated");
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{"", "a.ttf", "Park", "Avenue", "/r"}, "The font file name is empty."},
      {{" ", "b.ttf"}, "The font file name is blank."},
      {{"\t"}, "The font file name is blank."},
      {{"--json", ""}, "The font file name is empty."},
      {{"--", ""}, "The font file name is empty."},
      {{"a.ttf", "", "Park", "Avenue", "/r"}, "The output file name is empty."},
      {{"a.ttf", " \n", "Park"}, "The output file name is blank."},
      {{"a.ttf", ""}, "The output file name is empty."},
  };
  for (const auto& [args, message] : cases) {
    SCOPED_TRACE(testing::PrintToString(args));
    EXPECT_EQ(Run(args), 1);
    const int row = args[0] == "--json" ? 1 : 5;
    EXPECT_EQ(Row(row), message);
    EXPECT_EQ(Row(row + 1), "");
  }
  EXPECT_EQ(Read("Park"), "unrelated");
  EXPECT_EQ(Read("a.ttf"), "font");
}

TEST_F(CommandLine, InputMustBeARegularFile) {
  ASSERT_EQ(mkfifo("pipe.ttf", 0644), 0);
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"pipe.ttf"}, {"pipe.ttf", "b.ttf"}, {"pipe.ttf", "*", "X", "/r"}}) {
    SCOPED_TRACE(args.size());
    // Refused at once: no reuse question, and nothing opens the FIFO to wait on it.
    EXPECT_EQ(Run(args), 1);
    EXPECT_EQ(Row(kRowBelowBanner), "PIPE.TTF is not a regular file.");
    EXPECT_EQ(Row(kRowBelowBanner + 1), "");
  }
}

TEST_F(CommandLine, ExpandedStarIsRefusedBeforeAnyFileIsTouched) {
  struct Case {
    std::vector<std::string> args;
    bool refused;
  };
  const std::vector<Case> cases = {
      // "a.ttf * X /r" in this directory, and "a.ttf *" meant for the editor.
      {{"a.ttf", "a.ttf", "b.ttf", "subdir", "X", "/r"}, true},
      {{"a.ttf", "a.ttf", "b.ttf", "subdir"}, true},
      {{"a.ttf", "b.ttf", "a.ttf"}, true},
      // "a.ttf subdir/* X /r" and "a.ttf ./* X /r".
      {{"a.ttf", "subdir/c.ttf", "subdir/d.ttf", "X", "/r"}, true},
      {{"a.ttf", "./a.ttf", "./b.ttf", "./subdir", "X", "/r"}, true},
      {{"a.ttf", "subdir/c.ttf", "./subdir/d.ttf", "/r"}, true},  // one directory, written twice
      {{"a.ttf", "b.ttf", "Park", "/r"}, false},    // a family name
      {{"a.ttf", "c.ttf", "a.ttf", "/r"}, false},   // a new output
      {{"a.ttf", "*", "b.ttf", "/r"}, false},       // the star itself, quoted
      // No one star gives both: a bare word beside a path, entries of two directories.
      {{"a.ttf", "b.ttf", "./a.ttf", "/r"}, false},
      {{"a.ttf", "./b.ttf", "a.ttf", "/r"}, false},
      {{"a.ttf", "subdir/c.ttf", "a.ttf", "/r"}, false},
      {{"a.ttf", "subdir/c.ttf", "./b.ttf", "/r"}, false},
      {{"a.ttf", "subdir/c.ttf", "subdir/e.ttf", "/r"}, false},  // no such entry
      // Beside a file named " ", a blank first family word counts here (a
      // blank output is refused as such).
      {{"a.ttf", "b.ttf", " ", "X", "/r"}, true},
      {{"a.ttf", "b.ttf", "\t", " "}, true},
  };
  Write(" ", "font");
  Write("\t", "font");
  ASSERT_EQ(symlink("nowhere", "dangling"), 0);  // listed by the star too
  Write("subdir/c.ttf", "font");
  Write("subdir/d.ttf", "font");
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    EXPECT_EQ(Run(c.args), c.refused ? 1 : 0);
    if (c.refused) {
      EXPECT_EQ(Row(kRowBelowBanner),
                "The output and the first word of the family name both name files in one");
      EXPECT_EQ(Row(kRowBelowBanner + 1),
                "directory, as when the shell expands an unquoted *.  Quote the star: '*'.");
    } else {
      EXPECT_EQ(Row(kRowBelowBanner), "");
    }
  }
  EXPECT_EQ(Run({"a.ttf", "dangling", "b.ttf", "/r"}), 1);
  // Beside a file named "*", the star is one of its names.
  Write("*", "font");
  EXPECT_EQ(Run({"a.ttf", "*", "a.ttf", "b.ttf", "X", "/r"}), 1);
  EXPECT_EQ(Run({"a.ttf", "*", "X", "/r"}), 0);
  EXPECT_EQ(Read("a.ttf"), "font");
  EXPECT_EQ(Read("b.ttf"), "font");
}

struct PromptCase {
  std::vector<int> keys;
  int exitCode;
  const char* echo;
};

TEST_F(CommandLine, ReusePromptTakesOnlyYesOrNo) {
  const std::string prompt = "B.TTF already exists.  Do you want to reuse it? (y/n) ";
  const std::vector<PromptCase> cases = {
      {{'y'}, 0, "y"},
      {{'Y'}, 0, "Y"},
      {{'n'}, 1, "n"},
      {{'N'}, 1, "N"},
      {JoinKeys({TypedKeys("a"), kEnter, kEsc, TypedKeys(" "), kUp, TypedKeys("Y")}), 0,
       "Y"},  // ignored keys leave no trace
      {{0, 'y'}, 0, "y"},  // the scan code after the 0 is tested like a character
      {{'q'}, 1, "n"},     // no more keys: taken as "n"
      {{}, 1, "n"},
  };
  ASSERT_EQ(chmod("b.ttf", 0444), 0);
  for (const PromptCase& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.keys));
    EXPECT_EQ(Run({"a.ttf", "b.ttf"}, c.keys), c.exitCode);
    EXPECT_EQ(Row(kRowBelowBanner), prompt + c.echo);
    EXPECT_EQ(Row(kRowBelowBanner + 1), "");
    EXPECT_EQ(MemoryConsole().row, 6);
    EXPECT_EQ(MemoryConsole().col, 1);
    if (c.exitCode == 0) {
      EXPECT_TRUE(Shared.OutAttrSaved);
    }
    struct stat st;
    ASSERT_EQ(stat("b.ttf", &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0444u);  // nothing changes before the write
  }
}

TEST_F(CommandLine, InterruptAtTheReusePrompt) {
  EXPECT_EQ(Run({"a.ttf", "b.ttf"}, {'x', kScriptInterrupt, 'y'}), 255);
  EXPECT_EQ(Row(kRowBelowBanner), "B.TTF already exists.  Do you want to reuse it? (y/n) ^C");
}

TEST_F(CommandLine, OversizedArgumentsAreCutNotOverflowed) {
  const std::string longName(10000, 'x');
  EXPECT_EQ(Run({longName}), 1);
  EXPECT_EQ(Row(kRowBelowBanner) + Row(kRowBelowBanner + 1) + Row(kRowBelowBanner + 2) + Row(kRowBelowBanner + 3),
            ("The file name is too long: " + std::string(255, 'X')).substr(0, 255));

  ASSERT_EQ(Run({"a.ttf", "c.ttf", longName}), 0);
  EXPECT_EQ(Shared.NewFamily, std::string(255, 'x'));
  // The quotation marks come off first, then the name is cut.
  for (const size_t length : {254u, 255u, 300u}) {
    for (const char quote : {'\'', '"'}) {
      SCOPED_TRACE(std::to_string(length) + quote);
      ASSERT_EQ(Run({"a.ttf", "c.ttf", quote + std::string(length, 'x') + quote}), 0);
      EXPECT_EQ(Shared.NewFamily, std::string(std::min<size_t>(length, 255), 'x'));
    }
  }

  // A cut leaves no blank at the end.
  ASSERT_EQ(Run({"a.ttf", "c.ttf", std::string(254, 'x'), "Bcd"}), 0);
  EXPECT_EQ(Shared.NewFamily, std::string(254, 'x'));

  std::vector<std::string> many = {"a.ttf", "c.ttf"};
  for (int i = 0; i < 1000; ++i) many.push_back("w");
  ASSERT_EQ(Run(many), 0);
  EXPECT_EQ(Shared.NewFamily.size(), 255u);
  EXPECT_EQ(Shared.NewFamily.substr(0, 5), "w w w");
}

TEST(UpperCaseTest, OnlyAsciiLettersChange) {
  std::string s = "font-\x82\xE1.ttf";
  UpperCase(s);
  EXPECT_EQ(s, "FONT-\x82\xE1.TTF");
}

}  // namespace
