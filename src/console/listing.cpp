// The name listing, written to standard output so it can be redirected.
#include "console/listing.h"

#include "platform/console.h"

namespace {

// A label, then a value from outside: a control in a name or a file name
// shows as its picture and cannot forge a line of the listing.
void WriteListingLine(std::string_view label, const ShortString& value) {
  int err = WriteText(Channel::Output, label);
  if (err == 0) err = WriteOutsideText(Channel::Output, value);
  if (err == 0) err = WriteText(Channel::Output, "\r\n");
  if (err != 0) RunTimeError(err, "ListNames");
}

}  // namespace

void ListNames(const ShortString& family, const ShortString& style, const ShortString& full) {
  AttachOutputToStandardOutput();
  if (const int err = WriteText(Channel::Output, "\r\n")) RunTimeError(err, "ListNames");
  WriteListingLine("File:             ", Shared.InFileName);
  WriteListingLine("Font family name: ", family);
  WriteListingLine("Font style name:  ", style);
  WriteListingLine("Full font name:   ", full);
  CloseChannel(Channel::Output);
  CloseChannel(Channel::ScreenOut);
  EndProcess(0);
}
