// The dry run ("-n"): what a rename would change, listed instead of written.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/files.h"
#include "screens/listing.h"
#include "truetype/truetype.h"

namespace {

// A record's text as the listing shows it: the three names the run writes
// as UTF-16 whatever their encoding, every other as its encoding has it.
std::u16string TextOf(const FoundRecord& r, const std::string& bytes) {
  const uint16_t i = r.index;
  if (i == Font.FamilyRecord.index || i == Font.StyleRecord.index || i == Font.FullRecord.index) {
    return Utf16Units(bytes);
  }
  std::u16string text;
  if (!DecodeText(FormOf(r.key), bytes, text)) text = Utf16Units(bytes);
  return text;
}

// The records whose bytes the write would change, in the written table's
// order: an added record before the first that sorts after it.
std::vector<ChangedRecord> Changes() {
  std::vector<ChangedRecord> changes;
  const size_t addedAt = Font.AddsRecord ? static_cast<size_t>(AddedRecordIndex()) : SIZE_MAX;
  for (size_t k = 0; k <= Font.Records.size(); ++k) {
    if (k == addedAt) changes.push_back({Font.AddedKey, std::nullopt, Utf16Units(Font.AddedString)});
    if (k == Font.Records.size()) break;
    const FoundRecord& r = Font.Records[k];
    const auto found = Font.NewStrings.find(r.index);
    if (found == Font.NewStrings.end() || found->second == r.bytes) continue;
    changes.push_back({r.key, TextOf(r, r.bytes), TextOf(r, found->second)});
  }
  return changes;
}

}  // namespace

void PreviewFont() {
  // What the write would meet, tried without a file made.
  if (const int err = ProbeOutput(Shared.OutFilePath, false, Shared.OutAttrSaved)) {
    RunTimeError(err, "WriteFont");
  }
  ReportFamilyRecords();
  ReportOtherSystems();
  if (Shared.JsonListing) {
    // The font as it would be written is in the image: read it as a file's.
    Font.FontSize = Font.NewFontSize;
    LocateNamingTable();
    FindNameRecords();
    ListFontAsJson(Shared.OutFilePath);
  }
  ListChanges(Changes());
}
