/*
 * Stores a font's character records and answers lookups by code, size and style. Records lie in
 * m_CharacterRects and are copied into a 256-slot table or a sorted vector by StoreCharacterInfo,
 * which CacheRects calls for a full rebuild and AddCharacterInfo for one new glyph. FindCharacter,
 * behind the public lookups, must choose between the two places by the same test and key order.
 * Awakening rebuilds these lookups and, for a dynamic font, opens its face and resets the texture.
 */
#include "Runtime/Filters/Misc/Font.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Filters/Misc/TextMesh.h"
#include "Runtime/Filters/Misc/TextMeshGenerator.h"
#include "Runtime/Shaders/Assets/Material.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Textures/Assets/Texture.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
const char* const kSizeStyleOverrideError = "Font size and style overrides are only supported for dynamic fonts.";

// The table takes records of index 0-255 at the font's own size and the normal style.
bool BelongsInTable(int index, int size, unsigned style)
{
    // The unsigned cast also turns away negative indices: -1 becomes 4294967295.
    return unsigned(index) <= 255u && size == 0 && style == 0;
}

// Insertion and search both use this order; if they differed, the binary search would miss
// records. Compared as unsigned, negative indices sort after the positive ones.
bool MapKeyLess(const CharacterInfo& a, unsigned index, int size, unsigned style)
{
    if (unsigned(a.index) != index)
        return unsigned(a.index) < index;
    if (a.size != size)
        return a.size < size;
    return unsigned(a.style) < style;
}

} // namespace

int32_t FontSizeFromStored(float stored)
{
    // 2147483520 is the largest float below 2^31. Converting a float outside the int range is
    // undefined, so such values are turned away first; 16.9 gives 16.
    if (!std::isfinite(stored) || std::fabs(stored) >= 2147483520.0f)
        return 0;
    return int32_t(stored);
}

Font::Font(MemoryLabel label, ObjectCreationMode mode)
    : NamedObject(label, mode), m_Kerning(1.0f), m_LineSpacing(0.1f), m_CharacterSpacing(1), m_CharacterPadding(0),
      m_AsciiStartOffset(0), m_FontSize(0), m_ConvertCase(0), m_PixelScale(0.1f), m_TexWidth(256), m_TexHeight(256),
      m_BlockSize(1), m_BlockIndex(0), m_DefaultStyle(0), m_Ascent(0.0f), m_FontRenderingMode(0)
{
    m_FreePositions.insert(IntPoint{0, 0});
    m_FreePositionCursor = m_FreePositions.begin();
}

Font::~Font()
{
    // The faces read m_FontData until they are closed.
    m_Faces.CloseAll();
}

void Font::PostInitializeClass()
{
    // The glyph cache's frame step, its flush after a level load and the fonts' rebuild after a
    // device reset are slots of the program's wiring.
    InitializeFreeType();
}

void Font::CleanupClass()
{
    TextMeshGenerator::Flush();
    TextMeshGenerator::ResetDefaultFont();
    CleanupFreeType();
}

void Font::Reset()
{
    Super::Reset();
    m_Kerning = 1.0f;
    m_LineSpacing = 0.1f;
    m_AsciiStartOffset = 0;
    // This also turns a dynamic font into a static one, since IsDynamic reads m_ConvertCase.
    m_ConvertCase = 0;
}

void Font::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    CacheRects();
    if (IsDynamic())
    {
        if (m_FontNames.empty())
        {
            ErrorStringObject("Font does not contain font names!", GetInstanceID());
            m_FontNames.push_back("Arial");
        }
        DynamicFontData::LoadFont(*this);
        ResetCachedTexture();
    }
    if ((int(mode) & 1) == 0)
        TextMesh::RebuildAll();
}

// Converts the old layout once: the new scale is positive, so a second call returns at once. With
// m_PixelScale -25.6 and a texture 256 wide the scale becomes 0.1, the quads 10 by -10, and an
// advance of 0.5 becomes 5. Only m_CharacterRects changes here; the lookups follow at the next
// CacheRects.
void Font::CheckConsistency()
{
    Super::CheckConsistency();
    if (!(m_PixelScale < 0.0f))
        return;
    Texture* texture = m_Texture.Get();
    if (!texture)
        if (Material* material = m_DefaultMaterial.Get())
            texture = dynamic_cast<Texture*>(material->GetTexture(FastPropertyName("_MainTex").index));
    const int width = texture ? texture->GetImageWidth() : 0;
    m_PixelScale = width > 0 ? -m_PixelScale / float(width) : 1.0f;
    for (CharacterInfo& record : m_CharacterRects)
    {
        record.vert = Rectf(0.0f, 0.0f, 1.0f / m_PixelScale, -1.0f / m_PixelScale);
        record.width = record.width / m_PixelScale;
    }
    m_LineSpacing = m_LineSpacing / m_PixelScale;
}

int Font::GetCharacterIndex(unsigned code) const
{
    // Case conversion works on whole codes: reducing a code to its low byte first would draw the
    // glyph of an unrelated Latin letter for every code above 255 (0x141 as 'A').
    if (m_ConvertCase == kLowerCase && code >= 'A' && code <= 'Z')
        code = code - 'A' + 'a';
    else if (m_ConvertCase == kUpperCase && code >= 'a' && code <= 'z')
        code = code - 'a' + 'A';
    // The result may be negative: code 65 with an offset of 97 gives -32.
    return int(code) - m_AsciiStartOffset;
}

const CharacterInfo* Font::FindCharacter(unsigned code, int size, unsigned style, bool forDrawing)
{
    if (size == m_FontSize)
        size = 0;
    if (!IsDynamic() && (size != 0 || style != 0))
    {
        ErrorStringObject(kSizeStyleOverrideError, GetInstanceID());
        size = 0;
        style = 0;
    }
    const int index = GetCharacterIndex(code);
    if (BelongsInTable(index, size, style))
    {
        // For drawing, a slot with advance 0 falls through to the vector, which holds no table
        // keys, so the result is null. Other callers get the blank slot, so GetCharacterRenderInfo
        // returns true even for an unfilled slot of the table.
        const CharacterInfo& slot = m_CharacterTable[index];
        if (!forDrawing || slot.width != 0.0f)
            return &slot;
    }
    // lower_bound gives the first record not below the key, so the key itself is compared
    // afterwards; the 0 is a dummy the lambda ignores. A pointer into the vector holds only until
    // the next insertion.
    std::vector<CharacterInfo>::const_iterator found = std::lower_bound(
        m_CharacterMap.begin(), m_CharacterMap.end(), 0,
        [&](const CharacterInfo& record, int) { return MapKeyLess(record, unsigned(index), size, style); });
    if (found == m_CharacterMap.end() || unsigned(found->index) != unsigned(index) || found->size != size ||
        unsigned(found->style) != style)
        return nullptr;
    return &*found;
}

bool Font::GetCharacterRenderInfo(unsigned code, int size, unsigned style, Rectf& vert, Rectf& uv, bool& flipped)
{
    const CharacterInfo* record = FindCharacter(code, size, style, false);
    if (!record)
    {
        vert = Rectf();
        uv = Rectf();
        flipped = false;
        return false;
    }
    vert = record->vert;
    uv = record->uv;
    flipped = record->flipped;
    return true;
}

float Font::GetCharacterWidth(unsigned code, int size, unsigned style)
{
    const CharacterInfo* record = FindCharacter(code, size, style, false);
    return record ? m_Kerning * record->width : 0.0f;
}

bool Font::HasCharacterInTexture(unsigned code, int size, unsigned style)
{
    const CharacterInfo* record = FindCharacter(code, size, style, true);
    if (!record)
        return false;
    // The lookups hold the records the frame's re-pack reads (GetCharactersUsedThisFrame).
    const_cast<CharacterInfo*>(record)->lastUsedFrame = GetTextFrameNumber();
    return true;
}

bool Font::HasCharacter(unsigned code)
{
    // A dynamic font does not look for a face here: a yes only means the code is above 31.
    if (IsDynamic())
        return IsRenderableCharacter(code);
    return HasCharacterInTexture(code, 0, 0);
}

float Font::GetLineSpacing(int size) const
{
    // A spacing of 20 at font size 16 becomes 40 for size 32.
    if (size != 0 && m_FontSize != 0)
        return m_LineSpacing * float(size) / float(m_FontSize);
    return m_LineSpacing;
}

void Font::CacheRects()
{
    for (CharacterInfo& slot : m_CharacterTable)
        slot = CharacterInfo();
    m_CharacterMap.clear();
    for (size_t i = 0; i < m_CharacterRects.size(); ++i)
    {
        CharacterInfo& record = m_CharacterRects[i];
        // A record without an index takes its position in the list, and keeps it on later calls.
        if (record.index == -1)
            record.index = int32_t(i);
        StoreCharacterInfo(record);
    }
}

// Duplicates are treated differently by place: in the table the last record wins, in the vector
// the first one stays.
void Font::StoreCharacterInfo(const CharacterInfo& record)
{
    if (BelongsInTable(record.index, record.size, unsigned(record.style)))
    {
        m_CharacterTable[record.index] = record;
        return;
    }
    std::vector<CharacterInfo>::iterator at = std::lower_bound(
        m_CharacterMap.begin(), m_CharacterMap.end(), 0, [&](const CharacterInfo& stored, int) {
            return MapKeyLess(stored, unsigned(record.index), record.size, unsigned(record.style));
        });
    if (at != m_CharacterMap.end() && at->index == record.index && at->size == record.size &&
        at->style == record.style)
        return;
    m_CharacterMap.insert(at, record);
}

void Font::AddCharacterInfo(const Rectf& uv, const Rectf& vert, float width, int code, bool flipped, int size,
                            unsigned style)
{
    CharacterInfo record;
    record.index = code - m_AsciiStartOffset;
    record.uv = uv;
    record.vert = vert;
    record.width = width;
    // FindCharacter makes the same change, so the font's own size is found whether given as 0 or
    // as its number.
    record.size = size == m_FontSize ? 0 : size;
    record.style = int32_t(style);
    record.lastUsedFrame = GetTextFrameNumber();
    record.flipped = flipped;
    m_CharacterRects.push_back(record);
    StoreCharacterInfo(record);
}

void Font::SetFontNames(const std::vector<std::string>& names)
{
    if (!IsDynamic())
    {
        ErrorStringObject("Font.names can only be set for dynamic fonts.", GetInstanceID());
        return;
    }
    if (names == m_FontNames)
        return;
    m_FontNames = names;
    // The packed glyphs were chosen by the old names, so a real change resets the texture; open
    // faces stay in m_Faces.
    ResetCachedTexture();
}
