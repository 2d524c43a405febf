// Writing the output font: pieces, the file it replaces, links and permissions.
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "font_fixture.h"

namespace {

using Output = FontRun;

TEST_F(Output, WritesInPiecesOf65000Bytes) {
  fontgen::FontRecipe r;
  r.family = "Orchard";
  r.standardNames = true;
  r.namePlace = fontgen::NamePlace::First;
  r.totalSize = 150000;
  Write("in.ttf", fontgen::BuildFont(r));
  // The same names again: the table keeps its size, and so does the font.
  ASSERT_EQ(Run({"in.ttf", "out.ttf", "Orchard"}), 0);
  EXPECT_EQ(FileProbe.writeRequests, (std::vector<size_t>{65000, 65000, 20000}));
  EXPECT_EQ(Read("out.ttf"), Read("in.ttf"));
}

TEST_F(Output, OverTheInputWithStar) {
  const std::string font = FontNamed("Orchard", fontgen::Style::Italic);
  Write("font.ttf", font);
  ASSERT_EQ(chmod("font.ttf", 0640), 0);
  ASSERT_EQ(Run({"font.ttf", "*", "Zefirin", "/r"}), 0);
  EXPECT_NE(Read("font.ttf"), font);
  EXPECT_EQ(PermissionBits("font.ttf"), 0640u);
  EXPECT_EQ(OtherFiles({"font.ttf"}), std::vector<std::string>{});
  EXPECT_EQ(Run({"font.ttf"}), 0);
  EXPECT_NE(Listing().find("Full font name:   Zefirin Italic\r\n"), std::string::npos);
}

TEST_F(Output, ReadOnlyOutputAgreedAtThePromptStaysReadOnly) {
  Write("in.ttf", FontNamed("Orchard", fontgen::Style::Bold));
  Write("out.ttf", "old");
  ASSERT_EQ(chmod("out.ttf", 0444), 0);
  ASSERT_EQ(Run({"in.ttf", "out.ttf", "Zefirin"}, {'y'}), 0);
  EXPECT_EQ(PermissionBits("out.ttf"), 0444u);
  EXPECT_NE(Read("out.ttf"), "old");
}

TEST_F(Output, ReadOnlyOutputWithTheOptionIsNotReplaced) {
  Write("in.ttf", FontNamed("Orchard", fontgen::Style::Bold));
  Write("out.ttf", "old");
  ASSERT_EQ(chmod("out.ttf", 0444), 0);
  EXPECT_EQ(Run({"in.ttf", "out.ttf", "Zefirin", "/r"}), 13);
  EXPECT_EQ(Listing(), "Runtime error 013 at WriteFont.\r\n");
  EXPECT_EQ(Read("out.ttf"), "old");
  EXPECT_EQ(PermissionBits("out.ttf"), 0444u);
  EXPECT_EQ(OtherFiles({"in.ttf", "out.ttf"}), std::vector<std::string>{});
}

TEST_F(Output, SymbolicLinkStaysALink) {
  Write("in.ttf", FontNamed("Orchard", fontgen::Style::Bold));
  ASSERT_EQ(mkdir("fonts", 0755), 0);
  Write("fonts/target.ttf", "old");
  ASSERT_EQ(symlink("fonts/target.ttf", "link.ttf"), 0);
  ASSERT_EQ(Run({"in.ttf", "link.ttf", "Zefirin", "/r"}), 0);
  struct stat st;
  ASSERT_EQ(lstat("link.ttf", &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_NE(Read("fonts/target.ttf"), "old");
  EXPECT_EQ(OtherFiles({"in.ttf", "link.ttf", "fonts"}), std::vector<std::string>{});
}

TEST_F(Output, LinkToAFileNotYetThereStaysALink) {
  Write("in.ttf", FontNamed("Orchard", fontgen::Style::Bold));
  ASSERT_EQ(mkdir("fonts", 0755), 0);
  ASSERT_EQ(symlink("fonts/new.ttf", "dangling.ttf"), 0);
  ASSERT_EQ(symlink("dangling.ttf", "chain.ttf"), 0);
  ASSERT_EQ(Run({"in.ttf", "chain.ttf", "Zefirin"}), 0);
  struct stat st;
  ASSERT_EQ(lstat("chain.ttf", &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  ASSERT_EQ(lstat("dangling.ttf", &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  ASSERT_EQ(Run({"fonts/new.ttf"}), 0);
  EXPECT_NE(Listing().find("Font family name: Zefirin\r\n"), std::string::npos);
}

TEST_F(Output, MissingDirectoryIsARunTimeError) {
  Write("in.ttf", FontNamed("Orchard", fontgen::Style::Bold));
  EXPECT_EQ(Run({"in.ttf", "nowhere/out.ttf", "Zefirin"}), 2);
  EXPECT_EQ(Listing(), "Runtime error 002 at WriteFont.\r\n");
}

TEST_F(Output, NewFileGetsTheUsualPermissions) {
  Write("in.ttf", FontNamed("Orchard", fontgen::Style::Bold));
  const mode_t old = umask(022);
  ASSERT_EQ(Run({"in.ttf", "out.ttf", "Zefirin"}), 0);
  umask(old);
  EXPECT_EQ(PermissionBits("out.ttf"), 0644u);
}

TEST_F(Output, EditorF10WritesAndF3LeavesEverythingAlone) {
  const std::string font = FontNamed("Orchard", fontgen::Style::Bold);
  Write("in.ttf", font);
  ASSERT_EQ(Run({"in.ttf", "out.ttf"}, {'Z', 'e', 'f', 13, 0, 0x44}), 0);
  ASSERT_EQ(Run({"out.ttf"}), 0);
  EXPECT_NE(Listing().find("Font family name: Zef\r\nFont style name:  Bold\r\n"
                           "Full font name:   Zef Bold\r\n"),
            std::string::npos);

  Write("ro.ttf", "old");
  ASSERT_EQ(chmod("ro.ttf", 0444), 0);
  ASSERT_EQ(Run({"in.ttf", "ro.ttf"}, {'y', 'Z', 13, 0, 0x3D}), 0);  // F3
  EXPECT_EQ(Read("ro.ttf"), "old");
  EXPECT_EQ(PermissionBits("ro.ttf"), 0444u);
  EXPECT_EQ(OtherFiles({"in.ttf", "out.ttf", "ro.ttf"}), std::vector<std::string>{});
}

size_t OpenDescriptors() { return DirectoryEntries("/proc/self/fd").size(); }

TEST_F(Output, RunsLeaveNoDescriptorOrFileBehind) {
  Write("in.ttf", FontNamed("Orchard", fontgen::Style::Bold));
  std::string damaged = FontNamed("Orchard", fontgen::Style::Bold);
  PutBe16(damaged, 4, 65535);
  Write("bad.ttf", damaged);
  const size_t before = OpenDescriptors();
  for (int i = 0; i < 200; ++i) {
    ASSERT_EQ(Run({"in.ttf", "out.ttf", "Zefirin", "/r"}), 0);
    ASSERT_EQ(Run({"out.ttf"}), 0);
    ASSERT_EQ(Run({"bad.ttf", "out.ttf", "Zefirin", "/r"}), 1);
  }
  EXPECT_EQ(OpenDescriptors(), before);
  EXPECT_EQ(OtherFiles({"in.ttf", "bad.ttf", "out.ttf"}), std::vector<std::string>{});
}

}  // namespace
