// Writes the sample font: "Glyphtag Sample" Regular, A-Z outlines, the usual names.
#include <cstdio>
#include <fstream>
#include <iostream>

#include "fontbuilder.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: glyphtag-samplefont OUT.TTF\n";
    return 2;
  }
  fontgen::FontRecipe recipe;
  recipe.family = "Glyphtag Sample";
  recipe.style = fontgen::Style::Regular;
  // Left false, the naming table would hold only Microsoft records 1, 2 and 4.
  recipe.standardNames = true;
  const std::string font = fontgen::BuildFont(recipe);
  // Text mode could expand newline bytes on Windows and shift the table offsets.
  std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
  out.write(font.data(), static_cast<std::streamsize>(font.size()));
  // Closing flushes the buffer, so the single check below catches a failed open, write or final
  // flush.
  out.close();
  if (!out) {
    std::cerr << "glyphtag-samplefont: can't write " << argv[1] << "\n";
    std::remove(argv[1]);
    return 1;
  }
  return 0;
}
