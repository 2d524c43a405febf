// Writes the fuzzer's seed corpus: one small font for each structure the
// program has to handle. Usage: glyphtag-fuzz-seeds DIR
#include <fstream>
#include <string>
#include <vector>

#include "fontbuilder.h"

namespace {

using namespace fontgen;

std::vector<std::pair<std::string, std::string>> Seeds() {
  std::vector<std::pair<std::string, std::string>> seeds;
  auto add = [&](const std::string& name, const FontRecipe& r) {
    seeds.emplace_back(name, BuildFont(r));
  };
  FontRecipe plain;
  plain.family = "Seed";
  plain.font.characters = "AB";
  add("minimal", plain);

  FontRecipe r = plain;
  r.standardNames = true;
  for (auto [place, name] : {std::pair{NamePlace::First, "first"}, {NamePlace::Middle, "middle"},
                             {NamePlace::Last, "last"}}) {
    r.namePlace = place;
    add(std::string("standard-names-") + name, r);
  }
  r = plain;
  r.style = Style::BoldItalic;
  r.font.postNames = true;
  r.font.longLoca = true;
  add("bold-italic-post2-longloca", r);

  r = plain;
  r.standardNames = true;
  r.nameOptions.shareStrings = true;
  r.nameOptions.gapBeforeStorage = 6;
  r.nameOptions.extraStorage = "spare";
  r.namePlace = NamePlace::Middle;
  add("shared-gap-spare", r);

  r = plain;
  r.extraNames = {MsName(16, "Typographic"), MacName(1, "Mac Family"),
                  {3, 0, 0x0409, 1, Utf16Be(std::string("Symbol"))},
                  {3, 1, 0x0809, 1, Utf16Be(std::string("British"))}};
  add("extra-records", r);

  // The whole family in many records and encodings; the fuzz target picks the
  // family name and /a by the input's size, so the two sizes take both roads.
  r = plain;
  r.family = "Seed Serif Condensed";
  r.standardNames = true;
  r.extraNames = {MsName(16, "Seed Serif"), MacName(16, "Seed Serif"), MsName(18, "Seed Serif Bold"),
                  MsName(21, "Seed Serif"), {0, 3, 0, 4, Utf16Be(std::string("Seed Serif Condensed"))},
                  {1, 0, 15, 1, "Seed Serif \x8e"}, {1, 1, 11, 4, "Seed Serif"},
                  {3, 1, 0x0409, 3, Utf16Be(std::string("SeedSerif-Seed Serif")) + "x"},
                  MsName(25, "SeedSerif")};
  r.namePlace = NamePlace::Middle;
  r.totalSize = 1638;  // "Fuzzed Family", with /a
  add("whole-family", r);
  r.totalSize = 1642;  // the same name, without
  add("whole-family-other-size", r);

  r = plain;
  r.namePlace = NamePlace::First;
  r.assemble.padLast = false;
  r.totalSize = 1203;
  add("unpadded", r);

  r = plain;
  for (int i = 0; i < 14; ++i) r.extraTables.push_back({"x" + std::to_string(100 + i), "extra"});
  add("many-tables", r);

  r = plain;
  r.namePlace = NamePlace::Middle;
  r.assemble.sortDirectory = false;
  add("unsorted", r);

  // Format 1: language tags after the records, their strings in the storage.
  r = plain;
  r.standardNames = true;
  r.extraNames = {{3, 1, 0x8000, 1, Utf16Be(std::string("Tagged"))},
                  {3, 1, 0x8001, 4, Utf16Be(std::string("Tagged Full"))}};
  r.nameOptions.langTags = {Utf16Be(std::string("en-Latn")), Utf16Be(std::string("de-CH"))};
  r.namePlace = NamePlace::Middle;
  add("format1-tags", r);
  r.nameOptions.shareStrings = true;
  r.nameOptions.langTags.push_back(Utf16Be(std::string("Tagged")));  // a record's string
  r.nameOptions.gapBeforeStorage = 6;
  r.namePlace = NamePlace::First;
  add("format1-shared-gap", r);
  r = plain;
  r.nameOptions.format1 = true;  // no tags: a count of 0
  add("format1-no-tags", r);

  // Entries of no bytes: one pointing inside the naming table (off the grid
  // too), which is not the table after it, one at the end of the file, and
  // one past it.
  // File order: head hhea maxp OS/2 hmtx cmap name loca glyf post, the extras.
  r = plain;
  r.standardNames = true;
  r.namePlace = NamePlace::Middle;
  r.extraTables = {{"zero", ""}, {"zend", ""}};
  r.assemble.offsetInto = {{10, {6, 64}}};
  add("empty-entry-in-name", r);
  r.assemble.offsetInto = {{10, {6, 101}}, {11, {8, 3}}};  // and one inside glyf
  add("empty-entry-in-name-off-grid", r);
  r.assemble.offsetInto = {{11, {9, 0x10000}}};  // past the end of the file
  add("empty-entry-past-the-end", r);

  // A variable font without a variations prefix: "Fuzzed Family" with /a
  // adds one, a record more in the rebuilt table.
  r = plain;
  r.standardNames = true;
  r.extraTables = {{"fvar", std::string(16, '\0')}};
  r.namePlace = NamePlace::Middle;
  r.totalSize = 1638;
  add("variable-font", r);

  // A typographic family of a blank: the family name is the old family.
  r = plain;
  r.family = "Seed Sans";
  r.standardNames = true;
  r.extraNames = {MsName(16, " "), MacName(16, "-")};
  add("blank-typographic-family", r);
  return seeds;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  for (const auto& [name, font] : Seeds()) {
    std::ofstream(std::string(argv[1]) + "/" + name + ".ttf", std::ios::binary) << font;
  }
  return 0;
}
