// The banner that opens every run but the help pages, and the first help page.
#include "screens/banner.h"

#include "platform/console.h"

namespace {
constexpr int kBannerInner = 77;  // columns between the two bars
}  // namespace

std::vector<std::string> BannerLines() {
  const std::string rule(kBannerInner, '\xCD');
  const std::string notice(kMakerNotice);
  const size_t left = (kBannerInner - notice.size()) / 2;
  const size_t right = kBannerInner - notice.size() - left;
  return {
      "\xC9" + rule + "\xBB",
      "\xBA" + std::string(32, ' ') + kProgramTitle + std::string(33, ' ') + "\xBA",
      "\xBA" + std::string(left, ' ') + notice + std::string(right, ' ') + "\xBA",
      "\xC8" + rule + "\xBC",
  };
}

void WriteBanner() {
  for (const std::string& line : BannerLines()) WriteLine(Channel::ScreenOut, line);
}
