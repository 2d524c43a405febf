// Each screen's keys against the documents that list them: every key a
// screen acts on is listed there, and every key listed there, it acts on.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <set>
#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/keys.h"
#include "screens/editor.h"
#include "screens/help.h"
#include "screens/usage.h"
#include "test_support.h"

namespace {

using Names = std::set<std::string>;

// The named keys of a table; the redraw keys only when `redraw` is set, as
// most documents name those once for every screen.
template <typename Action>
Names NamesOf(const std::vector<KeyRow<Action>>& table, Action redrawAction, bool redraw) {
  Names names;
  for (const KeyRow<Action>& row : table) {
    if (row.name != nullptr && (redraw || row.action != redrawAction)) names.insert(row.name);
  }
  return names;
}

Names Joined(Names a, const Names& b) {
  a.insert(b.begin(), b.end());
  return a;
}

Names PagerKeyNames(bool redraw) { return NamesOf(PagerKeys(), PagerAction::Redraw, redraw); }

Names EditorKeyNames(bool redraw) {
  return Joined(NamesOf(EditorKeys(), EditorAction::Redraw, redraw),
                NamesOf(LineKeys(), LineAction::Redraw, redraw));
}

Names RedrawKeyNames() {
  Names names;
  for (const RedrawKey& key : kRedrawKeys) {
    if (key.name != nullptr) names.insert(key.name);
  }
  return names;
}

// What a document may call a key: the keys of a PC keyboard a terminal can
// send, and every name in the screens' tables.
Names Vocabulary() {
  Names words = {"Home",  "End",  "PgUp", "PgDn",  "Insert", "Delete",    "Up",
                 "Down",  "Left", "Right", "Enter", "Esc",    "Backspace", "Tab"};
  for (int i = 1; i <= 12; ++i) words.insert("F" + std::to_string(i));
  for (char c = 'A'; c <= 'Z'; ++c) words.insert(std::string("Ctrl-") + c);
  return Joined(Joined(words, PagerKeyNames(true)), EditorKeyNames(true));
}

bool InWord(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '-'; }

// The keys a passage of prose names: words of the vocabulary, whole ("F1"
// is not in "F10", nor "Up" in "PgUp").
Names KeysNamedIn(const std::string& text) {
  Names found;
  for (const std::string& word : Vocabulary()) {
    for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) {
      const size_t end = at + word.size();
      if ((at == 0 || !InWord(text[at - 1])) && (end == text.size() || !InWord(text[end]))) {
        found.insert(word);
      }
    }
  }
  return found;
}

// The first column of a section's tables of keys ("  Up, Down      move
// ..."), its keys apart at ", ".
Names KeysOfTables(const std::string& section) {
  Names found;
  size_t line = 0;
  while (line < section.size()) {
    size_t next = section.find('\n', line);
    if (next == std::string::npos) next = section.size();
    const std::string row = section.substr(line, next - line);
    line = next + 1;
    if (row.size() < 3 || row.compare(0, 2, "  ") != 0 || row[2] == ' ') continue;
    const size_t gap = row.find("  ", 2);
    if (gap == std::string::npos || row.find_first_not_of(' ', gap) == std::string::npos) continue;
    const std::string keys = row.substr(2, gap - 2);
    for (size_t at = 0; at <= keys.size();) {
      const size_t comma = std::min(keys.find(", ", at), keys.size());
      found.insert(keys.substr(at, comma - at));
      at = comma + 2;
    }
  }
  return found;
}

std::string SourceFile(const std::string& name) {
  return ReadFileBytes(std::string(GLYPHTAG_SOURCE_DIR) + "/" + name);
}

// Runs of blanks and line ends as one space, so a passage is found however
// its lines are broken.
std::string Flowed(const std::string& text) {
  std::string flowed;
  for (const char c : text) {
    const bool blank = c == ' ' || c == '\n' || c == '\t';
    if (!blank) {
      flowed += c;
    } else if (!flowed.empty() && flowed.back() != ' ') {
      flowed += ' ';
    }
  }
  return flowed;
}

// From `from` to the end of the first `to` after it; empty when either is missing.
std::string Passage(const std::string& text, const std::string& from, const std::string& to) {
  const size_t start = text.find(from);
  if (start == std::string::npos) return {};
  const size_t end = text.find(to, start + from.size());
  if (end == std::string::npos) return {};
  return text.substr(start, end + to.size() - start);
}

struct KeyListing {
  std::string where;  // the document and its place
  std::string passage;
  bool table;  // a table of keys (its first column), else prose
  Names keys;  // what the screen acts on
};

TEST(ScreenKeys, EveryDocumentListsExactlyTheKeysItsScreenActsOn) {
  const std::string readme = Flowed(SourceFile("README.md"));
  const std::string manual = Flowed(SourceFile("doc/glyphtag.1.in"));
  const std::string doc = SourceFile("GLYPHTAG.DOC");
  const std::string usage = Flowed(UsageText());
  const std::vector<KeyListing> listings = {
      {"README.md, the help pages' use", Passage(readme, "help pages (", ")"), false,
       PagerKeyNames(false)},
      {"--help, the help pages' use", Passage(usage, "the help pages (", ")"), false,
       PagerKeyNames(false)},
      {"the manual page, the help pages", Passage(manual, "Help pages on the terminal:", "."),
       false, PagerKeyNames(false)},
      {"GLYPHTAG.DOC 4.1",
       Passage(Flowed(doc), "With no arguments, or with", "Every other key is ignored."), false,
       PagerKeyNames(true)},
      {"the footer of a middle help page", HelpFooter(2), false, PagerKeyNames(false)},
      {"GLYPHTAG.DOC 4.3, its tables", Passage(doc, "\n4.3 The name editor\n", "\n4.4 "), true,
       EditorKeyNames(true)},
      {"the manual page, the editor",
       Passage(manual, "Up and Down move the highlight;", "(Enter confirms the line first)."),
       false, EditorKeyNames(false)},
      {"README.md, the redraw", Passage(readme, "redraw on a resize", ","), false,
       RedrawKeyNames()},
      {"the manual page, the redraw",
       Passage(manual, "A change of the window's size and", "the whole screen again."), false,
       RedrawKeyNames()},
  };
  for (const KeyListing& listing : listings) {
    SCOPED_TRACE(listing.where);
    ASSERT_FALSE(listing.passage.empty()) << "the passage that lists the keys is not found";
    EXPECT_EQ(listing.table ? KeysOfTables(listing.passage) : KeysNamedIn(listing.passage),
              listing.keys)
        << listing.passage;
  }
}

TEST(ScreenKeys, AListingIsReadForWholeKeyNames) {
  EXPECT_EQ(KeysNamedIn("PgUp, F10 and Ctrl-L; Upper F1x Esc-"), (Names{"PgUp", "F10", "Ctrl-L"}));
  EXPECT_EQ(KeysOfTables("  Up, Down      move\n  glyphtag in.ttf\n    Home  no\n"
                         "  a character   type\n"),
            (Names{"Up", "Down", "a character"}));
}

}  // namespace
