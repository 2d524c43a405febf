// Fuzz target: any byte string as the input font, through the whole in-memory
// pipeline from loading to the checksums. A font it accepts must come out with
// every invariant of a rebuilt font; one it refuses must have said why.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "image/image.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/memory_screen.h"
#include "renamed_font.h"
#include "run/driver.h"
#include "state/values.h"
#include "truetype/truetype.h"

namespace {

[[noreturn]] void Broken(const char* what) {
  std::fprintf(stderr, "invariant broken: %s\n", what);
  std::abort();
}

void CheckRebuiltFont(const std::string& in) {
  const int32_t size = Font.NewFontSize;
  if (size != Font.NewStorageStart + Font.NewStorageLength + Font.Padding + Font.TailLength) {
    Broken("the size is not the sum of its parts");
  }
  std::string out(static_cast<size_t>(size), '\0');
  if (!ReadImageBytes(0, size, reinterpret_cast<uint8_t*>(out.data()))) Broken("size past the image");
  const NewRecordStrings fresh = {{Font.FamilyRecord.index, Font.EncodedFamily},
                                  {Font.StyleRecord.index, Font.EncodedStyle},
                                  {Font.FullRecord.index, Font.EncodedFull}};
  const std::string problem = RenamedFontProblem(in, out, fresh);
  if (!problem.empty()) Broken(problem.c_str());
}

// Long enough that with its style it passes what a short string holds encoded.
const std::string kLongFamily(200, 'L');
const char* const kFamilies[] = {"", "F", "Fuzzed Family", kLongFamily.c_str()};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  StartMemoryConsole(0x07, {});
  Shared = RunValues();
  Font = FontValues();
  ReleaseImage();
  FileProbe = FileLayerProbe();
  FileProbe.memoryInput = &input;
  Shared.InFileName = "FUZZ.TTF";
  Shared.InFilePath = "fuzz.ttf";
  Shared.ChangeRequested = true;
  Shared.NewFamily = kFamilies[size % 4];
  try {
    PrepareFont();
  } catch (const ProcessEnded& e) {
    if (e.code != 1 || MemoryRowText(1) == std::string(kScreenColumns, ' ')) {
      Broken("a refused font ended without a message");
    }
    return 0;
  }
  CheckRebuiltFont(input);
  return 0;
}
