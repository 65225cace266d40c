/*
 * Picks a FreeType face that has a character's glyph and renders that glyph as 8-bit grey pixels.
 * InitializeFreeType comes first: it creates the library handle and the table from family and
 * style to font file. LoadFont opens a font's own bytes into its face map. RenderGlyph goes
 * through FindFaceForCharacter to FindFace, which tries name and style pairs; for a pair, GetFace
 * looks in the font's map, the fallback fonts' maps and the system table, and keeps a face opened
 * from a table file in the font's map.
 */
#include "Runtime/Filters/Misc/DynamicFontData.h"

#include <cmath>
#include <cstring>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_BITMAP_H

#include "Runtime/Filters/Misc/Font.h"
#include "Runtime/Filters/Misc/SystemFontLookup.h"
#include "Runtime/Serialize/BuiltinResourceManager.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
FT_Library g_Library = nullptr;
bool g_LibraryCreated = false;
// Glyph bitmaps that are not 8-bit grey are converted into this one; valid until the next render.
FT_Bitmap g_ConversionBitmap;
bool g_ConversionBitmapCreated = false;
// (family, style) -> (path, face index) of the system's font files.
std::map<FontRef, std::pair<std::string, int>>* g_SystemFontTable = nullptr;

const char* CanonicalStyleName(int style)
{
    static const char* const kNames[] = {"Regular", "Bold", "Italic", "Bold Italic"};
    return style >= 0 && style < 4 ? kNames[style] : "";
}

int EngineStyleFromFreeTypeFlags(long styleFlags)
{
    return ((styleFlags & FT_STYLE_FLAG_BOLD) ? kFontStyleBold : 0) |
           ((styleFlags & FT_STYLE_FLAG_ITALIC) ? kFontStyleItalic : 0);
}

std::string BaseNameOf(const std::string& path)
{
    size_t slash = path.rfind('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    size_t dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

struct FontFileInfo
{
    std::string family, style;
    long styleFlags = 0, faceFlags = 0;
};

// Asks the system lookup by file name first and opens the file only if that has no answer. The
// lookup leaves faceCount as the caller set it; FreeType's count is stored even for a face without
// a family name, so the caller can go on to the next face.
bool ReadFontFileInfo(const std::string& path, int faceIndex, FontFileInfo& info, int& faceCount)
{
    int32_t styleFlags = 0, faceFlags = 0;
    if (GetSystemFontInfo(BaseNameOf(path), info.family, info.style, styleFlags, faceFlags))
    {
        info.styleFlags = styleFlags;
        info.faceFlags = faceFlags;
        return true;
    }
    if (!g_Library)
        return false;
    FT_Face face = nullptr;
    if (FT_New_Face(g_Library, path.c_str(), faceIndex, &face) != 0)
        return false;
    faceCount = int(face->num_faces);
    bool readable = face->family_name != nullptr;
    if (readable)
    {
        info.family = face->family_name;
        info.style = face->style_name ? face->style_name : "";
        info.styleFlags = face->style_flags;
        info.faceFlags = face->face_flags;
    }
    FT_Done_Face(face);
    return readable;
}

void BuildSystemFontTable()
{
    g_SystemFontTable->clear();
    std::vector<std::string> paths;
    ScanSystemFontFiles(paths);
    for (const std::string& path : paths)
    {
        // One face is assumed until ReadFontFileInfo reports the real count, so an unreadable file
        // ends after one try.
        int faceCount = 1;
        for (int faceIndex = 0; faceIndex < faceCount && faceIndex < 256; ++faceIndex)
        {
            FontFileInfo info;
            if (!ReadFontFileInfo(path, faceIndex, info, faceCount))
                continue;
            if ((info.faceFlags & FT_FACE_FLAG_SCALABLE) == 0)
                continue;
            FontRef key(info.family, EngineStyleFromFreeTypeFlags(info.styleFlags));
            // The first face seen for a key keeps it unless a later one carries the plain style
            // name: for style 1, "Black" gives way to a later "Bold", but not the other way round.
            std::map<FontRef, std::pair<std::string, int>>::iterator found = g_SystemFontTable->find(key);
            if (found == g_SystemFontTable->end())
                g_SystemFontTable->emplace(key, std::make_pair(path, faceIndex));
            else if ((found->second.first != path || found->second.second != faceIndex) &&
                     info.style == CanonicalStyleName(key.style))
                found->second = std::make_pair(path, faceIndex);
        }
    }
}

// Returns the map slot, not the face: a null pointer means no source knows the key, a slot holding
// null means the open failed. Slots stay valid as the map grows. A face found in a fallback
// remains owned by that fallback.
FontFace* GetFace(Font& font, const FontRef& ref)
{
    std::map<FontRef, FontFace>& own = font.GetFaces().FacesForWriting();
    std::map<FontRef, FontFace>::iterator found = own.find(ref);
    if (found != own.end())
        return &found->second;
    for (const PPtr<Font>& fallback : font.GetFallbackFonts())
    {
        Font* other = fallback.Get();
        if (!other || other == &font)
            continue;
        std::map<FontRef, FontFace>& faces = other->GetFaces().FacesForWriting();
        std::map<FontRef, FontFace>::iterator inFallback = faces.find(ref);
        if (inFallback != faces.end())
            return &inFallback->second;
    }
    if (g_SystemFontTable)
    {
        std::map<FontRef, std::pair<std::string, int>>::const_iterator system = g_SystemFontTable->find(ref);
        if (system != g_SystemFontTable->end() && !system->second.first.empty())
        {
            FontFace face = nullptr;
            if (!g_Library || FT_New_Face(g_Library, system->second.first.c_str(), system->second.second, &face) != 0)
            {
                WarningString("Font: the system font file " + system->second.first + " could not be opened");
                face = nullptr;
            }
            // A failed open is stored as null too, so the next request stops at the first lookup
            // instead of trying the file and warning again.
            return &own.emplace(ref, face).first->second;
        }
    }
    return nullptr;
}

// Index 0 is FreeType's missing glyph, so a face that lacks the code counts as no face. A styled
// request is then repeated once with style 0, and RenderGlyph imitates the style the regular face
// lacks.
FontFace GetFaceWithCharacter(Font& font, const FontRef& ref, unsigned code)
{
    FontFace* face = GetFace(font, ref);
    if (face && *face && FT_Get_Char_Index(*face, code) != 0)
        return *face;
    if (ref.style != 0)
        return GetFaceWithCharacter(font, FontRef(ref.family, 0), code);
    return nullptr;
}

// Removes the first occurrence of the word and reports whether it was there.
bool RemoveFirst(std::string& name, const char* word)
{
    size_t at = name.find(word);
    if (at == std::string::npos)
        return false;
    name.erase(at, std::strlen(word));
    return true;
}

FontFace FindFace(Font& faces, const std::vector<std::string>& names, int style, unsigned code)
{
    for (const std::string& name : names)
    {
        if (FontFace face = GetFaceWithCharacter(faces, FontRef(name, style), code))
            return face;
        // A style may be written in the name: "Arial Bold" with style 0 is first looked up as it
        // stands, then as "Arial" with style 1.
        std::string shortened = name;
        int shortenedStyle = style;
        if (RemoveFirst(shortened, " Bold"))
            shortenedStyle |= kFontStyleBold;
        if (RemoveFirst(shortened, " Italic"))
            shortenedStyle |= kFontStyleItalic;
        if (shortened != name)
            if (FontFace face = GetFaceWithCharacter(faces, FontRef(shortened, shortenedStyle), code))
                return face;
    }
    for (const std::string& name : BuildDefaultFontNames())
        if (FontFace face = GetFaceWithCharacter(faces, FontRef(name, style), code))
            return face;
    return nullptr;
}

FT_Int32 LoadFlagsForRenderingMode(int mode)
{
    // Bits 16 to 19 of the result also choose the render mode in RenderGlyph: FT_LOAD_TARGET_MONO
    // puts 2 there, which is FT_RENDER_MODE_MONO, while the other flags leave 0, the normal grey
    // mode.
    switch (mode)
    {
    case 0:
    case 3: return FT_LOAD_NO_HINTING;
    case 1: return FT_LOAD_DEFAULT;
    case 2: return FT_LOAD_TARGET_MONO;
    default:
        ErrorString("Unknown font rendering mode.");
        return FT_LOAD_NO_HINTING;
    }
}
} // namespace

// The system lookup starts before the table is built, because the build queries it. If FreeType
// fails, the table still takes the fonts the lookup can describe by itself, and the result is true
// all the same.
bool InitializeFreeType()
{
    InitializeSystemFontLookup();
    delete g_SystemFontTable;
    g_SystemFontTable = new std::map<FontRef, std::pair<std::string, int>>();
    if (FT_Init_FreeType(&g_Library) != 0)
    {
        ErrorString("Could not initialize FreeType");
        g_Library = nullptr;
    }
    BuildSystemFontTable();
    g_LibraryCreated = g_Library != nullptr;
    return true;
}

// The conversion bitmap and the faces were allocated through the library, so they are released
// before it. Emptying the maps of living fonts keeps their later destructors from touching faces
// that no longer exist.
void CleanupFreeType()
{
    if (g_ConversionBitmapCreated)
        FT_Bitmap_Done(g_Library, &g_ConversionBitmap);
    g_ConversionBitmapCreated = false;
    // Faces of fonts still alive belong to the library: they go before it.
    std::vector<Object*> fonts;
    Object::FindAllDerivedObjectPointers(Font::GetClassIDStatic(), fonts);
    for (Object* object : fonts)
        static_cast<Font*>(object)->GetFaces().CloseAll();
    if (g_LibraryCreated)
        FT_Done_FreeType(g_Library);
    g_Library = nullptr;
    g_LibraryCreated = false;
    delete g_SystemFontTable;
    g_SystemFontTable = nullptr;
    CleanupSystemFontLookup();
}

void RebuildSystemFontTable()
{
    if (g_SystemFontTable)
        BuildSystemFontTable();
}

std::pair<std::string, int> LookupSystemFont(const std::string& family, int style)
{
    if (!g_SystemFontTable)
        return std::make_pair(std::string(), 0);
    std::map<FontRef, std::pair<std::string, int>>::const_iterator found =
        g_SystemFontTable->find(FontRef(family, style));
    return found == g_SystemFontTable->end() ? std::make_pair(std::string(), 0) : found->second;
}

FT_LibraryRec_* GetFreeTypeLibrary()
{
    return g_Library;
}

void DynamicFontData::CloseAll()
{
    for (std::map<FontRef, FontFace>::value_type& entry : m_Faces)
        if (entry.second && g_Library)
            FT_Done_Face(entry.second);
    m_Faces.clear();
}

bool DynamicFontData::LoadFont(Font& font)
{
    std::vector<char>& data = font.GetFontData();
    if (data.empty())
        return true;
    // FreeType reads the bytes in place and does not copy them, so the font's data must not move
    // while the face is open.
    FT_Face face = nullptr;
    if (!g_Library ||
        FT_New_Memory_Face(g_Library, reinterpret_cast<const FT_Byte*>(data.data()), FT_Long(data.size()), 0, &face) != 0)
    {
        ErrorStringObject("Failed to load font from memory", font.GetInstanceID());
        return false;
    }
    std::string family = face->family_name ? face->family_name : "Unreadeable font name.";
    std::vector<std::string>& names = font.GetFontNamesForWriting();
    // The file's own family goes to the front so that FindFace tries it before the other names;
    // the test keeps a second awakening from inserting it again.
    if (names.empty() || names.front() != family)
        names.insert(names.begin(), family);
    const int style = EngineStyleFromFreeTypeFlags(face->style_flags);
    std::map<FontRef, FontFace>& faces = font.GetFaces().FacesForWriting();
    // A font awakened again replaces its own faces rather than leaking the first ones.
    std::map<FontRef, FontFace>::iterator old = faces.find(FontRef(family, style));
    if (old != faces.end() && old->second)
        FT_Done_Face(old->second);
    faces[FontRef(family, style)] = face;
    // A bold or italic file must also answer for style 0, the last style GetFaceWithCharacter
    // tries. It is opened again because CloseAll closes each entry and would close a shared handle
    // twice.
    if (style != 0)
    {
        FT_Face regular = nullptr;
        if (FT_New_Memory_Face(g_Library, reinterpret_cast<const FT_Byte*>(data.data()), FT_Long(data.size()), 0,
                               &regular) == 0)
        {
            std::map<FontRef, FontFace>::iterator oldRegular = faces.find(FontRef(family, 0));
            if (oldRegular != faces.end() && oldRegular->second)
                FT_Done_Face(oldRegular->second);
            faces[FontRef(family, 0)] = regular;
        }
    }
    return true;
}

FontFace FindFaceForCharacter(Font& font, unsigned code, int style)
{
    FontFace face = FindFace(font, font.GetFontNames(), style, code);
    if (face)
        return face;
    Font* builtin = static_cast<Font*>(GetBuiltinResourceManager().GetResource(Font::GetClassIDStatic(), "Arial.ttf"));
    if (!builtin || builtin == &font)
        return nullptr;
    // The built-in font is searched with this font's names, not its own; a system face opened on
    // the way is stored in the built-in font's map.
    return FindFace(*builtin, font.GetFontNames(), style, code);
}

bool DynamicFontData::RenderGlyph(Font& font, unsigned code, int size, unsigned style, RenderedGlyph& out)
{
    if (!g_Library)
        return false;
    if (size == 0)
        size = font.GetFontSize();
    if (size <= 0 || size > 4096)
        return false;
    FT_Face face = FindFaceForCharacter(font, code, int(style));
    if (!face)
        return false;

    // Entries are 16.16 fixed point: 0x14000 is 1.25, a quarter wider in place of a missing bold,
    // and 0x4000 is 0.25, a slant of one pixel per four of height in place of a missing italic.
    // The transform stays on the face, so even the identity must be set.
    FT_Matrix matrix;
    matrix.xx = ((style & kFontStyleBold) && !(face->style_flags & FT_STYLE_FLAG_BOLD)) ? 0x14000 : 0x10000;
    matrix.xy = ((style & kFontStyleItalic) && !(face->style_flags & FT_STYLE_FLAG_ITALIC)) ? 0x4000 : 0;
    matrix.yx = 0;
    matrix.yy = 0x10000;
    FT_Set_Transform(face, &matrix, nullptr);
    // Sizes are in 1/64 units, and at 72 dpi a point is a pixel: size 16 is passed as 1024.
    if (FT_Set_Char_Size(face, 0, FT_F26Dot6(float(size) * 64.0f), 72, 72) != 0)
        return false;
    FT_UInt glyphIndex = FT_Get_Char_Index(face, code);
    if (glyphIndex == 0)
        return false;
    const FT_Int32 loadFlags = LoadFlagsForRenderingMode(font.GetFontRenderingMode());
    if (FT_Load_Glyph(face, glyphIndex, loadFlags) != 0)
        return false;
    FT_GlyphSlot slot = face->glyph;
    if (slot->format != FT_GLYPH_FORMAT_BITMAP &&
        FT_Render_Glyph(slot, FT_Render_Mode((loadFlags >> 16) & 15)) != 0)
        return false;

    const FT_Bitmap* bitmap = &slot->bitmap;
    if (bitmap->pixel_mode != FT_PIXEL_MODE_GRAY)
    {
        if (!g_ConversionBitmapCreated)
        {
            FT_Bitmap_Init(&g_ConversionBitmap);
            g_ConversionBitmapCreated = true;
        }
        if (FT_Bitmap_Convert(g_Library, bitmap, &g_ConversionBitmap, 4) != 0)
            return false;
        bitmap = &g_ConversionBitmap;
        const unsigned levels = g_ConversionBitmap.num_grays;
        // Converted values run from 0 to levels - 1. A monochrome glyph has 2 levels, so scale is
        // 1 and a set pixel becomes 255.
        if (levels != 256 && levels > 1)
        {
            const float scale = 1.0f / float(levels - 1);
            const size_t byteCount = size_t(g_ConversionBitmap.rows) * size_t(std::abs(g_ConversionBitmap.pitch));
            for (size_t i = 0; i < byteCount; ++i)
                g_ConversionBitmap.buffer[i] = uint8_t(float(g_ConversionBitmap.buffer[i]) * scale * 255.0f);
        }
    }
    out.width = int(bitmap->width);
    out.rows = int(bitmap->rows);
    out.pitch = bitmap->pitch;
    // With left 1, top 12, ascent 14 and an 8 by 10 bitmap the quad is (1, -2, 8, -10).
    out.quad = Rectf(float(slot->bitmap_left), float(slot->bitmap_top) - font.GetAscent(), float(bitmap->width),
                     -float(bitmap->rows));
    // The advance is in 1/64 pixels and is rounded to the nearest pixel: 600 is 9.375 and gives 9,
    // 608 is 9.5 and gives 10.
    out.advance = float(std::floor(double(slot->metrics.horiAdvance) / 64.0 + 0.5));
    out.pixels = out.width * out.rows != 0 ? bitmap->buffer : nullptr;
    return true;
}
