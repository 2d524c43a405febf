// The name stage: lists the font's names (list mode, --json), or obtains the
// new ones, from the editor or from the arguments, and encodes them.
#include <optional>
#include <string>
#include <string_view>

#include "screens/editor.h"
#include "screens/listing.h"
#include "truetype/truetype.h"

namespace {

struct FoundName {
  ShortString text;
  std::string bytes;  // the record's string as stored
};

// One of the three records, as the records were read.
FoundName ReadName(const NameSlot& slot) {
  FoundName name;
  name.bytes = Font.Records.at(slot.index).bytes;
  name.text = DecodeName(reinterpret_cast<const uint8_t*>(name.bytes.data()), slot.length);
  return name;
}

// A name left as found keeps the record's own bytes, so nothing the code page
// cannot show is lost on the way through; a typed one is code page 437 text.
std::string EncodedAs(const ShortString& text, NameOrigin origin, const FoundName& found) {
  return origin == NameOrigin::Found ? found.bytes : EncodeName(text);
}

}  // namespace

void ListFontAsJson(std::string_view file) {
  // A font may lack any of the three: its field is null then.
  const auto text = [](const NameSlot& slot) {
    return slot.found() ? std::optional(Utf16Units(Font.Records.at(slot.index).bytes))
                        : std::nullopt;
  };
  DecodeEveryRecord();
  ListNamesAsJson(file, text(Font.FamilyRecord), text(Font.StyleRecord), text(Font.FullRecord),
                  Font.Records);
}

void ListFont() {
  if (Shared.JsonListing) ListFontAsJson(Shared.InFilePath);
  ListNames({{kListingFile, Shared.InFileName},
             {kListingFamily, ReadName(Font.FamilyRecord).text},
             {kListingStyle, ReadName(Font.StyleRecord).text},
             {kListingFull, ReadName(Font.FullRecord).text}});
}

void ObtainNewNames() {
  const FoundName family = ReadName(Font.FamilyRecord);
  const FoundName style = ReadName(Font.StyleRecord);
  const FoundName full = ReadName(Font.FullRecord);
  if (Shared.Interactive) {
    EditNames(family.text, style.text, full.text);
  } else {
    Shared.NewStyle = style.text;
    Shared.NewFull = DeriveFullName(Shared.NewFamily, Shared.NewStyle);
    Shared.NewFamilyOrigin = NameOrigin::Typed;
    Shared.NewStyleOrigin = NameOrigin::Found;
    Shared.NewFullOrigin = NameOrigin::Derived;
  }
  Font.EncodedFamily = EncodedAs(Shared.NewFamily, Shared.NewFamilyOrigin, family);
  Font.EncodedStyle = EncodedAs(Shared.NewStyle, Shared.NewStyleOrigin, style);
  Font.EncodedFull = Shared.NewFullOrigin == NameOrigin::Derived
                         ? DeriveEncodedFullName(Font.EncodedFamily, Font.EncodedStyle)
                         : EncodedAs(Shared.NewFull, Shared.NewFullOrigin, full);
  Font.NewStrings = {{Font.FamilyRecord.index, Font.EncodedFamily},
                     {Font.StyleRecord.index, Font.EncodedStyle},
                     {Font.FullRecord.index, Font.EncodedFull}};
}
