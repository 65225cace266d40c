/*
 * Fills a Font object from a source file chosen by its extension. A font file's bytes go straight
 * to ImportDynamicFont, while a ".font" recipe is parsed as JSON and leads either to an installed
 * font, and so to the same function, or to ImportStaticFont, which works out glyph rectangles by
 * arithmetic. Failures travel back as false with a reason in `error`. RegisterFontImporters has to
 * run before the data builder can use any of this.
 */
#include "Tools/DataBuilder/FontImporter.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "Runtime/Filters/Misc/DynamicFontData.h"
#include "Runtime/Filters/Misc/Font.h"
#include "Runtime/Filters/Misc/SystemFontLookup.h"
#include "Tools/DataBuilder/DataBuilder.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace
{
const int kDefaultDynamicFontSize = 16;

bool ReadBytes(const std::string& path, std::vector<char>& bytes, std::string& error)
{
    std::ifstream input(path, std::ios::binary);
    if (!input)
    {
        error = "font file '" + path + "' cannot be opened";
        return false;
    }
    bytes.assign(std::istreambuf_iterator<char>(input), std::istreambuf_iterator<char>());
    return true;
}

// A dynamic font from a font file's bytes: the family (when the description named none), its size,
// and the ascent and line spacing FreeType reports at that size.
bool ImportDynamicFont(Font& font, std::vector<char> bytes, int size, std::string& error)
{
    // The library handle is shared and is not released here; the face alone belongs to this
    // function.
    FT_Library library = GetFreeTypeLibrary();
    FT_Face face = nullptr;
    if (!library ||
        FT_New_Memory_Face(library, reinterpret_cast<const FT_Byte*>(bytes.data()), FT_Long(bytes.size()), 0, &face) != 0)
    {
        error = "is not a font file FreeType can read";
        return false;
    }
    // A size of 0 means that the source named none: the size already set on the font is used if
    // positive, otherwise the default of 16.
    if (size <= 0)
        size = font.GetFontSize() > 0 ? font.GetFontSize() : kDefaultDynamicFontSize;
    // FreeType takes sizes in 64ths of a point, and at 72 dpi a point is one pixel: size 16 is
    // passed as 1024 and means 16 pixels. The metrics read below are in 64ths as well, so an
    // ascender of 960 becomes 15.
    FT_Set_Char_Size(face, 0, FT_F26Dot6(size * 64), 72, 72);
    font.SetConvertCase(Font::kDynamicFont);
    font.SetFontSize(size);
    font.SetAscent(float(face->size->metrics.ascender) / 64.0f);
    font.SetLineSpacing(float(face->size->metrics.height) / 64.0f);
    if (font.GetFontNames().empty() && face->family_name)
        font.GetFontNamesForWriting().push_back(face->family_name);
    // FT_New_Memory_Face reads from the caller's buffer without copying it, so the face must be
    // closed before the bytes are handed to the font. The family name belongs to the face and is
    // therefore read earlier.
    FT_Done_Face(face);
    font.GetFontData() = std::move(bytes);
    return true;
}

// A static font whose glyphs stand side by side in one row of its texture (the digits sheet).
bool ImportStaticFont(Font& font, const json& recipe, std::string& error)
{
    const std::string characters = recipe.value("characters", std::string());
    const int cellWidth = recipe.value("cellWidth", 0), cellHeight = recipe.value("cellHeight", 0);
    if (characters.empty() || cellWidth <= 0 || cellHeight <= 0 || cellWidth > 4096 || cellHeight > 4096)
    {
        error = "a static font needs 'characters' and positive 'cellWidth' and 'cellHeight'";
        return false;
    }
    const float advance = recipe.value("advance", float(cellWidth));
    // Cells are counted in bytes, one per glyph, so a character that takes several bytes in UTF-8
    // would take up several cells.
    const float columns = float(characters.size());
    std::vector<CharacterInfo> records;
    for (size_t i = 0; i < characters.size(); ++i)
    {
        CharacterInfo record;
        // The cast to unsigned char keeps bytes above 127 from turning negative before the font's
        // start offset is taken off.
        record.index = int(static_cast<unsigned char>(characters[i])) - font.GetAsciiStartOffset();
        // With "0123456789" there are 10 columns, so '3' at position 3 gets a rectangle that
        // starts at 0.3, is 0.1 wide and spans the full height of the texture.
        record.uv = Rectf(float(i) / columns, 0.0f, 1.0f / columns, 1.0f);
        record.vert = Rectf(0.0f, 0.0f, float(cellWidth), -float(cellHeight));
        record.width = advance;
        records.push_back(record);
    }
    font.SetFontSize(cellHeight);
    font.SetLineSpacing(float(cellHeight));
    font.SetAscent(float(cellHeight));
    font.SetCharacterRects(records);
    return true;
}

// The cast to Font is unchecked and relies on the importer being registered under Font's class ID.
// Extensions are compared exactly, upper and lower case included.
bool ImportFont(Object& object, const std::string& sourcePath, std::string& error)
{
    Font& font = static_cast<Font&>(object);
    const std::string extension = fs::path(sourcePath).extension().string();
    if (extension == ".ttf" || extension == ".otf" || extension == ".ttc")
    {
        std::vector<char> bytes;
        return ReadBytes(sourcePath, bytes, error) && ImportDynamicFont(font, std::move(bytes), 0, error);
    }
    if (extension != ".font")
    {
        error = "is neither a font file (.ttf, .otf, .ttc) nor a font recipe (.font)";
        return false;
    }
    std::vector<char> text;
    if (!ReadBytes(sourcePath, text, error))
        return false;
    json recipe;
    try
    {
        recipe = json::parse(text.begin(), text.end());
    }
    catch (const json::exception& failure)
    {
        error = std::string("is not valid JSON: ") + failure.what();
        return false;
    }
    if (!recipe.is_object())
    {
        error = "must be a JSON object";
        return false;
    }
    // The presence of "systemFont" decides the kind of font, so "characters" in the same recipe is
    // then ignored.
    if (recipe.contains("systemFont"))
    {
        // A font installed on this machine, named inside the system font folder.
        const json& name = recipe["systemFont"];
        // A leading slash is refused because joining a folder with an absolute path drops the
        // folder. The test for empty comes before front(), which is undefined on an empty string.
        // Any ".." is refused, even inside a name such as "a..b.ttf".
        if (!name.is_string() || name.get<std::string>().empty() || name.get<std::string>().find("..") != std::string::npos ||
            name.get<std::string>().front() == '/')
        {
            error = "'systemFont' must be a file inside the system font folder";
            return false;
        }
        std::vector<char> bytes;
        if (!ReadBytes((fs::path(kDefaultSystemFontFolder) / name.get<std::string>()).string(), bytes, error))
            return false;
        // An absent size becomes 0, which passes the test below and lets ImportDynamicFont choose.
        const json size = recipe.value("size", json(0));
        if (!size.is_number_integer() || size.get<int>() < 0 || size.get<int>() > 500)
        {
            error = "'size' must be a pixel size from 1 to 500";
            return false;
        }
        return ImportDynamicFont(font, std::move(bytes), size.get<int>(), error);
    }
    return ImportStaticFont(font, recipe, error);
}
} // namespace

void RegisterFontImporters()
{
    DataBuilder::RegisterImporter(Font::GetClassIDStatic(), &ImportFont);
}
