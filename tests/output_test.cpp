// Writing the output font: pieces, the file it replaces, links and permissions.
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "font_fixture.h"

namespace {

using Output = FontRun;

// The size is chosen to need two full pieces and a rest: 150000 = 65000 + 65000 + 20000. The whole
// font is then compared, so a piece lost, repeated or out of order would show.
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

// A star as the output name stands for the input file. Mode 0640 differs from the 0644 a new file
// gets under the common umask 022, so it shows that the old file's permissions are carried over.
TEST_F(Output, OverTheInputWithStar) {
  const std::string font = FontNamed("Orchard", fontgen::Style::Italic);
  Write("font.ttf", font);
  ASSERT_EQ(chmod("font.ttf", 0640), 0);
  ASSERT_EQ(Run({"font.ttf", "*", "Zefirin", "/r"}), 0);
  EXPECT_NE(Read("font.ttf"), font);
  EXPECT_EQ(PermissionBits("font.ttf"), 0640u);
  // OtherFiles gives what is in the directory besides the names passed to it; an empty result
  // means no temporary file was left.
  EXPECT_EQ(OtherFiles({"font.ttf"}), std::vector<std::string>{});
  EXPECT_EQ(Run({"font.ttf"}), 0);
  EXPECT_NE(Listing().find(ListingLine({kListingFull, "Zefirin Italic"})), std::string::npos);
}

// Here the y at the prompt is the consent to replace a read-only file. The new contents go in, but
// the file must come out with mode 0444 again.
TEST_F(Output, ReadOnlyOutputAgreedAtThePromptStaysReadOnly) {
  Write("in.ttf", FontNamed("Orchard", fontgen::Style::Bold));
  Write("out.ttf", "old");
  ASSERT_EQ(chmod("out.ttf", 0444), 0);
  ASSERT_EQ(Run({"in.ttf", "out.ttf", "Zefirin"}, {'y'}), 0);
  EXPECT_EQ(PermissionBits("out.ttf"), 0444u);
  EXPECT_NE(Read("out.ttf"), "old");
}

// /r answers the reuse question but does not cover a read-only file. Renaming a new file over it
// needs write permission on the directory alone, so the file's own mode has to be looked at. Code
// 13 is EACCES; the other run-time codes in these tests match Linux error numbers too.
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
  // lstat looks at the link itself, where stat would follow it and report the target. The font
  // must land in the target, with the link left in place.
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_NE(Read("fonts/target.ttf"), "old");
  EXPECT_EQ(OtherFiles({"in.ttf", "link.ttf", "fonts"}), std::vector<std::string>{});
}

// Both links lead to a name that does not exist yet, so the path has to be followed by hand to its
// end and the file created there. As nothing exists, no reuse question comes up and /r is not
// needed.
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
  EXPECT_NE(Listing().find(ListingLine({kListingFamily, "Zefirin"})), std::string::npos);
}

// A path that cannot be examined counts as no link, so a link that has vanished fails the checks
// too.
bool IsLink(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

// Links are followed as the kernel follows them: at most 40, and none that
// another user planted in a sticky world-writable directory.
TEST_F(Output, LinksFollowTheKernelsRules) {
  Write("in.ttf", FontNamed("Orchard", fontgen::Style::Bold));
  ASSERT_EQ(symlink("loop-b", "loop-a"), 0);
  ASSERT_EQ(symlink("loop-a", "loop-b"), 0);
  // chain0 -> chain1 -> ... -> chain41 -> end.ttf: 42 links from chain0, 40 from chain2.
  for (int i = 0; i <= 41; ++i) {
    const std::string next = i == 41 ? "end.ttf" : "chain" + std::to_string(i + 1);
    ASSERT_EQ(symlink(next.c_str(), ("chain" + std::to_string(i)).c_str()), 0);
  }
  Write("end.ttf", "old");
  struct Case {
    const char* output;
    int code;
  };
  // chain0 passes 42 links and chain1 41, both over the limit; chain2 passes exactly 40 and is
  // allowed. It must come last, because the refused cases expect end.ttf to hold its old contents.
  // Code 40 is ELOOP.
  for (const Case& c : {Case{"loop-a", 40}, Case{"chain0", 40}, Case{"chain1", 40},
                        Case{"chain2", 0}}) {
    SCOPED_TRACE(c.output);
    EXPECT_EQ(Run({"in.ttf", c.output, "Zefirin", "/r"}), c.code);
    if (c.code != 0) {
      EXPECT_EQ(Listing(), "Runtime error 040 at WriteFont.\r\n");
      EXPECT_EQ(Read("end.ttf"), "old");
    }
    // Apart from the two fonts, everything in the directory has to be a link still. This catches
    // both a link replaced by a file and a temporary file left behind.
    for (const std::string& name : DirectoryEntries(".")) {
      if (name != "in.ttf" && name != "end.ttf") {
        EXPECT_TRUE(IsLink(name)) << name;
      }
    }
  }
  EXPECT_NE(Read("end.ttf"), "old");
  ASSERT_EQ(Run({"end.ttf"}), 0);
  EXPECT_NE(Listing().find(ListingLine({kListingFamily, "Zefirin"})), std::string::npos);
}

TEST_F(Output, LinkPlantedInASharedDirectoryIsNotFollowed) {
  if (geteuid() != 0) GTEST_SKIP() << "giving a link to another user needs root";
  const struct passwd* nobody = getpwnam("nobody");
  ASSERT_NE(nobody, nullptr);
  Write("in.ttf", FontNamed("Orchard", fontgen::Style::Bold));
  ASSERT_EQ(mkdir("private", 0700), 0);
  Write("private/target.ttf", "old");
  struct Case {
    const char* name;
    mode_t directoryMode;
    uid_t directoryOwner;
    uid_t linkOwner;
    int code;
  };
  // A link is refused when three things come together: the directory is sticky, it is
  // world-writable, and the link belongs neither to the user nor to the directory's owner. The
  // first case has all three, and the others each lack one of them.
  const std::vector<Case> cases = {
      {"somebody else's link in a sticky world-writable directory", 01777, 0, nobody->pw_uid, 13},
      {"the user's own link there", 01777, 0, 0, 0},
      {"the directory owner's link there", 01777, nobody->pw_uid, nobody->pw_uid, 0},
      {"somebody else's link in a directory that is not sticky", 0777, 0, nobody->pw_uid, 0},
      {"somebody else's link in a sticky directory not world-writable", 01775, 0, nobody->pw_uid,
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Write("private/target.ttf", "old");
    ASSERT_EQ(mkdir("shared", 0755), 0);
    // A relative target is resolved from the directory the link is in, hence the leading "..".
    ASSERT_EQ(symlink("../private/target.ttf", "shared/out.ttf"), 0);
    // lchown changes the owner of the link; chown would follow it and change the target.
    ASSERT_EQ(lchown("shared/out.ttf", c.linkOwner, c.linkOwner == 0 ? 0 : nobody->pw_gid), 0);
    ASSERT_EQ(chown("shared", c.directoryOwner, 0), 0);
    // The mode is set here and not by mkdir, because the umask would take bits away from mkdir's
    // mode.
    ASSERT_EQ(chmod("shared", c.directoryMode), 0);
    EXPECT_EQ(Run({"in.ttf", "shared/out.ttf", "Zefirin", "/r"}), c.code);
    EXPECT_TRUE(IsLink("shared/out.ttf"));
    // The target must keep its old contents exactly when the run fails, so one comparison serves
    // both outcomes.
    EXPECT_EQ(Read("private/target.ttf") == "old", c.code != 0);
    if (c.code != 0) {
      EXPECT_EQ(Listing(), "Runtime error 013 at WriteFont.\r\n");
    }
    EXPECT_EQ(DirectoryEntries("shared"), std::vector<std::string>{"out.ttf"});
    EXPECT_EQ(DirectoryEntries("private"), std::vector<std::string>{"target.ttf"});
    // The link and its directory are removed so that the next case can create them with other
    // owners and another mode.
    ASSERT_EQ(unlink("shared/out.ttf"), 0);
    ASSERT_EQ(rmdir("shared"), 0);
  }
}

// As cp does: the font goes into the directory under the input's file name,
// and the reuse question and /r are about that file.
TEST_F(Output, ADirectoryReceivesTheFontUnderTheInputsName) {
  ASSERT_EQ(mkdir("src", 0755), 0);
  Write("src/in.ttf", FontNamed("Orchard", fontgen::Style::Bold));
  ASSERT_EQ(mkdir("fonts", 0755), 0);
  ASSERT_EQ(symlink("fonts", "fonts-link"), 0);
  // Four ways to name one directory: plain, with a final slash, through a link, and with a leading
  // dot and doubled slashes. All must lead to fonts/in.ttf.
  for (const char* output : {"fonts", "fonts/", "fonts-link", "./fonts//"}) {
    SCOPED_TRACE(output);
    EXPECT_EQ(Run({"src/in.ttf", output, "Zefirin"}), 0);
    EXPECT_EQ(DirectoryEntries("fonts"), std::vector<std::string>{"in.ttf"});
    EXPECT_EQ(Run({"fonts/in.ttf"}), 0);
    EXPECT_NE(Listing().find(ListingLine({kListingFull, "Zefirin Bold"})), std::string::npos);
    // Without this the next spelling would find the file there and ask whether to reuse it.
    ASSERT_EQ(unlink("fonts/in.ttf"), 0);
  }
  Write("fonts/in.ttf", "old");
  // The question names the file inside the directory, not the directory that was typed, and n ends
  // the run with code 1.
  EXPECT_EQ(Run({"src/in.ttf", "fonts", "Zefirin"}, {'n'}), 1);
  EXPECT_EQ(Messages(), std::vector<std::string>{
                            "FONTS/IN.TTF already exists.  Do you want to reuse it? (y/n) n"});
  EXPECT_EQ(Read("fonts/in.ttf"), "old");
  EXPECT_EQ(Run({"src/in.ttf", "fonts", "Zefirin", "/r"}), 0);
  EXPECT_NE(Read("fonts/in.ttf"), "old");
  // The directory itself is never replaced, nor one of the input's name in it.
  ASSERT_EQ(unlink("fonts/in.ttf"), 0);
  // Now a directory has the very name the font would get. The run fails with 21, EISDIR, and does
  // not go one level deeper to fonts/in.ttf/in.ttf.
  ASSERT_EQ(mkdir("fonts/in.ttf", 0755), 0);
  EXPECT_EQ(Run({"src/in.ttf", "fonts", "Zefirin", "/r"}), 21);
  EXPECT_EQ(Listing(), "Runtime error 021 at WriteFont.\r\n");
  EXPECT_EQ(DirectoryEntries("fonts"), std::vector<std::string>{"in.ttf"});
  EXPECT_EQ(DirectoryEntries("fonts/in.ttf"), std::vector<std::string>{});
  EXPECT_EQ(OtherFiles({"src", "fonts", "fonts-link"}), std::vector<std::string>{});
}

// Where the file system offers no unnamed files the temporary file has a
// name from the start; either way only the output's name is left.
TEST_F(Output, NamedTemporaryFileWhereUnnamedOnesAreMissing) {
  const std::string font = FontNamed("Orchard", fontgen::Style::Bold);
  Write("in.ttf", font);
  for (bool named : {false, true}) {
    SCOPED_TRACE(named ? "named" : "unnamed");
    Write("old.ttf", "old");
    // 0604 is an unlikely mode for a new file, so finding it afterwards shows that it was taken
    // from the file replaced.
    ASSERT_EQ(chmod("old.ttf", 0604), 0);
    // A new name and an existing one are both tried, since an unnamed file can be linked to a free
    // name directly, but linking cannot replace a name already in use.
    for (const char* output : {"out.ttf", "old.ttf"}) {
      // The probe is reset before each run so that nothing recorded or set earlier carries over;
      // the flag must therefore be set after it.
      FileProbe = FileLayerProbe();
      FileProbe.namedTemporaryOnly = named;
      ASSERT_EQ(Run({"in.ttf", output, "Zefirin", "/r"}), 0);
      ASSERT_EQ(Run({output}), 0);
      EXPECT_NE(Listing().find(ListingLine({kListingFamily, "Zefirin"})), std::string::npos);
    }
    EXPECT_EQ(PermissionBits("old.ttf"), 0604u);
    EXPECT_EQ(OtherFiles({"in.ttf", "out.ttf", "old.ttf"}), std::vector<std::string>{});
    // out.ttf has to be a new name again in the second round.
    ASSERT_EQ(unlink("out.ttf"), 0);
  }
}

// Code 2 is ENOENT: the missing directory is reported, not created.
TEST_F(Output, MissingDirectoryIsARunTimeError) {
  Write("in.ttf", FontNamed("Orchard", fontgen::Style::Bold));
  EXPECT_EQ(Run({"in.ttf", "nowhere/out.ttf", "Zefirin"}), 2);
  EXPECT_EQ(Listing(), "Runtime error 002 at WriteFont.\r\n");
}

TEST_F(Output, NewFileGetsTheUsualPermissions) {
  Write("in.ttf", FontNamed("Orchard", fontgen::Style::Bold));
  struct Case {
    const char* name;
    mode_t umask;
    uint32_t mode;
  };
  // A new file starts from 0666 less the umask: 022 gives 0644, 027 gives 0640 and 077 gives 0600.
  // A temporary file is often created with narrower permissions, so both ways of making it are
  // checked.
  for (const Case& c : {Case{"umask 022", 022, 0644}, Case{"umask 027", 027, 0640},
                        Case{"umask 077", 077, 0600}}) {
    for (const bool named : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (named ? ", named from the start" : ", unnamed"));
      FileProbe = FileLayerProbe();
      FileProbe.namedTemporaryOnly = named;
      const mode_t old = umask(c.umask);
      ASSERT_EQ(Run({"in.ttf", "out.ttf", "Zefirin"}), 0);
      // The umask belongs to the whole process and is put back right after the run, before the
      // file is examined.
      umask(old);
      EXPECT_EQ(PermissionBits("out.ttf"), c.mode);
      ASSERT_EQ(unlink("out.ttf"), 0);
    }
  }
}

TEST_F(Output, EditorF10WritesAndF3LeavesEverythingAlone) {
  const std::string font = FontNamed("Orchard", fontgen::Style::Bold);
  Write("in.ttf", font);
  // Enter (13) ends the family field, and F10 arrives as two keys, 0 and then 0x44.
  ASSERT_EQ(Run({"in.ttf", "out.ttf"}, {'Z', 'e', 'f', 13, 0, 0x44}), 0);
  ASSERT_EQ(Run({"out.ttf"}), 0);
  // The three lines are searched for as one string, so they must follow each other directly. The
  // style is the one found in the font, and the full name is derived from it and the new family.
  EXPECT_NE(Listing().find(ListingLine({kListingFamily, "Zef"}) +
                           ListingLine({kListingStyle, "Bold"}) +
                           ListingLine({kListingFull, "Zef Bold"})),
            std::string::npos);

  Write("ro.ttf", "old");
  ASSERT_EQ(chmod("ro.ttf", 0444), 0);
  // The y answers the reuse question before the editor opens. Leaving with F3 gives code 0 as
  // well, so the contents and the mode have to show that nothing was written.
  ASSERT_EQ(Run({"in.ttf", "ro.ttf"}, {'y', 'Z', 13, 0, 0x3D}), 0);  // F3
  EXPECT_EQ(Read("ro.ttf"), "old");
  EXPECT_EQ(PermissionBits("ro.ttf"), 0444u);
  EXPECT_EQ(OtherFiles({"in.ttf", "out.ttf", "ro.ttf"}), std::vector<std::string>{});
}

// Reading the directory takes a descriptor of its own, which is counted along. That does not
// matter as long as two counts are compared with each other.
size_t OpenDescriptors() { return DirectoryEntries("/proc/self/fd").size(); }

TEST_F(Output, RunsLeaveNoDescriptorOrFileBehind) {
  Write("in.ttf", FontNamed("Orchard", fontgen::Style::Bold));
  std::string damaged = FontNamed("Orchard", fontgen::Style::Bold);
  PutBe16(damaged, 4, 65535);
  Write("bad.ttf", damaged);
  const size_t before = OpenDescriptors();
  // The three runs of a round end in different ways: a font written, a listing and a refusal. Over
  // 200 rounds even one descriptor lost in a round would add up to 200.
  for (int i = 0; i < 200; ++i) {
    ASSERT_EQ(Run({"in.ttf", "out.ttf", "Zefirin", "/r"}), 0);
    ASSERT_EQ(Run({"out.ttf"}), 0);
    ASSERT_EQ(Run({"bad.ttf", "out.ttf", "Zefirin", "/r"}), 1);
  }
  // The counts must be equal, not just close, so a single lost descriptor is enough to fail.
  EXPECT_EQ(OpenDescriptors(), before);
  EXPECT_EQ(OtherFiles({"in.ttf", "bad.ttf", "out.ttf"}), std::vector<std::string>{});
}

}  // namespace
