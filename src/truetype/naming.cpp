// Finding the naming table and the table after it.
#include <cstring>

#include "image/image.h"
#include "truetype/truetype.h"

namespace {

// True when [offset, offset + length) lies inside the font as loaded.
bool InFont(int64_t offset, int64_t length) {
  return offset >= 0 && length >= 0 && offset + length <= Font.FontSize;
}

}  // namespace

uint16_t FieldU16(int32_t offset) {
  uint16_t value = 0;
  return ReadU16(offset, value) ? value : 0;
}

uint32_t FieldU32(int32_t offset) {
  uint32_t value = 0;
  return ReadU32(offset, value) ? value : 0;
}

uint16_t RecordField(int i, int32_t field) { return FieldU16(NameRecordAt(i) + field); }

int32_t EntryAt(int i) { return kDirectoryOffset + kDirectoryEntrySize * i; }

int32_t NameRecordAt(int i) { return Font.NameOffset + kNameHeaderSize + kNameRecordSize * i; }

int StringCount() { return Font.NameCount + Font.LangTagCount; }

int32_t StringLengthFieldAt(int i) {
  if (i < Font.NameCount) return NameRecordAt(i) + kRecordLength;
  return NameRecordAt(Font.NameCount) + kLangTagCountSize +
         kLangTagRecordSize * (i - Font.NameCount);
}

bool EntryTagIs(int i, const char* tag) {
  uint8_t bytes[4];
  return ReadImageBytes(EntryAt(i), 4, bytes) && std::memcmp(bytes, tag, 4) == 0;
}

uint32_t EntryField(int i, int32_t field) { return FieldU32(EntryAt(i) + field); }

void LocateNamingTable() {
  Font.NumTables = FieldU16(kNumTablesOffset);
  // Everything below reads the directory, and the checksums later read every
  // table it lists: all of it must be in the file.
  if (!InFont(kDirectoryOffset, int64_t{kDirectoryEntrySize} * Font.NumTables)) {
    // Message: The table directory runs past the end of the file.
    RejectDamagedFont("The table directory runs past the end of the file.");
  }

  Font.NameOffset = 0;
  for (int i = 0; i < Font.NumTables; ++i) {
    if (EntryTagIs(i, "name")) {
      Font.NameEntryIndex = static_cast<uint16_t>(i);
      Font.NameOffset = static_cast<int32_t>(EntryField(i, kEntryOffset));
      Font.NameLength = static_cast<int32_t>(EntryField(i, kEntryLength));
      break;
    }
  }
  if (Font.NameOffset == 0) {
    // Message: Unable to locate the Naming Table.
    ErrorExit("Unable to locate the Naming Table.");
  }

  // An entry of length 0 has no bytes to lie outside the file, wherever it points.
  for (int i = 0; i < Font.NumTables; ++i) {
    const uint32_t length = EntryField(i, kEntryLength);
    if (length != 0 && !InFont(EntryField(i, kEntryOffset), length)) {
      // Message: A table in the directory lies outside the file.
      RejectDamagedFont("A table in the directory lies outside the file.");
    }
  }
  if (!InFont(Font.NameOffset, kNameHeaderSize)) {
    // Message: The naming table lies outside the file.
    RejectDamagedFont("The naming table lies outside the file.");
  }

  // A later format may lay the table out otherwise: neither read nor rewritten.
  if (FieldU16(Font.NameOffset) > kNameFormatTagged) {
    // Message: The naming table has a format other than 0 or 1.
    RejectDamagedFont("The naming table has a format other than 0 or 1.");
  }
  const bool tagged = FieldU16(Font.NameOffset) == kNameFormatTagged;
  Font.NameCount = FieldU16(Font.NameOffset + kNameCountOffset);
  const uint16_t stringOffset = FieldU16(Font.NameOffset + kStringOffsetField);
  // Records outside the table's own length would be rewritten over whatever
  // lies there, unseen by the overlap test above; the language-tag count and
  // records of format 1 too.
  const int64_t records = kNameHeaderSize + int64_t{kNameRecordSize} * Font.NameCount;
  if (records + (tagged ? kLangTagCountSize : 0) > Font.NameLength) {
    // Message: The name records run past the end of the naming table.
    RejectDamagedFont("The name records run past the end of the naming table.");
  }
  Font.LangTagCount = tagged ? FieldU16(NameRecordAt(Font.NameCount)) : 0;
  const int64_t tagRecords =
      tagged ? kLangTagCountSize + int64_t{kLangTagRecordSize} * Font.LangTagCount : 0;
  if (records + tagRecords > Font.NameLength) {
    // Message: The name records run past the end of the naming table.
    RejectDamagedFont("The name records run past the end of the naming table.");
  }
  if (stringOffset > Font.NameLength) {
    // Message: The string storage of the naming table lies outside the table.
    RejectDamagedFont("The string storage of the naming table lies outside the table.");
  }
  Font.StorageStart = Font.NameOffset + stringOffset;
  Font.NewStorageStart = static_cast<int32_t>(Font.NameOffset + records + tagRecords);
  // Every string is copied into the rebuilt table, not just the three names.
  for (int i = 0; i < StringCount(); ++i) {
    const int32_t field = StringLengthFieldAt(i);
    if (!InFont(int64_t{Font.StorageStart} + FieldU16(field + kStringOffsetAfterLength),
                FieldU16(field))) {
      // Message: A name string lies outside the file.
      RejectDamagedFont("A name string lies outside the file.");
    }
  }

  // An entry of length 0 has no bytes to move: it is never the next table,
  // wherever it points (inside the naming table, say). The relayout gives it
  // an offset of its own.
  Font.NextTableOffset = Font.FontSize;
  for (int i = 0; i < Font.NumTables; ++i) {
    if (EntryField(i, kEntryLength) == 0) continue;
    const int32_t offset = static_cast<int32_t>(EntryField(i, kEntryOffset));
    if (Font.NameOffset < offset && offset < Font.NextTableOffset) Font.NextTableOffset = offset;
  }
  Font.TailLength = Font.FontSize - Font.NextTableOffset;
}
