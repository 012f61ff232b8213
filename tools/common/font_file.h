// Font files for the tools that draw with FreeType, opened so that a failure says why.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H

// FreeType's own words for one of its error codes.
const char *freetype_reason(FT_Error code);

// The font file at `path` as a face of `library`. The face reads from `bytes`, which holds the
// whole file and must outlive the face. On failure returns nullptr and sets `error` to "cannot
// read PATH: reason" or "cannot open PATH as a font: reason".
FT_Face open_font(FT_Library library, const std::string &path, std::vector<uint8_t> &bytes, std::string &error);
