// Checksums and the output file.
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
      RejectDamagedFont("A table in the directory lies outside the file.");
    }
    WriteU32(EntryAt(i) + kEntryChecksum, sum);
  }
}

void ComputeChecksumAdjustment() {
  uint32_t sum = 0;
  if (!ImageChecksum(0, Font.NewFontSize, sum)) {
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
