// The font image store: limits, status codes, loading in pieces, bounded access.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "image/image.h"
#include "platform/files.h"

namespace {

// Exercises the one process-wide font buffer through free functions: it is allocated or loaded
// from a file, then read, written, moved, summed and grown by byte offset. The buffer, the
// ImageMemoryAvailable limit and the FileProbe record are all globals, so the fixture puts the
// three back to their starting state before and after each test. File() writes a patterned file to
// disk and Load() opens it, loads it and closes it, handing back the byte count and the status for
// the test to check.
class ImageStore : public ::testing::Test {
 protected:
  void SetUp() override {
    // An image still held from earlier would make the next AllocateImage fail with
    // kImageAlreadyAllocated.
    ReleaseImage();
    ImageMemoryAvailable = kImageMaxSize;
    // A fresh probe forgets the recorded read requests and any planted short read; the tests
    // compare the whole request list, so leftovers would break them.
    FileProbe = FileLayerProbe();
  }
  void TearDown() override {
    ReleaseImage();
    ImageMemoryAvailable = kImageMaxSize;
    FileProbe = FileLayerProbe();
    for (const std::string& p : paths_) std::remove(p.c_str());
  }

  // A file of `size` bytes, byte i holding i mod 251.
  std::string File(size_t size) {
    // ctest runs tests as parallel processes: the name must be this process's own.
    std::string path = testing::TempDir() + "glyphtag-image-" + std::to_string(getpid()) + "-" +
                       std::to_string(paths_.size()) + ".bin";
    std::string bytes(size, '\0');
    // 65000 mod 251 is 242, so the pattern does not restart at a block boundary, and a piece
    // loaded to the wrong place shows up as wrong bytes.
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i % 251);
    // The unnamed stream is destroyed at the end of the statement, which flushes and closes the
    // file before its path is handed out.
    std::ofstream(path, std::ios::binary) << bytes;
    // The list's size is part of the next file's name, so each path must be added here to keep
    // names distinct, and TearDown deletes what is listed.
    paths_.push_back(path);
    return path;
  }

  static int32_t Load(const std::string& path, bool allowPartial, uint16_t& status) {
    FileHandle file;
    // EXPECT rather than ASSERT: the ASSERT macros return without a value, which a function
    // returning int32_t cannot do.
    EXPECT_EQ(OpenForReading(path, file), 0);
    const int32_t n = LoadImage(file, allowPartial, status);
    CloseFile(file);
    return n;
  }

  std::vector<std::string> paths_;
};

TEST_F(ImageStore, AllocationLimits) {
  // Starting from 1 proves that success writes 0 into the status rather than leaving it alone.
  uint16_t status = 1;
  EXPECT_TRUE(AllocateImage(kImageMaxSize, status));
  EXPECT_EQ(status, 0);
  EXPECT_EQ(ImageCapacity(), 650000);
  EXPECT_FALSE(AllocateImage(10, status));  // one is held
  EXPECT_EQ(status, kImageAlreadyAllocated);
  EXPECT_EQ(ImageCapacity(), 650000);
  ReleaseImage();

  EXPECT_FALSE(AllocateImage(kImageMaxSize + 1, status));
  EXPECT_EQ(status, kImageNoMemory);
  EXPECT_FALSE(ImageAllocated());

  // A request for zero bytes succeeds but leaves nothing held, so the next AllocateImage needs no
  // release first.
  EXPECT_TRUE(AllocateImage(0, status));
  EXPECT_FALSE(ImageAllocated());
  EXPECT_EQ(ImageCapacity(), 0);
  EXPECT_EQ(ImageAt(0), nullptr);

  ImageMemoryAvailable = 1000;  // the memory is not there
  EXPECT_FALSE(AllocateImage(1001, status));
  EXPECT_EQ(status, kImageNoMemory);
  EXPECT_FALSE(ImageAllocated());
  EXPECT_EQ(ImageCapacity(), 0);
}

TEST_F(ImageStore, LoadsInPiecesOfOneBlock) {
  uint16_t status = 1;
  ASSERT_TRUE(AllocateImage(130001 + 765, status));
  EXPECT_EQ(Load(File(130001), false, status), 130001);
  EXPECT_EQ(status, 0);
  // 130001 bytes are two full blocks of 65000 and a last request for the single byte left.
  EXPECT_EQ(FileProbe.readRequests, (std::vector<size_t>{65000, 65000, 1}));
  EXPECT_EQ(ImageLoadedSize(), 130001);
  // This last byte of the file arrives alone in the third read, so it checks where that piece was
  // put.
  EXPECT_EQ(*ImageAt(130000), 130000 % 251);
  EXPECT_EQ(*ImageAt(130001), 0);  // the allowance is cleared
  EXPECT_NE(ImageAt(ImageCapacity() - 1), nullptr);
  EXPECT_EQ(ImageAt(ImageCapacity()), nullptr);
  EXPECT_EQ(ImageAt(-1), nullptr);
}

TEST_F(ImageStore, LoadWithoutAllocationTakesExactlyTheFile) {
  uint16_t status = 1;
  // With nothing allocated, the load makes the image itself at the file's size, with no spare
  // bytes after the content.
  EXPECT_EQ(Load(File(1234), false, status), 1234);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(ImageCapacity(), 1234);
  EXPECT_EQ(ImageLoadedSize(), 1234);
}

TEST_F(ImageStore, EmptyFileLoadsNothingAndSucceeds) {
  uint16_t status = 1;
  ASSERT_TRUE(AllocateImage(765, status));
  EXPECT_EQ(Load(File(0), false, status), 0);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(ImageLoadedSize(), 0);
  EXPECT_TRUE(ImageAllocated());
}

TEST_F(ImageStore, FileLargerThanTheImage) {
  uint16_t status = 0;
  const std::string path = File(1000);
  ASSERT_TRUE(AllocateImage(500, status));
  EXPECT_EQ(Load(path, false, status), 0);
  EXPECT_EQ(status, kImageFileTooLarge);
  EXPECT_TRUE(ImageAllocated());  // kept
  // With partial loading allowed, the same file fills the 500 bytes there are and counts as a
  // success.
  EXPECT_EQ(Load(path, true, status), 500);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(*ImageAt(499), 499 % 251);
}

TEST_F(ImageStore, ShortReadEmptiesTheStore) {
  uint16_t status = 0;
  ASSERT_TRUE(AllocateImage(70000 + 765, status));
  // Reads are counted from 0. The 70000 bytes take two, of 65000 and 5000, so the failure comes
  // after the first piece is already in place.
  FileProbe.shortReadAt = 1;
  EXPECT_EQ(Load(File(70000), false, status), 0);
  EXPECT_EQ(status, kImageShortRead);
  EXPECT_FALSE(ImageAllocated());
  EXPECT_EQ(ImageCapacity(), 0);
}

TEST_F(ImageStore, FieldAccessStaysInside) {
  uint16_t status = 0;
  ASSERT_TRUE(AllocateImage(8, status));
  EXPECT_TRUE(WriteU32(4, 0x01020304));
  uint32_t v32 = 0;
  uint16_t v16 = 0;
  EXPECT_TRUE(ReadU32(4, v32));
  EXPECT_EQ(v32, 0x01020304u);
  // Fields are big-endian: offsets 4 to 7 hold 01 02 03 04, so the two bytes from offset 6 read as
  // 0x0304.
  EXPECT_TRUE(ReadU16(6, v16));
  EXPECT_EQ(v16, 0x0304);
  EXPECT_FALSE(ReadU16(7, v16));
  EXPECT_FALSE(ReadU32(5, v32));
  EXPECT_FALSE(ReadU32(-1, v32));
  EXPECT_FALSE(WriteU16(8, 1));
  // Offset plus length would overflow 64 bits in these two calls, so the range check must not
  // depend on that sum.
  EXPECT_FALSE(ImageHolds(4, INT64_MAX));
  EXPECT_FALSE(ImageHolds(INT64_MAX, 1));
  uint8_t bytes[4];
  EXPECT_FALSE(ReadImageBytes(6, 4, bytes));
  // The arguments are target, source, length: the target 0 to 3 fits, but the source 5 to 8 runs
  // one byte past the end.
  EXPECT_FALSE(MoveImageBytes(0, 5, 4));
}

TEST_F(ImageStore, OverlappingMovesArriveByteForByte) {
  uint16_t status = 0;
  ASSERT_TRUE(AllocateImage(200001, status));
  std::vector<uint8_t> tail(150001);
  for (size_t i = 0; i < tail.size(); ++i) tail[i] = static_cast<uint8_t>(i * 7 + 3);
  // One move goes up by 13 bytes and one down by 15, each overlapping its source. Copying in a
  // fixed direction would overwrite source bytes not yet read in one of the two.
  for (const auto& [from, to] : std::vector<std::pair<int32_t, int32_t>>{{1000, 1013}, {1013, 998}}) {
    ASSERT_TRUE(WriteImageBytes(from, tail.data(), static_cast<int32_t>(tail.size())));
    ASSERT_TRUE(MoveImageBytes(to, from, static_cast<int32_t>(tail.size())));
    std::vector<uint8_t> moved(tail.size());
    ASSERT_TRUE(ReadImageBytes(to, static_cast<int32_t>(moved.size()), moved.data()));
    EXPECT_EQ(moved, tail) << from << " -> " << to;
  }
}

TEST_F(ImageStore, ChecksumPadsTheLastWordWithZeros) {
  uint16_t status = 0;
  ASSERT_TRUE(AllocateImage(16, status));
  // The 0xFF bytes at offsets 10 and 11 lie just past the ten-byte range, so a sum that read the
  // whole last word would differ.
  const uint8_t bytes[12] = {0, 0, 0, 1, 0, 0, 0, 2, 0x10, 0x20, 0xFF, 0xFF};
  ASSERT_TRUE(WriteImageBytes(0, bytes, 12));
  uint32_t sum = 0;
  ASSERT_TRUE(ImageChecksum(0, 10, sum));  // three words, the last 0x10200000
  EXPECT_EQ(sum, 0x10200003u);
  ASSERT_TRUE(ImageChecksum(0, 12, sum));
  EXPECT_EQ(sum, 0x1020FFFFu + 3);
  EXPECT_FALSE(ImageChecksum(8, 12, sum));
}

// The sum as defined: every byte weighted by its place in its big-endian word.
uint32_t PlainChecksum(const std::vector<uint8_t>& bytes, int32_t offset, int32_t length) {
  uint32_t sum = 0;
  for (int32_t k = 0; k < length; ++k) {
    // The weight follows the place within the range, not within the image: k = 0, 1, 2, 3 shift by
    // 24, 16, 8 and 0 even from an odd offset. Bytes missing from the last word add nothing, which
    // equals padding with zeros.
    sum += uint32_t{bytes[static_cast<size_t>(offset + k)]} << (24 - 8 * (k % 4));
  }
  return sum;
}

TEST_F(ImageStore, ChecksumMatchesThePlainSumAtAnyOffsetAndLength) {
  constexpr int32_t kSize = 200003;
  std::vector<uint8_t> bytes(kSize);
  uint32_t seed = 12345;
  for (uint8_t& b : bytes) {
    // A fixed seed gives the same bytes in every run, so a failure can be repeated.
    seed = seed * 1103515245u + 12345u;
    b = static_cast<uint8_t>(seed >> 24);
  }
  // Words of 0xFF bytes, so the sums wrap past 32 bits.
  std::fill(bytes.begin() + 1000, bytes.begin() + 70000, 0xFF);
  uint16_t status = 0;
  ASSERT_TRUE(AllocateImage(kSize, status));
  ASSERT_TRUE(WriteImageBytes(0, bytes.data(), kSize));
  // Lengths on both sides of the loop's steps of one and four words, starts
  // off the 4-byte grid, the whole image, and ranges ending at its last byte.
  const struct {
    int32_t offset, length;
  } cases[] = {{0, 0},      {0, 1},       {1, 2},         {2, 3},        {3, 4},
               {1, 5},      {0, 15},      {1, 16},        {2, 17},       {3, 19},
               {5, 63},     {7, 64},      {6, 65},        {999, 1001},   {1, 4097},
               {3, 65000},  {13, 131071}, {0, kSize},     {1, kSize - 1}, {kSize - 3, 3},
               {kSize - 18, 18}, {kSize, 0}};
  // An empty range is valid even at offset kSize, and its sum is 0.
  for (const auto& c : cases) {
    uint32_t sum = 0;
    ASSERT_TRUE(ImageChecksum(c.offset, c.length, sum)) << c.offset << "+" << c.length;
    EXPECT_EQ(sum, PlainChecksum(bytes, c.offset, c.length)) << c.offset << "+" << c.length;
  }
}

TEST_F(ImageStore, GrowKeepsTheContentAndStopsAtTheLimit) {
  uint16_t status = 0;
  ASSERT_TRUE(AllocateImage(4, status));
  ASSERT_TRUE(WriteU32(0, 0xCAFEF00D));
  // The argument is the new total size, not an increment: the capacity ends at 100000, not 100004.
  EXPECT_TRUE(GrowImage(100000));
  uint32_t v = 0;
  EXPECT_TRUE(ReadU32(0, v));
  EXPECT_EQ(v, 0xCAFEF00Du);
  // The last four bytes of the grown image: added space must read as zeros.
  EXPECT_TRUE(ReadU32(99996, v));
  EXPECT_EQ(v, 0u);
  EXPECT_FALSE(GrowImage(kImageMaxSize + 1));
  EXPECT_EQ(ImageCapacity(), 100000);
}

}  // namespace
