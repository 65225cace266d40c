// The FreeType side of dynamic fonts: the process-wide library and system font table, a font's open
// faces, the choice of a face that has a glyph (own faces, fallback fonts, system fonts, default
// families, the built-in font) and the rendering of one glyph at a size and style.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "Runtime/Utilities/Rect.h"

class Font;
struct FT_FaceRec_;
typedef FT_FaceRec_* FontFace;

// A family name and style bits (bit 0 bold, bit 1 italic); ordered by name bytes, then style.
struct FontRef
{
    std::string family;
    int style = 0;
    FontRef() {}
    FontRef(const std::string& familyName, int styleBits) : family(familyName), style(styleBits) {}
    bool operator<(const FontRef& other) const
    {
        int order = family.compare(other.family);
        return order != 0 ? order < 0 : style < other.style;
    }
};

// One rendered glyph. The pixels belong to FreeType (or the conversion bitmap) and stay valid
// only until the next render: copy them first.
struct RenderedGlyph
{
    const uint8_t* pixels = nullptr;  // null for a blank glyph (a space)
    int width = 0, rows = 0, pitch = 0;
    Rectf quad;          // (left, top - ascent, width, -rows)
    float advance = 0;   // whole pixels
};

// A font's open faces; owns them and closes each one when it goes. A null face records a failed
// open, which keeps answering "no face" for that key.
class DynamicFontData
{
public:
    DynamicFontData() {}
    ~DynamicFontData() { CloseAll(); }
    DynamicFontData(const DynamicFontData&) = delete;
    DynamicFontData& operator=(const DynamicFontData&) = delete;

    // Opens the face of font.m_FontData (and a second time under style 0 for a styled face).
    // Bytes FreeType refuses are logged ("Failed to load font from memory") and skipped.
    static bool LoadFont(Font& font);
    // Renders one code; false (out-values untouched) when no face has it or FreeType fails.
    static bool RenderGlyph(Font& font, unsigned code, int size, unsigned style, RenderedGlyph& out);

    void CloseAll();
    bool Has(const FontRef& ref) const { return m_Faces.count(ref) != 0; }
    size_t Count() const { return m_Faces.size(); }
    const std::map<FontRef, FontFace>& Faces() const { return m_Faces; }
    std::map<FontRef, FontFace>& FacesForWriting() { return m_Faces; }

private:
    std::map<FontRef, FontFace> m_Faces;
};

// Controls >= 32 are renderable; control characters never have glyphs.
inline bool IsRenderableCharacter(unsigned code)
{
    return code > 31;
}

// Class set-up and clean-up of the FreeType library and the system font table.
bool InitializeFreeType();
void CleanupFreeType();
// The face FindFace picks for a code (tests and the benchmark), or null.
FontFace FindFaceForCharacter(Font& font, unsigned code, int style);
// (path, face index) the system font table holds for a family and style; empty path when none.
std::pair<std::string, int> LookupSystemFont(const std::string& family, int style);
// Re-reads the system font folder into the table (after SetSystemFontFolder in tests).
void RebuildSystemFontTable();
// The FreeType library handle, or null before the class is set up.
struct FT_LibraryRec_;
FT_LibraryRec_* GetFreeTypeLibrary();
