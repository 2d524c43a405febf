// What a renamed font must hold, checked from its bytes alone.
#include "renamed_font.h"

#include <cstdint>

#include "fontbuilder.h"
#include "test_support.h"

namespace {

// Sum that the whole file must give once head's adjustment field is filled in; TablesProblem
// compares against it first.
constexpr uint32_t kChecksumMagic = 0xB1B0AFBA;
constexpr size_t kAdjustment = 8;

// [offset, offset + length) of s; false when it is not all there.
bool Slice(const std::string& s, uint64_t offset, uint64_t length, std::string& into) {
  // The offset is tested first so that the subtraction cannot wrap. With 100 bytes, offset 96 and
  // length 8, only 4 bytes remain and the slice is refused; adding offset and length instead could
  // overflow.
  if (offset > s.size() || length > s.size() - offset) return false;
  into = s.substr(offset, length);
  return true;
}

// A 12-byte header comes before 16-byte directory entries, each holding tag, checksum (+4), offset
// (+8) and length (+12). Entry 2 starts at 44.
size_t EntryAt(int i) { return 12 + 16 * static_cast<size_t>(i); }

// The directory index of the first naming table, or -1.
int NameEntry(const std::string& font) {
  for (int i = 0; i < Be16(font, 4); ++i) {
    if (font.compare(EntryAt(i), 4, "name") == 0) return i;
  }
  return -1;
}

// Returns the table's bytes and reports through `whole` whether they all lie in the font; the
// result is empty when they do not. In head the adjustment is zeroed, which also keeps it out of
// the before and after comparison in TablesProblem.
std::string TableAt(const std::string& font, int i, bool& whole) {
  std::string data;
  // A table of no bytes is whole wherever it points.
  const uint32_t length = Be32(font, EntryAt(i) + 12);
  whole = length == 0 || Slice(font, Be32(font, EntryAt(i) + 8), length, data);
  if (whole && font.compare(EntryAt(i), 4, "head") == 0 && data.size() >= kAdjustment + 4) {
    data.replace(kAdjustment, 4, 4, '\0');  // not part of head's own sum
  }
  return data;
}

// Relies on TablesProblem having passed: `entry` comes from the input's directory and is used for
// both fonts.
std::string NamingTableProblem(const std::string& in, const std::string& out, int entry,
                               const NewRecordStrings& fresh) {
  bool whole = false;
  const std::string oldTable = TableAt(in, entry, whole);
  if (!whole) return "the old naming table is not in the input";
  const std::string newTable = TableAt(out, entry, whole);
  if (!whole) return "the new naming table is not in the output";
  if (Be32(out, EntryAt(entry) + 8) != Be32(in, EntryAt(entry) + 8)) return "the naming table moved";
  const uint16_t count = Be16(oldTable, 2);
  if (Be16(newTable, 2) != count) return "the record count changed";
  // Format 1: the language-tag count and records right after the name records.
  const uint16_t format = Be16(oldTable, 0);
  if (Be16(newTable, 0) != format) return "the format changed";
  // A 6-byte header, then 12 bytes a record: 3 records end at 42. In format 1 with 2 language
  // tags, the records end at 42 + 2 + 8 = 52, where the strings must begin.
  const size_t tagsAt = 6 + 12 * size_t{count};
  const uint16_t tags = format == 1 ? Be16(oldTable, tagsAt) : 0;
  if (format == 1 && Be16(newTable, tagsAt) != tags) return "the language-tag count changed";
  const size_t records = tagsAt + (format == 1 ? 2 + 4 * size_t{tags} : 0);
  if (Be16(newTable, 4) != records) return "the string storage does not follow the records";
  // Old strings are sliced from the whole input, so one may lie beyond the old table's stated
  // length; new strings must lie inside the new table.
  const uint64_t oldStorage = Be32(in, EntryAt(entry) + 8) + uint64_t{Be16(oldTable, 4)};
  const size_t newStorage = Be16(newTable, 4);
  // A tag record is a length and then an offset. Only the text is compared, so the strings may be
  // stored in another order.
  for (size_t k = 0; k < tags; ++k) {
    const size_t record = tagsAt + 2 + 4 * k;
    const std::string which = "language tag " + std::to_string(k);
    std::string want, got;
    if (!Slice(in, oldStorage + Be16(oldTable, record + 2), Be16(oldTable, record), want)) {
      return which + ": its old string is not in the input";
    }
    if (!Slice(newTable, newStorage + Be16(newTable, record + 2), Be16(newTable, record), got)) {
      return which + ": its new string is outside the naming table";
    }
    if (got != want) return which + " holds the wrong string";
  }
  for (int i = 0; i < count; ++i) {
    const size_t record = 6 + 12 * static_cast<size_t>(i);
    const std::string which = "name record " + std::to_string(i);
    // Only the first 8 bytes must match; the length (+8) and offset (+10) after them may differ as
    // strings change size.
    if (newTable.size() < record + 12 || oldTable.compare(record, 8, newTable, record, 8) != 0) {
      return which + " changed its platform, encoding, language or name ID";
    }
    std::string want, got;
    const auto replaced = fresh.find(i);
    if (replaced != fresh.end()) {
      want = replaced->second;
    } else if (!Slice(in, oldStorage + Be16(oldTable, record + 10), Be16(oldTable, record + 8),
                      want)) {
      return which + ": its old string is not in the input";
    }
    if (!Slice(newTable, newStorage + Be16(newTable, record + 10), Be16(newTable, record + 8),
               got)) {
      return which + ": its new string is outside the naming table";
    }
    if (got != want) return which + " holds the wrong string";
  }
  return "";
}

}  // namespace

std::string TablesProblem(const std::string& in, const std::string& out) {
  if (out.empty()) return "no output";
  if (fontgen::CheckSum(out) != kChecksumMagic) return "the whole-font checksum is wrong";
  const int count = Be16(in, 4);
  if (Be16(out, 4) != count) return "the number of tables changed";
  const int entry = NameEntry(in);
  if (entry < 0) return "the input has no naming table";
  for (int i = 0; i < count; ++i) {
    const std::string tag = in.substr(EntryAt(i), 4);
    if (out.compare(EntryAt(i), 4, tag) != 0) return "the directory's tags changed";
    bool whole = false;
    const std::string after = TableAt(out, i, whole);
    if (!whole) return tag + " lies outside the output";
    if (fontgen::CheckSum(after) != Be32(out, EntryAt(i) + 4)) return tag + ": wrong checksum";
    // The naming table leaves here, after its place and checksum were checked, because its content
    // is meant to differ.
    if (i == entry) continue;
    const std::string before = TableAt(in, i, whole);
    if (!whole || before != after) return tag + " changed";
  }
  return "";
}

std::string RenamedFontProblem(const std::string& in, const std::string& out,
                               const NewRecordStrings& fresh) {
  const std::string tables = TablesProblem(in, out);
  if (!tables.empty()) return tables;
  // Here NameEntry cannot give -1, since TablesProblem already refused an input without a naming
  // table.
  return NamingTableProblem(in, out, NameEntry(in), fresh);
}

NewRecordStrings MicrosoftNames(const std::string& in, const std::string& family,
                                const std::string& style, const std::string& full) {
  const std::vector<fontgen::NameRecord> records =
      fontgen::ReadNameTable(fontgen::TableData(in, "name"));
  // Later records overwrite earlier ones: if records 4 and 9 both have name ID 1, last[1] ends as
  // 9. The nameId < 5 test keeps the index inside the array.
  int last[5] = {-1, -1, -1, -1, -1};  // by name ID
  for (size_t i = 0; i < records.size(); ++i) {
    const fontgen::NameRecord& r = records[i];
    if (r.platform == 3 && r.language == 0x0409 && r.nameId < 5) last[r.nameId] = int(i);
  }
  NewRecordStrings fresh;
  // A name ID with no matching record adds nothing, so NamingTableProblem then expects every such
  // string unchanged.
  if (last[1] >= 0) fresh[last[1]] = fontgen::Utf16Be(family);
  if (last[2] >= 0) fresh[last[2]] = fontgen::Utf16Be(style);
  if (last[4] >= 0) fresh[last[4]] = fontgen::Utf16Be(full);
  return fresh;
}
