// Runs the whole program in this process, on the memory screen, in a fresh
// directory, with fonts built by the tests' own font builder.
#pragma once

#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/memory_screen.h"
#include "fontbuilder.h"
#include "image/image.h"
#include "run/driver.h"
#include "state/values.h"
#include "platform/files.h"

class FontRun : public ::testing::Test {
 protected:
  void SetUp() override {
    char cwd[PATH_MAX];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    home_ = cwd;
    char tmpl[] = "/tmp/glyphtag-font-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    ASSERT_EQ(chdir(dir_.c_str()), 0);
    FileProbe = FileLayerProbe();
  }
  void TearDown() override {
    FileProbe = FileLayerProbe();
    ImageMemoryAvailable = kImageMaxSize;
    ASSERT_EQ(chdir(home_.c_str()), 0);
    ASSERT_EQ(std::system(("rm -rf " + dir_).c_str()), 0);
  }

  static void Write(const std::string& name, const std::string& bytes) {
    std::ofstream(name, std::ios::binary | std::ios::trunc) << bytes;
  }
  static std::string Read(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  static bool Exists(const std::string& name) {
    struct stat st;
    return lstat(name.c_str(), &st) == 0;
  }
  // Names in the directory other than those given.
  std::vector<std::string> OtherFiles(const std::vector<std::string>& known) const {
    std::vector<std::string> others;
    DIR* d = opendir(dir_.c_str());
    if (d == nullptr) return {"(unreadable directory)"};
    while (const dirent* e = readdir(d)) {
      const std::string name = e->d_name;
      if (name == "." || name == "..") continue;
      bool isKnown = false;
      for (const std::string& k : known) isKnown = isKnown || k == name;
      if (!isKnown) others.push_back(name);
    }
    closedir(d);
    return others;
  }

  // The whole run; the exit code it ended with.
  static int Run(const std::vector<std::string>& args, const std::vector<int>& keys = {}) {
    StartMemoryConsole(0x07, keys);
    try {
      RunGlyphtag(args);
    } catch (const ProcessEnded& e) {
      return e.code;
    }
    ADD_FAILURE() << "the run did not end the process";
    return -1;
  }

  // The screen's lines below the banner, up to the first empty one.
  static std::vector<std::string> Messages() {
    std::vector<std::string> lines;
    for (int r = 5; r <= kScreenRows; ++r) {
      std::string s = MemoryRowText(r);
      s.erase(s.find_last_not_of(' ') + 1);
      if (s.empty()) break;
      lines.push_back(s);
    }
    return lines;
  }

  static std::string Listing() { return MemoryConsole().standardOutput; }

  std::string home_;
  std::string dir_;
};

// A font with the given Microsoft family, style and full names and the
// standard set of other records.
inline std::string FontNamed(const std::string& family, fontgen::Style style,
                             fontgen::NamePlace place = fontgen::NamePlace::Last) {
  fontgen::FontRecipe r;
  r.family = family;
  r.style = style;
  r.standardNames = true;
  r.namePlace = place;
  return fontgen::BuildFont(r);
}

// Required tables plus a naming table made of exactly these records.
inline std::string FontWithNames(const std::vector<fontgen::NameRecord>& records,
                                 const fontgen::NameTableOptions& options = {}) {
  std::vector<fontgen::SfntTable> tables = fontgen::BasicFontTables();
  tables.push_back({"name", fontgen::NameTable(records, options)});
  return fontgen::AssembleSfnt(tables);
}

inline uint16_t Be16(const std::string& s, size_t at) {
  return static_cast<uint16_t>((static_cast<uint8_t>(s[at]) << 8) | static_cast<uint8_t>(s[at + 1]));
}
inline uint32_t Be32(const std::string& s, size_t at) {
  return (uint32_t{static_cast<uint8_t>(s[at])} << 24) |
         (uint32_t{static_cast<uint8_t>(s[at + 1])} << 16) |
         (uint32_t{static_cast<uint8_t>(s[at + 2])} << 8) | static_cast<uint8_t>(s[at + 3]);
}
inline void PutBe16(std::string& s, size_t at, uint16_t v) {
  s[at] = static_cast<char>(v >> 8);
  s[at + 1] = static_cast<char>(v & 0xFF);
}
inline void PutBe32(std::string& s, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) s[at + size_t(i)] = static_cast<char>(v >> (24 - 8 * i));
}
