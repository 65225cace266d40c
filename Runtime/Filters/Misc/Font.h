// Font: the asset text is drawn with: character records (texture rectangle, quad, advance) looked
// up by code, size and style, line spacing, kerning, a default material and the glyph texture. A
// static font's records come from its file; a dynamic font renders glyphs with FreeType on demand
// and packs them into its Alpha8 texture (FontPacking.cpp).
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Filters/MeshTransferUtility.h"
#include "Runtime/Filters/Misc/DynamicFontData.h"
#include "Runtime/Utilities/Rect.h"

class Material;
class Texture;
struct RichTextTag;

// Style bits of glyphs and requests.
enum FontStyleBits
{
    kFontStyleBold = 1,
    kFontStyleItalic = 2
};

// One glyph record.
struct CharacterInfo
{
    int32_t index = -1;          // code (after case conversion) minus m_AsciiStartOffset; -1: none yet
    Rectf uv;                    // texture rectangle in texture coordinates
    Rectf vert;                  // quad relative to the pen, pixels; negative height (extends downward)
    float width = 0.0f;          // pen advance in pixels before m_Kerning
    int32_t size = 0;            // pixel size rendered at; 0: the font's own m_FontSize
    int32_t style = 0;           // FontStyleBits
    uint32_t lastUsedFrame = 0;  // frame number of the last lookup for drawing
    bool flipped = false;        // the pixels are stored rotated in the texture

    static const char* GetTypeString() { return "CharacterInfo"; }
    template<class V>
    void Transfer(V& transfer)
    {
        transfer.SetVersion(2);
        TransferNamedScalar(transfer, index, "index", "unsigned int");
        transfer.Transfer(uv, "uv");
        transfer.Transfer(vert, "vert");
        transfer.Transfer(width, "width");
        transfer.Transfer(flipped, "flipped");
        transfer.Align();
    }
};

// The stored float size truncated toward zero; a value no int can hold reads as 0.
int32_t FontSizeFromStored(float stored);

class Font : public NamedObject
{
    DECLARE_OBJECT_CLASS(Font, NamedObject, 128, 0)
    DECLARE_OBJECT_SERIALIZE()
public:
    enum { kDynamicFont = -2, kUpperCase = 1, kLowerCase = 2 };
    enum { kCharacterTableSize = 256 };
    // First code, second code (whole UTF-16 units) -> kerning in pixels at the font's size.
    typedef std::map<std::pair<uint16_t, uint16_t>, float> KerningValues;
    struct IntRect
    {
        int32_t x, y, width, height;
    };
    struct IntPoint
    {
        int32_t x, y;
    };
    // Free corners ordered by x + y, ties by the smaller x.
    struct IntPointOrder
    {
        bool operator()(const IntPoint& a, const IntPoint& b) const
        {
            const int32_t sa = a.x + a.y, sb = b.x + b.y;
            return sa != sb ? sa < sb : a.x < b.x;
        }
    };
    typedef std::set<IntPoint, IntPointOrder> FreePositions;

    Font(MemoryLabel label, ObjectCreationMode mode);
    ~Font() override;

    // Post-initialise and clean-up callbacks of the class: FreeType, the system font table, the
    // text cache's frame step and the device-reset rebuild.
    static void PostInitializeClass();
    static void CleanupClass();

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void CheckConsistency() override;
    void Reset() override;
    size_t GetRuntimeMemorySize() const override { return sizeof(*this) + m_FontData.size(); }

    bool IsDynamic() const { return m_ConvertCase == kDynamicFont; }

    // Lookups. Size equal to m_FontSize counts as 0; a static font ignores size and style (with
    // one error per call that gives them).
    bool GetCharacterRenderInfo(unsigned code, int size, unsigned style, Rectf& vert, Rectf& uv, bool& flipped);
    float GetCharacterWidth(unsigned code, int size = 0, unsigned style = 0);
    // Stamps the record's lastUsedFrame; a table slot with advance 0 counts as missing.
    bool HasCharacterInTexture(unsigned code, int size, unsigned style);
    bool HasCharacter(unsigned code);
    float GetLineSpacing(int size = 0) const;
    // The index a code looks up (case conversion, then minus m_AsciiStartOffset).
    int GetCharacterIndex(unsigned code) const;

    void CacheRects();
    void AddCharacterInfo(const Rectf& uv, const Rectf& vert, float width, int code, bool flipped, int size,
                          unsigned style);
    void SetFontNames(const std::vector<std::string>& names);

    // Dynamic glyph packing (FontPacking.cpp).
    bool RequestCharactersInTexture(const uint16_t* text, int length, int size = 0, unsigned style = 0,
                                    const std::vector<RichTextTag>* tags = nullptr);
    bool AddCharacterToTexture(unsigned code, int size, unsigned style);
    bool ResetCachedTexture();
    void GrowTexture(int largestSize);
    // After a device re-creation the glyph texture lost its pixels: clear and repack from scratch.
    static void RebuildDynamicFontsAfterDeviceReset();

    // Accessors.
    float GetKerning() const { return m_Kerning; }
    void SetKerning(float kerning) { m_Kerning = kerning; }
    void SetLineSpacing(float spacing) { m_LineSpacing = spacing; }
    int GetCharacterSpacing() const { return m_CharacterSpacing; }
    void SetCharacterSpacing(int spacing) { m_CharacterSpacing = spacing; }
    int GetCharacterPadding() const { return m_CharacterPadding; }
    void SetCharacterPadding(int padding) { m_CharacterPadding = padding; }
    int GetAsciiStartOffset() const { return m_AsciiStartOffset; }
    void SetAsciiStartOffset(int offset) { m_AsciiStartOffset = offset; }
    int GetFontSize() const { return m_FontSize; }
    void SetFontSize(int size) { m_FontSize = size; }
    int GetConvertCase() const { return m_ConvertCase; }
    void SetConvertCase(int convertCase) { m_ConvertCase = convertCase; }
    PPtr<Material> GetMaterial() const { return m_DefaultMaterial; }
    void SetMaterial(PPtr<Material> material) { m_DefaultMaterial = material; }
    PPtr<Texture> GetTexture() const { return m_Texture; }
    void SetTexture(PPtr<Texture> texture) { m_Texture = texture; }
    float GetPixelScale() const { return m_PixelScale; }
    void SetPixelScale(float scale) { m_PixelScale = scale; }
    float GetAscent() const { return m_Ascent; }
    void SetAscent(float ascent) { m_Ascent = ascent; }
    unsigned GetDefaultStyle() const { return m_DefaultStyle; }
    void SetDefaultStyle(unsigned style) { m_DefaultStyle = style; }
    int GetFontRenderingMode() const { return m_FontRenderingMode; }
    void SetFontRenderingMode(int mode) { m_FontRenderingMode = mode; }
    const std::vector<std::string>& GetFontNames() const { return m_FontNames; }
    std::vector<std::string>& GetFontNamesForWriting() { return m_FontNames; }
    std::vector<char>& GetFontData() { return m_FontData; }
    const std::vector<PPtr<Font>>& GetFallbackFonts() const { return m_FallbackFonts; }
    std::vector<PPtr<Font>>& GetFallbackFontsForWriting() { return m_FallbackFonts; }
    const KerningValues& GetKerningValues() const { return m_KerningValues; }
    KerningValues& GetKerningValuesForWriting() { return m_KerningValues; }
    const std::vector<CharacterInfo>& GetCharacterRects() const { return m_CharacterRects; }
    // Replaces the records (the script API's characterInfo) and rebuilds the lookups.
    void SetCharacterRects(const std::vector<CharacterInfo>& rects)
    {
        m_CharacterRects = rects;
        CacheRects();
    }
    DynamicFontData& GetFaces() { return m_Faces; }
    unsigned GetTexWidth() const { return m_TexWidth; }
    unsigned GetTexHeight() const { return m_TexHeight; }
    unsigned GetBlockSize() const { return m_BlockSize; }
    unsigned GetBlockIndex() const { return m_BlockIndex; }
    const std::vector<IntRect>& GetPackedRects() const { return m_PackedRects; }

private:
    const CharacterInfo* FindCharacter(unsigned code, int size, unsigned style, bool forDrawing);
    void StoreCharacterInfo(const CharacterInfo& record);
    bool IsRectFree(const IntRect& rect) const;
    void ResetPackingState();
    bool PlaceCell(int cellWidth, int cellHeight, IntRect& placed);
    // The request's text followed by the codes of this frame's records, with their size and style.
    void GetCharactersUsedThisFrame(const uint16_t* text, int length, std::vector<uint16_t>& combined,
                                    std::vector<int>& sizes, std::vector<int>& styles) const;
    bool PackPass(const uint16_t* text, int length, int size, unsigned style, const std::vector<RichTextTag>& tags,
                  const std::vector<int>* sizeOverrides, const std::vector<int>* styleOverrides, int& largestSize);
    void UploadGlyphPixels(const uint8_t* pixels, int x, int y, int width, int height);

    KerningValues m_KerningValues;
    float m_Kerning;
    float m_LineSpacing;
    int32_t m_CharacterSpacing;
    int32_t m_CharacterPadding;
    int32_t m_AsciiStartOffset;
    int32_t m_FontSize;  // pixels; stored as a float, read back truncated toward zero
    int32_t m_ConvertCase;
    PPtr<Material> m_DefaultMaterial;
    PPtr<Texture> m_Texture;
    float m_PixelScale;  // glyph pixels to TextMesh units; negative only in data of the old layout
    std::vector<CharacterInfo> m_CharacterRects;
    std::vector<CharacterInfo> m_CharacterMap;  // sorted by (index unsigned, size, style unsigned)
    CharacterInfo m_CharacterTable[kCharacterTableSize];
    std::vector<char> m_FontData;  // the font file of a dynamic font; faces read it until closed
    std::vector<std::string> m_FontNames;
    std::vector<PPtr<Font>> m_FallbackFonts;

    // Packing state of a dynamic font's texture.
    std::vector<IntRect> m_PackedRects;  // cells of the current block, block coordinates
    FreePositions m_FreePositions;
    FreePositions::iterator m_FreePositionCursor;
    uint32_t m_TexWidth;
    uint32_t m_TexHeight;
    uint32_t m_BlockSize;
    uint32_t m_BlockIndex;

    uint32_t m_DefaultStyle;  // OR-ed into every glyph a dynamic font renders
    float m_Ascent;           // subtracted from the top of every rendered glyph
    int32_t m_FontRenderingMode;
    DynamicFontData m_Faces;  // open FreeType faces; closed before m_FontData goes
};

template<class TransferFunction>
void Font::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(4);
    transfer.Transfer(m_AsciiStartOffset, "m_AsciiStartOffset");
    transfer.Transfer(m_Kerning, "m_Kerning");
    transfer.Transfer(m_LineSpacing, "m_LineSpacing");
    transfer.Transfer(m_CharacterSpacing, "m_CharacterSpacing");
    transfer.Transfer(m_CharacterPadding, "m_CharacterPadding");
    transfer.Transfer(m_ConvertCase, "m_ConvertCase");
    transfer.Transfer(m_DefaultMaterial, "m_DefaultMaterial");
    // A dynamic font's records are made at run time: it stores none and drops what it reads.
    if (m_ConvertCase == kDynamicFont)
    {
        std::vector<CharacterInfo> none;
        transfer.Transfer(none, "m_CharacterRects");
    }
    else
        transfer.Transfer(m_CharacterRects, "m_CharacterRects");
    transfer.Transfer(m_Texture, "m_Texture");
    transfer.Transfer(m_KerningValues, "m_KerningValues");
    transfer.Transfer(m_PixelScale, "m_PixelScale");
    transfer.Align();
    transfer.Transfer(m_FontData, "m_FontData");
    transfer.Align();
    float fontSize = float(m_FontSize);
    transfer.Transfer(fontSize, "m_FontSize");
    if (transfer.IsReading())
        m_FontSize = FontSizeFromStored(fontSize);
    transfer.Transfer(m_Ascent, "m_Ascent");
    transfer.Transfer(m_DefaultStyle, "m_DefaultStyle");
    transfer.Transfer(m_FontNames, "m_FontNames");
    transfer.Transfer(m_FallbackFonts, "m_FallbackFonts");
    transfer.Align();
    transfer.Transfer(m_FontRenderingMode, "m_FontRenderingMode");
}
