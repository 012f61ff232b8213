/*
 * Opens font files from memory and names FreeType's errors by the strings its errors header lists,
 * so a failure gives both the file and the reason.
 */
#include "tools/common/font_file.h"

#include "common/tool_io.h"

// Debian's library is built without FreeType's error strings; its header still lists them.
const char *freetype_reason(FT_Error code)
{
#undef FTERRORS_H_
// With the include guard undone, including the errors header here expands into a switch with one
// case per listed code, each returning its string.
#define FT_ERROR_START_LIST switch (code) {
#define FT_ERRORDEF(e, v, s) \
    case v:                  \
        return s;
#define FT_ERROR_END_LIST }
#include FT_ERRORS_H
    return "unknown FreeType error";
}

FT_Face open_font(FT_Library library, const std::string &path, std::vector<uint8_t> &bytes, std::string &error)
{
    if (!read_file(path, bytes, error))
        return nullptr;
    FT_Face face = nullptr;
    if (const FT_Error code = FT_New_Memory_Face(library, bytes.data(), FT_Long(bytes.size()), 0, &face)) {
        error = "cannot open " + path + " as a font: " + freetype_reason(code);
        return nullptr;
    }
    return face;
}
