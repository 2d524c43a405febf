// Prints the name records FreeType reads from a font, one per line:
// platform encoding language nameID hex-bytes. With --tags, the language tags
// of a format 1 naming table instead: language hex-bytes. Exit 1 when
// FreeType refuses the font.
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SFNT_NAMES_H

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
  const bool tags = argc == 3 && std::strcmp(argv[2], "--tags") == 0;
  if (argc != 2 && !tags) return 2;
  FT_Library library;
  FT_Face face;
  if (FT_Init_FreeType(&library) != 0 || FT_New_Face(library, argv[1], 0, &face) != 0) return 1;
  for (FT_Long g = 0; g < face->num_glyphs; ++g) {
    if (FT_Load_Glyph(face, static_cast<FT_UInt>(g), FT_LOAD_NO_SCALE) != 0) return 1;
  }
  // Language IDs from 0x8000 on name the tags in order (FreeType answers
  // from 0x8001 on).
  FT_SfntLangTag tag;
  for (FT_UInt id = 0x8000; tags && id < 0x8100; ++id) {
    if (FT_Get_Sfnt_LangTag(face, id, &tag) != 0) continue;
    std::printf("%u ", id);
    for (FT_UInt k = 0; k < tag.string_len; ++k) std::printf("%02x", tag.string[k]);
    std::printf("\n");
  }
  const FT_UInt count = tags ? 0 : FT_Get_Sfnt_Name_Count(face);
  for (FT_UInt i = 0; i < count; ++i) {
    FT_SfntName name;
    if (FT_Get_Sfnt_Name(face, i, &name) != 0) return 1;
    std::printf("%u %u %u %u ", name.platform_id, name.encoding_id, name.language_id,
                name.name_id);
    for (FT_UInt k = 0; k < name.string_len; ++k) std::printf("%02x", name.string[k]);
    std::printf("\n");
  }
  FT_Done_Face(face);
  FT_Done_FreeType(library);
  return 0;
}
