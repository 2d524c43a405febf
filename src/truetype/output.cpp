// Checksums and the output file.
#include <algorithm>
#include <cstdint>
#include <new>
#include <vector>

#include "image/image.h"
#include "platform/console.h"
#include "platform/files.h"
#include "truetype/truetype.h"

void ComputeTableChecksums() {
  // The stale bytes left behind a shrunken font must not count as padding.
  FillImage(Font.NewFontSize, ImageCapacity() - Font.NewFontSize, 0);
  for (int i = 0; i < Font.NumTables; ++i) {
    ActOnInterrupt();  // a directory may list tens of thousands of tables
    const auto start = static_cast<int32_t>(EntryField(i, kEntryOffset));
    if (EntryTagIs(i, "head")) {
      Font.HeadTable = start;
      WriteU32(start + kHeadAdjustmentOffset, 0);
    }
    uint32_t sum = 0;
    if (!ImageChecksum(start, static_cast<int32_t>(EntryField(i, kEntryLength)), sum)) {
      // Message: A table in the directory lies outside the file.
      RejectDamagedFont("A table in the directory lies outside the file.");
    }
    WriteU32(EntryAt(i) + kEntryChecksum, sum);
  }
}

namespace {

// The whole font's sum from its tables' own sums, walking only the bytes
// outside them (header, directory, gaps, padding), so the file is read once
// more only in part. That holds while the tables lie on the 4-byte grid
// without sharing a byte, as in nearly every font; false otherwise.
bool SumFromTables(uint32_t& sum) {
  struct Placed {
    int64_t start, length;
    uint32_t sum;
  };
  std::vector<Placed> tables;
  try {
    tables.reserve(Font.NumTables);
  } catch (const std::bad_alloc&) {
    return false;
  }
  for (int i = 0; i < Font.NumTables; ++i) {
    // An entry of no bytes adds nothing wherever it points.
    if (EntryField(i, kEntryLength) == 0) continue;
    tables.push_back({EntryField(i, kEntryOffset), EntryField(i, kEntryLength),
                      EntryField(i, kEntryChecksum)});
  }
  std::sort(tables.begin(), tables.end(),
            [](const Placed& a, const Placed& b) { return a.start < b.start; });
  sum = 0;
  int64_t done = 0;  // the bytes summed so far
  for (const Placed& t : tables) {
    if (t.start % 4 != 0 || t.start < done || t.start + t.length > Font.NewFontSize) return false;
    uint32_t part = 0;
    if (!ImageChecksum(static_cast<int32_t>(done), static_cast<int32_t>(t.start - done), part)) {
      return false;
    }
    sum += part + t.sum;
    done = t.start + t.length;
    if (done % 4 != 0) {
      // The table's sum took its padding for zeros; the file holds its bytes.
      const auto word = static_cast<int32_t>(done - done % 4);
      uint32_t whole = 0, own = 0;
      if (!ImageChecksum(word, 4, whole) ||
          !ImageChecksum(word, static_cast<int32_t>(done % 4), own)) {
        return false;
      }
      sum += whole - own;
      done = word + 4;
    }
  }
  uint32_t rest = 0;
  if (done < Font.NewFontSize &&
      !ImageChecksum(static_cast<int32_t>(done), static_cast<int32_t>(Font.NewFontSize - done), rest)) {
    return false;
  }
  sum += rest;
  return true;
}

}  // namespace

void ComputeChecksumAdjustment() {
  uint32_t sum = 0;
  if (!SumFromTables(sum) && !ImageChecksum(0, Font.NewFontSize, sum)) {
    // Message: The font with the new names would be larger than 650,000 bytes.
    RejectDamagedFont("The font with the new names would be larger than 650,000 bytes.");
  }
  // In a head table off the 4-byte grid the adjustment straddles two words
  // and adds to the sum rotated by its misalignment: rotate it back.
  const uint32_t wanted = kChecksumMagic - sum;
  const int shift = 8 * ((Font.HeadTable + kHeadAdjustmentOffset) % 4);
  const uint32_t adjustment = shift == 0 ? wanted : (wanted << shift) | (wanted >> (32 - shift));
  WriteU32(Font.HeadTable + kHeadAdjustmentOffset, adjustment);
}

void WriteFont() {
  OutputFile out;
  if (const int err = CreateOutput(Shared.OutFilePath, Shared.OutAttrSaved, out)) {
    RunTimeError(err, "WriteFont");
  }
  const uint8_t* image = ImageAt(0);
  for (int32_t done = 0; done < Font.NewFontSize;) {
    ActOnInterrupt();
    const int32_t piece =
        Font.NewFontSize - done < kImageBlockSize ? Font.NewFontSize - done : kImageBlockSize;
    if (const int err = WriteOutputPiece(out, image + done, static_cast<size_t>(piece))) {
      RunTimeError(err, "WriteFont");
    }
    done += piece;
  }
  ActOnInterrupt();
  if (const int err = CommitOutput(out)) RunTimeError(err, "WriteFont");
}
