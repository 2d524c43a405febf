// Runs the whole program in this process, on the memory screen, in a fresh
// directory, with fonts built by the tests' own font builder.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <memory>
#include <string>
#include <vector>

#include "fontbuilder.h"
#include "image/image.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/memory_screen.h"
#include "run/driver.h"
#include "state/values.h"
#include "test_support.h"

class FontRun : public ::testing::Test {
 protected:
  void SetUp() override {
    char cwd[PATH_MAX];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    home_ = cwd;
    dir_ = std::make_unique<TempDir>();
    ASSERT_EQ(chdir(dir_->Path().c_str()), 0);
    FileProbe = FileLayerProbe();
  }
  void TearDown() override {
    FileProbe = FileLayerProbe();
    ImageMemoryAvailable = kImageMaxSize;
    ASSERT_EQ(chdir(home_.c_str()), 0);
    dir_.reset();
  }

  static void Write(const std::string& name, const std::string& bytes) {
    WriteFileBytes(name, bytes);
  }
  static std::string Read(const std::string& name) { return ReadFileBytes(name); }
  static bool Exists(const std::string& name) {
    struct stat st;
    return lstat(name.c_str(), &st) == 0;
  }
  // Names in the directory other than those given.
  std::vector<std::string> OtherFiles(const std::vector<std::string>& known) const {
    std::vector<std::string> others;
    for (const std::string& name : DirectoryEntries(dir_->Path())) {
      if (std::find(known.begin(), known.end(), name) == known.end()) others.push_back(name);
    }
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
  // The screen's lines from `firstRow` to the first empty one.
  static std::vector<std::string> Messages(int firstRow = kRowBelowBanner) {
    std::vector<std::string> lines;
    for (int r = firstRow; r <= kScreenRows; ++r) {
      std::string s = MemoryRowText(r);
      s.erase(s.find_last_not_of(' ') + 1);
      if (s.empty()) break;
      lines.push_back(s);
    }
    return lines;
  }

  static std::string Listing() { return MemoryConsole().standardOutput; }

  std::string home_;
  std::unique_ptr<TempDir> dir_;
};

// A font with the given Microsoft family, style and full names and the
// standard set of other records.
inline std::string FontNamed(const std::string& family, fontgen::Style style,
                             fontgen::NamePlace place = fontgen::NamePlace::Last) {
  return fontgen::StandardFont(family, style, place);
}

// Required tables plus a naming table made of exactly these records.
inline std::string FontWithNames(const std::vector<fontgen::NameRecord>& records,
                                 const fontgen::NameTableOptions& options = {}) {
  std::vector<fontgen::SfntTable> tables = fontgen::BasicFontTables();
  tables.push_back({"name", fontgen::NameTable(records, options)});
  return fontgen::AssembleSfnt(tables);
}
