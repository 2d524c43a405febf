// Rebuilding the naming table in place and moving the tables after it.
#include <cstring>
#include <new>
#include <vector>

#include "image/image.h"
#include "truetype/truetype.h"

namespace {

constexpr int kNoMemoryForStorage = 203;

// The record's new string, or nullptr when it keeps its own (as every
// language tag does: they follow the records).
const std::string* NewStringFor(int i) {
  if (i >= Font.NameCount) return nullptr;
  const auto found = Font.NewStrings.find(static_cast<uint16_t>(i));
  return found == Font.NewStrings.end() ? nullptr : &found->second;
}

struct Extent {
  int64_t offset;
  int64_t end;
};

Extent EntryExtent(int i) {
  const uint32_t offset = EntryField(i, kEntryOffset);
  return {offset, int64_t{offset} + EntryField(i, kEntryLength)};
}

bool Overlap(const Extent& a, const Extent& b) {
  return a.offset < a.end && b.offset < b.end && a.offset < b.end && b.offset < a.end;
}

// The rebuild rewrites the directory, the naming table and head's adjustment;
// a table sharing their bytes would come out changed.
void CheckRewrittenParts() {
  bool head = false;
  for (int i = 0; i < Font.NumTables; ++i) {
    if (!EntryTagIs(i, "head")) continue;
    head = true;
    // Every head entry has its adjustment cleared, so each must hold one.
    const Extent table = EntryExtent(i);
    if (table.end - table.offset < kHeadAdjustmentOffset + 4) {
      RejectDamagedFont("The head table is too short.");
    }
  }
  if (!head) RejectDamagedFont("The table directory has no head table.");
  const Extent directory = {0, kDirectoryOffset + int64_t{kDirectoryEntrySize} * Font.NumTables};
  const Extent name = EntryExtent(Font.NameEntryIndex);
  for (int i = 0; i < Font.NumTables; ++i) {
    const Extent table = EntryExtent(i);
    if (Overlap(table, directory)) RejectDamagedFont("A table overlaps the table directory.");
    if (i != Font.NameEntryIndex && Overlap(table, name)) {
      RejectDamagedFont("The naming table overlaps another table.");
    }
    if (!EntryTagIs(i, "head")) continue;
    // Only a duplicate entry for the very same bytes may share a head's.
    for (int k = 0; k < Font.NumTables; ++k) {
      const Extent other = EntryExtent(k);
      if (k != i && Overlap(table, other) && !(EntryTagIs(k, "head") && other.offset == table.offset)) {
        RejectDamagedFont("The head table overlaps another table.");
      }
    }
  }
}

}  // namespace

void RebuildStorage() {
  CheckRewrittenParts();

  // Every record gets its own copy of its string, in record order, and so
  // does every language tag after them: sized first, so that shared strings
  // and long names fit.
  const int strings = StringCount();
  std::vector<uint16_t> lengths(static_cast<size_t>(strings));
  int64_t total = 0;
  for (int i = 0; i < strings; ++i) {
    const std::string* name = NewStringFor(i);
    // A renamed record may pass 65,535 bytes itself: the sum says so below.
    const int64_t length = name != nullptr ? static_cast<int64_t>(name->size())
                                           : int64_t{FieldU16(StringLengthFieldAt(i))};
    lengths[static_cast<size_t>(i)] = static_cast<uint16_t>(length);
    total += length;
  }
  // The language-tag count and records stay right after the name records.
  const int64_t stringOffset = Font.NewStorageStart - Font.NameOffset;
  if (stringOffset + total > 0xFFFF) {
    RejectDamagedFont("The new names would make the naming table larger than 65,535 bytes.");
  }
  const int64_t newNameLength = stringOffset + total;
  const int64_t padding = (4 - newNameLength % 4) % 4;
  const int64_t newSize = Font.NewStorageStart + total + padding + Font.TailLength;
  if (newSize > kImageMaxSize) {
    RejectDamagedFont("The font with the new names would be larger than 650,000 bytes.");
  }
  // The memory for the rebuilt table, like its storage below: no stage
  // handles its lack, which ends the run with its own run-time error.
  if (!GrowImage(static_cast<int32_t>(newSize))) RunTimeError(kNoMemoryForStorage, "RebuildStorage");

  try {
    Font.NewStorage.assign(static_cast<size_t>(total) + 4, 0);  // zeros after it: the padding
  } catch (const std::bad_alloc&) {
    RunTimeError(kNoMemoryForStorage, "RebuildStorage");
  }
  // All strings are gathered before any record changes, so a record whose
  // string overlaps the records reads what was there.
  std::vector<uint16_t> offsets(static_cast<size_t>(strings));
  uint16_t p = 0;
  for (int i = 0; i < strings; ++i) {
    const uint16_t length = lengths[static_cast<size_t>(i)];
    if (const std::string* name = NewStringFor(i)) {
      std::memcpy(Font.NewStorage.data() + p, name->data(), length);
    } else {
      const uint16_t offset = FieldU16(StringLengthFieldAt(i) + kStringOffsetAfterLength);
      if (!ReadImageBytes(Font.StorageStart + offset, length, Font.NewStorage.data() + p)) {
        RejectDamagedFont("A name string lies outside the file.");
      }
    }
    offsets[static_cast<size_t>(i)] = p;
    p = static_cast<uint16_t>(p + length);
  }
  WriteU16(Font.NameOffset + kStringOffsetField, static_cast<uint16_t>(stringOffset));
  for (int i = 0; i < strings; ++i) {
    const int32_t field = StringLengthFieldAt(i);
    WriteU16(field, lengths[static_cast<size_t>(i)]);
    WriteU16(field + kStringOffsetAfterLength, offsets[static_cast<size_t>(i)]);
  }
  Font.NewStorageLength = p;
  Font.NewNameLength = static_cast<uint32_t>(newNameLength);
  Font.Padding = static_cast<uint16_t>(padding);
}

void RelocateTables() {
  const int32_t delta = Font.NameOffset + static_cast<int32_t>(Font.NewNameLength) +
                        Font.Padding - Font.NextTableOffset;
  WriteU32(EntryAt(Font.NameEntryIndex) + kEntryLength, Font.NewNameLength);
  for (int i = 0; i < Font.NumTables; ++i) {
    const auto offset = static_cast<int32_t>(EntryField(i, kEntryOffset));
    if (offset > Font.NameOffset) {
      WriteU32(EntryAt(i) + kEntryOffset, static_cast<uint32_t>(offset + delta));
    }
  }
}

void MoveTail() {
  const int32_t dst = Font.NewStorageStart + Font.NewStorageLength + Font.Padding;
  // One overlap-safe move: the tail goes first, so a growing table never
  // overwrites tail bytes not yet moved.
  if (Font.TailLength > 0 && dst != Font.NextTableOffset) {
    MoveImageBytes(dst, Font.NextTableOffset, Font.TailLength);
  }
  WriteImageBytes(Font.NewStorageStart, Font.NewStorage.data(), Font.NewStorageLength + Font.Padding);
  Font.NewFontSize = dst + Font.TailLength;
}
