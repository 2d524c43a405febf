// Rebuilding the naming table in place and moving the tables after it.
#include <algorithm>
#include <cstring>
#include <new>
#include <tuple>
#include <vector>

#include "image/image.h"
#include "platform/console.h"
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

bool ByOffset(const Extent& a, const Extent& b) { return a.offset < b.offset; }
bool StartsBefore(const Extent& e, int64_t at) { return e.offset < at; }

// Every head entry has its adjustment cleared, so none may share bytes with
// another table, but for a duplicate entry for the very same bytes. The
// extents are sorted once: a directory may list tens of thousands of tables.
void CheckHeadsKeepClear() {
  std::vector<Extent> heads;   // head entries
  std::vector<Extent> others;  // every other table that has bytes
  for (int i = 0; i < Font.NumTables; ++i) {
    ActOnInterrupt();
    const Extent table = EntryExtent(i);
    if (table.offset < table.end) (EntryTagIs(i, "head") ? heads : others).push_back(table);
  }
  std::sort(heads.begin(), heads.end(), ByOffset);
  std::sort(others.begin(), others.end(), ByOffset);
  // Entries at one offset are one head; its extent is their longest.
  std::vector<Extent> merged;
  for (const Extent& h : heads) {
    if (!merged.empty() && merged.back().offset == h.offset) {
      merged.back().end = std::max(merged.back().end, h.end);
    } else {
      merged.push_back(h);
    }
  }
  // The furthest end among the other tables up to each one.
  std::vector<int64_t> reach(others.size());
  for (size_t k = 0; k < others.size(); ++k) {
    reach[k] = k == 0 ? others[k].end : std::max(reach[k - 1], others[k].end);
  }
  for (size_t k = 0; k < merged.size(); ++k) {
    ActOnInterrupt();
    const Extent& head = merged[k];
    // In offset order, a head that runs into a later one runs into the next.
    const bool overHead = k + 1 < merged.size() && merged[k + 1].offset < head.end;
    // Of the tables that start before this head ends, one reaches into it.
    const size_t before = static_cast<size_t>(
        std::lower_bound(others.begin(), others.end(), head.end, StartsBefore) - others.begin());
    const bool overOther = before > 0 && reach[before - 1] > head.offset;
    // Message: The head table overlaps another table.
    if (overHead || overOther) RejectDamagedFont("The head table overlaps another table.");
  }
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
      // Message: The head table is too short.
      RejectDamagedFont("The head table is too short.");
    }
  }
  // Message: The table directory has no head table.
  if (!head) RejectDamagedFont("The table directory has no head table.");
  const Extent directory = {0, kDirectoryOffset + int64_t{kDirectoryEntrySize} * Font.NumTables};
  const Extent name = EntryExtent(Font.NameEntryIndex);
  for (int i = 0; i < Font.NumTables; ++i) {
    const Extent table = EntryExtent(i);
    // Message: A table overlaps the table directory.
    if (Overlap(table, directory)) RejectDamagedFont("A table overlaps the table directory.");
    if (i != Font.NameEntryIndex && Overlap(table, name)) {
      // Message: The naming table overlaps another table.
      RejectDamagedFont("The naming table overlaps another table.");
    }
  }
  CheckHeadsKeepClear();
}

// Those after the added record and the language tags move up by one
// record, into room the tail's move left.
void InsertAddedRecord() {
  const int32_t from = NameRecordAt(AddedRecordIndex());
  MoveImageBytes(from + kNameRecordSize, from, Font.NewStorageStart - from);
  const NameKey& k = Font.AddedKey;
  WriteU16(from + kRecordPlatform, k.platform);
  WriteU16(from + kRecordEncoding, k.encoding);
  WriteU16(from + kRecordLanguage, k.language);
  WriteU16(from + kRecordNameId, k.nameId);
  WriteU16(from + kRecordLength, static_cast<uint16_t>(Font.AddedString.size()));
  WriteU16(from + kRecordStringOffset, Font.AddedStringOffset);
  WriteU16(Font.NameOffset + kNameCountOffset, static_cast<uint16_t>(Font.NameCount + 1));
}

}  // namespace

int AddedRecordIndex() {
  const auto before = [](const NameKey& a, const NameKey& b) {
    return std::tie(a.platform, a.encoding, a.language, a.nameId) <
           std::tie(b.platform, b.encoding, b.language, b.nameId);
  };
  int at = 0;
  while (at < Font.NameCount && !before(Font.AddedKey, Font.Records[static_cast<size_t>(at)].key)) {
    ++at;
  }
  return at;
}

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
  // An added record: one more record among the others, one more string.
  const int64_t added = Font.AddsRecord ? kNameRecordSize : 0;
  total += static_cast<int64_t>(Font.AddsRecord ? Font.AddedString.size() : 0);
  // The language-tag count and records stay right after the name records.
  const int64_t stringOffset = Font.NewStorageStart + added - Font.NameOffset;
  if (stringOffset + total > 0xFFFF) {
    // Message: The new names would make the naming table larger than 65,535 bytes.
    RejectDamagedFont("The new names would make the naming table larger than 65,535 bytes.");
  }
  const int64_t newNameLength = stringOffset + total;
  const int64_t padding = (4 - newNameLength % 4) % 4;
  const int64_t newSize = Font.NewStorageStart + added + total + padding + Font.TailLength;
  if (newSize > kImageMaxSize) {
    // Message: The font with the new names would be larger than 650,000 bytes.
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
  const int addedAt = Font.AddsRecord ? AddedRecordIndex() : -1;
  for (int i = 0; i <= strings; ++i) {
    // The added record's string in its record's place, as a later run lays it out.
    if (i == addedAt) {
      std::memcpy(Font.NewStorage.data() + p, Font.AddedString.data(), Font.AddedString.size());
      Font.AddedStringOffset = p;
      p = static_cast<uint16_t>(p + Font.AddedString.size());
    }
    if (i == strings) break;
    const uint16_t length = lengths[static_cast<size_t>(i)];
    if (const std::string* name = NewStringFor(i)) {
      std::memcpy(Font.NewStorage.data() + p, name->data(), length);
    } else {
      const uint16_t offset = FieldU16(StringLengthFieldAt(i) + kStringOffsetAfterLength);
      if (!ReadImageBytes(Font.StorageStart + offset, length, Font.NewStorage.data() + p)) {
        // Message: A name string lies outside the file.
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
  // Where the tail starts now: right after the padded naming table.
  const int32_t tailStart =
      Font.NameOffset + static_cast<int32_t>(Font.NewNameLength) + Font.Padding;
  const int32_t delta = tailStart - Font.NextTableOffset;
  WriteU32(EntryAt(Font.NameEntryIndex) + kEntryLength, Font.NewNameLength);
  for (int i = 0; i < Font.NumTables; ++i) {
    const int64_t offset = EntryField(i, kEntryOffset);
    if (offset <= Font.NameOffset) continue;
    // An entry of length 0 moves with the tail too, but one that pointed
    // inside the old naming table or between it and the next table has no
    // place left there: it goes where the tail starts, on the grid and
    // inside the file, never inside the rebuilt naming table. One that
    // pointed past the end of the file goes to its new end.
    int64_t moved = offset + delta;
    if (EntryField(i, kEntryLength) == 0) {
      if (offset < Font.NextTableOffset) moved = tailStart;
      if (offset > Font.FontSize) moved = int64_t{tailStart} + Font.TailLength;
    }
    WriteU32(EntryAt(i) + kEntryOffset, static_cast<uint32_t>(moved));
  }
}

void MoveTail() {
  const int32_t storageStart = Font.NewStorageStart + (Font.AddsRecord ? kNameRecordSize : 0);
  const int32_t dst = storageStart + Font.NewStorageLength + Font.Padding;
  // One overlap-safe move: the tail goes first, so a growing table never
  // overwrites tail bytes not yet moved.
  if (Font.TailLength > 0 && dst != Font.NextTableOffset) {
    MoveImageBytes(dst, Font.NextTableOffset, Font.TailLength);
  }
  if (Font.AddsRecord) InsertAddedRecord();
  WriteImageBytes(storageStart, Font.NewStorage.data(), Font.NewStorageLength + Font.Padding);
  Font.NewFontSize = dst + Font.TailLength;
}
