// The run's shared values and its exits.
#include "state/values.h"

#include <cstdio>

#include "platform/console.h"

RunValues Shared;
FontValues Font;

ShortString ToShortString(std::string_view text) {
  return ShortString(text.substr(0, kShortStringMax));
}

void ErrorExit() {
  // A message may hold a name from outside: its controls show as pictures.
  if (!Shared.ErrorMessage.empty()) {
    WriteOutsideText(Channel::ScreenOut, Shared.ErrorMessage);
    WriteLine(Channel::ScreenOut);
  }
  CloseChannel(Channel::ScreenOut);
  EndProcess(1);
}

void ErrorExit(std::string_view message) {
  Shared.ErrorMessage = ToShortString(message);
  ErrorExit();
}

void RunTimeError(int code, std::string_view place) {
  char number[16];
  std::snprintf(number, sizeof number, "%03d", code);
  FlushChannel(Channel::ScreenOut);
  WriteStandardOutput("Runtime error " + std::string(number) + " at " + std::string(place) +
                      ".\r\n");
  EndProcess(code);
}

ShortString DeriveFullName(const ShortString& family, const ShortString& style) {
  if (style == "Regular" || style == "Normal") return family;
  return ToShortString(family + " " + style);
}
