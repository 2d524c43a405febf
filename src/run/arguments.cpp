// Command-line processing: modes, banner, reuse prompt and the family name.
#include "run/arguments.h"

#include <algorithm>
#include <cstdio>

#include "screens/banner.h"
#include "screens/help.h"
#include "screens/usage.h"
#include "platform/console.h"
#include "platform/cp437.h"
#include "platform/files.h"
#include "platform/keys.h"
#include "state/values.h"
#include "truetype/truetype.h"

namespace {

bool IsQuietOption(const std::string& word) { return word == "--quiet" || word == "-q"; }
bool IsJsonOption(const std::string& word) { return word == "--json"; }
bool IsDryRunOption(const std::string& word) { return word == "--dry-run" || word == "-n"; }
// Options only when they stand alone.
bool IsAnswerOption(const std::string& word) {
  return word == "--help" || word == "-h" || word == "--version" || word == "-V";
}
// "--" ends the options that open the command line.
bool IsEndOfOptions(const std::string& word) { return word == "--"; }
bool IsOptionWord(const std::string& word) {
  return IsQuietOption(word) || IsJsonOption(word) || IsDryRunOption(word) ||
         IsAnswerOption(word) || IsEndOfOptions(word);
}

bool IsReuseOption(const std::string& word) { return word == "/r" || word == "/R"; }
bool IsAllNamesOption(const std::string& word) { return word == "/a" || word == "/A"; }

struct TrailingOptions {
  size_t words;  // the arguments before the options
  bool reuse;
  bool allNames;
};

// The option words at the end of the arguments, in either order, each counted
// once; with `allowAll` false only "/r".
TrailingOptions PeelOptions(const std::vector<std::string>& args, bool allowAll) {
  TrailingOptions found = {args.size(), false, false};
  while (found.words > 2) {
    const std::string& word = args[found.words - 1];
    if (!found.reuse && IsReuseOption(word)) {
      found.reuse = true;
    } else if (allowAll && !found.allNames && IsAllNamesOption(word)) {
      found.allNames = true;
    } else {
      break;
    }
    --found.words;
  }
  return found;
}

// "/r" and "/a" at the end of three or more arguments. "/a" counts only with
// a family-name word before it; otherwise it is that name, and a "/r" before
// it is no longer last.
TrailingOptions ReadTrailingOptions(const std::vector<std::string>& args) {
  const TrailingOptions found = PeelOptions(args, true);
  return found.allNames && found.words <= 2 ? PeelOptions(args, false) : found;
}

// The family name's words joined by single spaces, as on a command tail where
// every run of characters up to the space separates words; a shell-quoted
// argument may hold such runs (and control characters) itself.
std::string JoinNameWords(const std::vector<std::string>& args, size_t first, size_t last) {
  std::string s;
  for (size_t i = first; i < last; ++i) {
    const std::string& arg = args[i];
    size_t pos = 0;
    while (pos < arg.size()) {
      while (pos < arg.size() && static_cast<uint8_t>(arg[pos]) <= 0x20) ++pos;
      size_t end = pos;
      while (end < arg.size() && static_cast<uint8_t>(arg[end]) > 0x20) ++end;
      if (end > pos) {
        if (!s.empty()) s += ' ';
        s.append(arg, pos, end - pos);
      }
      pos = end;
    }
  }
  return s;
}

// UTF-8 to code page 437; what cannot be held ends the run.
std::string NameToCp437(const std::string& utf8) {
  std::string out;
  size_t pos = 0;
  while (pos < utf8.size()) {
    const long c = DecodeUtf8(utf8, pos);
    // Message: Argument list contains text that is not valid UTF-8.
    if (c < 0) ErrorExit("Argument list contains text that is not valid UTF-8.");
    const int b = UnicodeToCp437(static_cast<char32_t>(c));
    if (b < 0) {
      char code[24];
      std::snprintf(code, sizeof code, "U+%04lX", static_cast<unsigned long>(c));
      // Message: Argument list contains a character that code page 437 can't hold (U+...).
      ErrorExit(std::string("Argument list contains a character that code page 437 can't hold (") +
                code + ").");
    }
    out += static_cast<char>(b);
  }
  return out;
}

// Removes one pair of quotation marks around s; false when only the first is there.
bool StripQuotes(std::string& s, char quote) {
  if (s.empty() || s[0] != quote) return true;
  if (s.back() != quote) return false;
  s = s.size() >= 2 ? s.substr(1, s.size() - 2) : std::string();
  return true;
}

// Nothing but characters up to the space: no word on a command tail.
bool IsBlank(const std::string& arg) {
  return std::all_of(arg.begin(), arg.end(), [](char c) { return static_cast<uint8_t>(c) <= 0x20; });
}

// An option word after the options that open the command line is neither a
// file nor a name: "Newname -q" must not become the family.
void RefuseLateOptions(const std::vector<std::string>& args, size_t from) {
  for (size_t i = from; i < args.size(); ++i) {
    const std::string& word = args[i];
    if (!IsOptionWord(word)) continue;
    if ((Shared.Quiet && IsQuietOption(word)) || (Shared.JsonListing && IsJsonOption(word)) ||
        (Shared.DryRun && IsDryRunOption(word))) {
      // Message: The option OPTION is given twice.
      ErrorExit("The option " + word + " is given twice.");
    }
    // Message: The option OPTION is out of place: options come first.
    // Message: A file of that name is reached as ./OPTION, and a family name as 'OPTION'.
    WriteLine(Channel::ScreenOut, "The option " + word + " is out of place: options come first.");
    ErrorExit("A file of that name is reached as ./" + word + ", and a family name as '" + word +
              "'.");
  }
}

// The directory part of a path as typed, up to its last "/"; empty for a name
// in the current directory.
std::string DirectoryPart(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// The mark of an unquoted "*" (or "sub/*", "./*") that the shell replaced by
// a directory's names: the output and the family name's first word both name
// entries of one directory. The star repeats its directory part as typed; two
// parts typed differently count when they name one directory, but a bare word
// (a family word that may be a file here, too) only beside a bare output.
// The words are those that arrived, blank ones too (a file's name may be
// blank), from the input on; a star that the shell left alone, or a file
// named "*", is an entry like any other.
void RefuseExpandedStar(const std::vector<std::string>& words) {
  if (words.size() < 3) return;
  const std::string& output = words[1];
  const std::string& word = words[2];
  if (!IsDirectoryEntry(output) || !IsDirectoryEntry(word)) return;
  const std::string outputDirectory = DirectoryPart(output);
  const std::string wordDirectory = DirectoryPart(word);
  if (outputDirectory != wordDirectory &&
      (outputDirectory.empty() || wordDirectory.empty() ||
       !IsSameDirectory(outputDirectory, wordDirectory))) {
    return;
  }
  // Message: The output and the first word of the family name both name files in one
  // Message: directory, as when the shell expands an unquoted *.  Quote the star: '*'.
  WriteLine(Channel::ScreenOut,
            "The output and the first word of the family name both name files in one");
  ErrorExit("directory, as when the shell expands an unquoted *.  Quote the star: '*'.");
}

// An unset shell variable in the font's or the output's place: dropped, it
// would move the family's first word into the output's place.
void RefuseBlankFileName(const std::string& arg, const char* which) {
  if (!IsBlank(arg)) return;
  // Message: The font file name is empty.
  // Message: The font file name is blank.
  // Message: The output file name is empty.
  // Message: The output file name is blank.
  ErrorExit(std::string("The ") + which + " file name is " + (arg.empty() ? "empty" : "blank") +
            ".");
}

// An output that names a directory gets the input's file name inside it, as
// cp does.
std::string OutputPath(const std::string& typed) {
  if (KindOfPath(typed) != PathKind::Directory) return typed;
  const std::string& input = Shared.InFilePath;
  const std::string name = input.substr(input.rfind('/') + 1);  // npos + 1 is 0
  return typed.back() == '/' ? typed + name : typed + '/' + name;
}

void AskReuseQuestion() {
  // Message: NAME already exists.  Do you want to reuse it? (y/n)
  // Message: NAME is the input file.  Do you want to reuse it? (y/n)
  WriteOutsideText(Channel::ScreenOut, Shared.OutFileName);
  WriteText(Channel::ScreenOut, Shared.OutputIsInput
                                    ? " is the input file.  Do you want to reuse it? (y/n) "
                                    : " already exists.  Do you want to reuse it? (y/n) ");
  FlushChannel(Channel::ScreenOut);
}

void AskToReuseOutput() {
  OpenKeyboard();
  DiscardTypeAhead();  // a key typed before the question never answers it
  AskReuseQuestion();
  int key;
  for (;;) {
    // Each code is tested by itself: a scan code like a character.
    key = ReadKey();
    if (key == 0) {
      key = ReadKey();
      // Back from a stop, the shell's lines stand below the question.
      if (key == kScanResumed) AskReuseQuestion();
    }
    if (key == kKeyEndOfInput) key = 'n';  // nobody to ask: keep the file
    if (key == 'N' || key == 'Y' || key == 'n' || key == 'y') break;
  }
  DiscardTypeAhead();  // "yes" must not put "es" into the editor, nor "no" "o" into the shell
  const char echo = static_cast<char>(key);
  WriteLine(Channel::ScreenOut, std::string_view(&echo, 1));
  if (key == 'n' || key == 'N') {
    Shared.ErrorMessage.clear();
    ErrorExit();
  }
  // Only noted here: the permissions change, if at all, around the write itself.
  Shared.OutAttrSaved = true;
}

}  // namespace

void UpperCase(std::string& s) {
  for (char& c : s) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
}

std::string ShownFileName(std::string_view typed) {
  std::string shown = ToShortString(Utf8ToCp437Shown(typed));
  UpperCase(shown);
  return shown;
}

void ParseArguments() {
  std::vector<std::string>& args = Shared.Arguments;
  // First, before any mode; a file of that name is ./--quiet.
  // In any order, each once: a second one is refused below.
  size_t first = 0;
  for (; first < args.size(); ++first) {
    const std::string& word = args[first];
    if (IsQuietOption(word) && !Shared.Quiet) {
      Shared.Quiet = true;
      PrefixMessageLines("glyphtag: ");
    } else if (IsJsonOption(word) && !Shared.JsonListing) {
      Shared.JsonListing = true;  // a machine mode: no banner
    } else if (IsDryRunOption(word) && !Shared.DryRun) {
      Shared.DryRun = true;
    } else {
      break;
    }
  }
  // As POSIX utilities have it: the next word is the font, whatever it is.
  const bool optionsEnded = first < args.size() && IsEndOfOptions(args[first]);
  if (optionsEnded) ++first;
  args.erase(args.begin(), args.begin() + static_cast<std::ptrdiff_t>(first));
  size_t n = args.size();
  // Alone, as a Linux user types them; a file of that name is ./--help.
  if (!optionsEnded && !Shared.JsonListing && n == 1 && IsAnswerOption(args[0])) {
    if (args[0] == "--help" || args[0] == "-h") ShowUsage();
    ShowVersion();
  }
  if (n == 0 && !Shared.JsonListing) ShowHelp();
  if (n > 0 && !optionsEnded && (args[0] == "/?" || args[0] == "?")) ShowHelp();

  if (!Shared.Quiet && !Shared.JsonListing) WriteBanner();
  RefuseLateOptions(args, optionsEnded ? 1 : 0);
  // A dry run's --json lists the font as it would be written.
  if (Shared.JsonListing && !(Shared.DryRun && n >= 2) && n != 1) {
    // Message: Use --json with one font file: glyphtag --json FONT.TTF
    ErrorExit("Use --json with one font file: glyphtag --json FONT.TTF");
  }
  RefuseBlankFileName(args[0], "font");
  Shared.InFilePath = args[0];
  Shared.InFileName = ShownFileName(args[0]);
  if (Shared.Quiet) PrefixMessageLines("glyphtag: " + Shared.InFilePath + ": ");
  if (n > 1) RefuseBlankFileName(args[1], "output");
  // The name goes last: a message is cut at 255 characters, and the name
  // shown may take all of them.
  switch (KindOfPath(Shared.InFilePath)) {
    case PathKind::NameTooLong:
      // Message: The file name is too long: NAME.
      ErrorExit("The file name is too long: " + Shared.InFileName + ".");
    case PathKind::Directory:
      // Message: NAME is a directory, not a font file.
      ErrorExit(Shared.InFileName + " is a directory, not a font file.");
    // Message: Can't find file NAME.
    case PathKind::Missing: ErrorExit("Can't find file " + Shared.InFileName + ".");
    case PathKind::Other: RefuseIrregularInput();
    case PathKind::Regular: break;
  }

  Shared.ChangeRequested = n > 1;
  if (!Shared.ChangeRequested) return;

  RefuseExpandedStar(args);
  // Among the family's words (and the options after them) an empty one is
  // no word, as on a command tail.
  args.erase(std::remove_if(args.begin() + 2, args.end(), IsBlank), args.end());
  const TrailingOptions options = ReadTrailingOptions(args);
  const bool forceReuse = options.reuse;
  n = options.words;

  if (args[1] == "*") {
    Shared.OutFilePath = Shared.InFilePath;
  } else {
    Shared.OutFilePath = OutputPath(args[1]);
  }
  Shared.OutFileName = ShownFileName(Shared.OutFilePath);
  const bool outputIsInput =
      args[1] != "*" && IsSameFile(Shared.OutFilePath, Shared.InFilePath);
  // As cp refuses "cp fonts/a.ttf fonts": a directory typed as the output
  // that holds the input names the input, which only "*" may replace.
  if (outputIsInput && Shared.OutFilePath != args[1]) {
    // Message: NAME is the input file; '*' as the output writes over it.
    ErrorExit(Shared.OutFileName + " is the input file; '*' as the output writes over it.");
  }
  // The editor opens only for an output the write can take: the typed names
  // are not lost to a refusal at the end.
  if (n == 2) {
    if (const int err = ProbeOutput(Shared.OutFilePath, !Shared.DryRun, true)) {
      RunTimeError(err, "WriteFont");
    }
  }

  // A dry run asks nothing: it goes on as if the answer were yes.
  Shared.OutAttrSaved = Shared.DryRun && !forceReuse && FileExists(Shared.OutFilePath);
  if (!forceReuse && !Shared.DryRun && FileExists(Shared.OutFilePath)) {
    // Reached another way than by its own name (a hard link, another path).
    Shared.OutputIsInput = outputIsInput && Shared.OutFilePath != Shared.InFilePath;
    AskToReuseOutput();
  }

  if (n == 2) {
    Shared.Interactive = true;
    return;
  }
  Shared.Interactive = false;
  Shared.RenameAll = options.allNames;

  // The quotation marks come off before the cut, or a long quoted name would
  // lose its closing one.
  std::string s = NameToCp437(JoinNameWords(args, 2, n));
  if (!StripQuotes(s, '\'')) {
    // Message: Argument list contains unmatched single quotation mark.
    ErrorExit("Argument list contains unmatched single quotation mark.");
  }
  if (!StripQuotes(s, '"')) {
    // Message: Argument list contains unmatched double quotation mark.
    ErrorExit("Argument list contains unmatched double quotation mark.");
  }
  // Every run of single quotation marks ends as one.
  s.erase(std::unique(s.begin(), s.end(), [](char a, char b) { return a == '\'' && b == '\''; }),
          s.end());
  // A cut leaves no blank at the end: a family ending in one would give a
  // full name with two blanks in a row.
  if (s.size() > kShortStringMax) {
    s = ToShortString(s);
    while (!s.empty() && s.back() == ' ') s.pop_back();
  }
  // Message: Argument list gives no family name, only quotation marks or spaces.
  if (IsEmptyName(s)) ErrorExit("Argument list gives no family name, only quotation marks or spaces.");
  Shared.NewFamily = s;
}
