// The usage text and the version, written plainly to standard output.
#include "screens/usage.h"

#include <string>

#include "platform/console.h"
#include "platform/files.h"
#include "state/values.h"

namespace {

constexpr char kUsage[] =
    "Usage:\n"
    "  glyphtag                          the help pages (PgDn, PgUp, Esc)\n"
    "  glyphtag FONT.TTF                 list the three names on standard output\n"
    "  glyphtag IN.TTF OUT.TTF [/r]      edit the names in a full-screen editor\n"
    "  glyphtag IN.TTF OUT.TTF NAME... [/a] [/r]\n"
    "                                    set the family name, derive the others\n"
    "\n"
    "Changes the family, style and full names (name IDs 1, 2 and 4, Microsoft\n"
    "platform, US English) of a TrueType font and writes it to OUT.TTF.\n"
    "\n"
    "  '*'            as OUT.TTF: the input file itself; quote it, or the shell\n"
    "                 puts the names of the files here in its place (a star\n"
    "                 that matches one file looks like a name typed out)\n"
    "  DIRECTORY      as OUT.TTF: the font goes into it under IN.TTF's file name\n"
    "  /r, /R         at the end of three or more arguments: replace an existing\n"
    "                 OUT.TTF without asking\n"
    "  /a, /A         after the family name (before or after /r): rename the whole\n"
    "                 family, in every record that holds an old family name of\n"
    "                 any platform or language, in glued names in its PostScript\n"
    "                 forms too (Lohit-Tamil, Px_IBM_MDA, letters beyond ASCII\n"
    "                 left out), a style glued to it kept (RobotoBold), and in\n"
    "                 Thai, Han and kana also inside a longer word; also after a\n"
    "                 rename without /a, and the same again changes nothing; a\n"
    "                 variable font gets a PostScript name prefix (ID 25) where\n"
    "                 the family can't be one\n"
    "  -q, --quiet    before the font: no banner, and every message line as\n"
    "                 \"glyphtag: FONT: message\", FONT as typed, ending in LF; a\n"
    "                 run-time error's line there too\n"
    "  --json FONT    every name record of FONT as JSON on standard output\n"
    "  -n, --dry-run  before the font: the rename without the write (nothing\n"
    "                 asked, nothing written), its lines, then each record that\n"
    "                 would change on standard output (with --json, the font as\n"
    "                 it would be written)\n"
    "  --             after the options: the next word is the font, whatever it is\n"
    "  -h, --help     this text (as the only argument)\n"
    "  -V, --version  the version (as the only argument)\n"
    "\n"
    "Options come first (--quiet, --json and --dry-run in any order, then --);\n"
    "anywhere else, and --help or --version beside other words, they are\n"
    "refused. A file whose name is one of them is reached as ./--help and so\n"
    "on, or after --, a family name of one as \"'-q'\" (glyphtag's own quotation\n"
    "marks). An empty argument in the place of a file is refused.\n"
    "\n"
    "In the editor, Esc 0 (or Alt+0) is F10 and Esc 3 is F3, for terminals that\n"
    "keep F10 for their menu (GNOME Terminal, xfce4-terminal, lxterminal: see\n"
    "their preferences to free it); in xterm, whose Alt sets the top bit, press\n"
    "Esc and then the digit. Ctrl-Z stops glyphtag; fg takes it up again.\n"
    "\n"
    "Exit status: 0 done, also when the editor is left with F3; 1 help pages\n"
    "shown, or an error message; interrupted with Ctrl-C: ended by SIGINT (the\n"
    "shell shows 130); other values: a run-time error, whose line goes to\n"
    "standard output (101 a full disk, 150 and up a device error, else the\n"
    "errno value).\n"
    "\n"
    "After the write, a line says what desktops still list, when a variable\n"
    "font's instances will share one PostScript name, when Windows will cut a\n"
    "family of more than 31 characters, and when a style typed in the editor\n"
    "says other than the font's style bits.\n"
    "\n";

// Where the documentation is: beside the installed program when it is there
// (an installation under another prefix), else where the build put it.
std::string DocumentationPath() {
  const std::string program = ProgramFilePath();
  const std::string bin = std::string("/") + GLYPHTAG_BINDIR + "/glyphtag";
  if (program.size() > bin.size() &&
      program.compare(program.size() - bin.size(), bin.size(), bin) == 0) {
    const std::string beside =
        program.substr(0, program.size() - bin.size()) + "/" + GLYPHTAG_DOCDIR + "/GLYPHTAG.DOC";
    if (FileExists(beside)) return beside;
  }
  return GLYPHTAG_FULL_DOCDIR "/GLYPHTAG.DOC";
}

[[noreturn]] void Answer(const std::string& text) {
  if (const int err = WriteStandardOutput(text)) RunTimeError(err, "ShowUsage");
  EndProcess(0);
}

}  // namespace

const char* UsageText() { return kUsage; }

void ShowUsage() {
  Answer(std::string(kUsage) + "Documentation: " + DocumentationPath() +
         ",\nand the manual page glyphtag(1).\n");
}

void ShowVersion() { Answer("glyphtag " GLYPHTAG_VERSION "\n"); }
