// The name listing, written to standard output so it can be redirected.
#include "console/listing.h"

#include "platform/console.h"

void ListNames(const ShortString& family, const ShortString& style, const ShortString& full) {
  AttachOutputToStandardOutput();
  const std::string listing = "\r\n"
                              "File:             " + Shared.InFileName + "\r\n"
                              "Font family name: " + family + "\r\n"
                              "Font style name:  " + style + "\r\n"
                              "Full font name:   " + full + "\r\n";
  if (const int err = WriteText(Channel::Output, listing)) RunTimeError(err, "ListNames");
  CloseChannel(Channel::Output);
  CloseChannel(Channel::ScreenOut);
  EndProcess(0);
}
