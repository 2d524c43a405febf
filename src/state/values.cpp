// The run's shared values and its exits.
#include "state/values.h"

#include <cstdio>

#include "platform/console.h"

// Holds the values the stages share and the ways a run ends on an error. ErrorExit shows the
// stored message, if any, and ends with code 1; the two run-time exits write a numbered line and
// end with that number.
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
  FlushChannel(Channel::ScreenOut);
  char number[16];
  std::snprintf(number, sizeof number, "%03d", code);
  // Message: Runtime error NNN at PLACE.
  const std::string text = "Runtime error " + std::string(number) + " at " + std::string(place) + ".";
  // Under "--quiet" the screen channel is a log's: it gets the line too, in
  // its format, so a log of standard error sees every failure.
  if (WriteStandardOutput(text + "\r\n") != 0) {
    WriteText(Channel::ScreenOut, text + "\r\n");
  } else if (Shared.Quiet) {
    WriteLine(Channel::ScreenOut, text);
  }
  CloseChannel(Channel::ScreenOut);
  EndProcess(code);
}

bool IsEmptyName(const ShortString& name) {
  // An empty name counts too: the search finds nothing and gives npos.
  return name.find_first_not_of(" \xFF") == std::string::npos;
}

ShortString DeriveFullName(const ShortString& family, const ShortString& style) {
  if (style == "Regular" || style == "Normal") return family;
  ShortString full = ToShortString(family + " " + style);
  // As the name that goes into the font: a cut leaves no blank at the end.
  if (full.size() < family.size() + 1 + style.size()) {
    while (!full.empty() && full.back() == ' ') full.pop_back();
  }
  return full;
}
