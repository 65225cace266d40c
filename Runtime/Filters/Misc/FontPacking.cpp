// Dynamic fonts keep the glyphs text needs in one Alpha8 texture: glyphs are rendered on request
// and placed block by block; a full texture is cleared and refilled with the glyphs of the current
// frame, and grown while even those do not fit. Every reset is announced, since text meshes built
// before it hold stale texture coordinates.
#include "Runtime/Filters/Misc/Font.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Filters/Misc/RichText.h"
#include "Runtime/Filters/Misc/TextMesh.h"
#include "Runtime/Filters/Misc/TextMeshGenerator.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Scripting/ScriptingObjectHelpers.h"
#include "Runtime/Textures/Assets/Texture2D.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
// Resets announced while an outer announcement is still running; only the outermost tells scripts.
int g_ResetNotificationDepth = 0;

uint32_t NextPowerOfTwo(uint32_t value)
{
    // Zero gives 1, 100 gives 128 and an exact power of two stays as it is. The second test stops
    // the loop at 0x80000000, because one more shift would give 0 and the loop would never end.
    uint32_t result = 1;
    while (result < value && result < 0x80000000u)
        result <<= 1;
    return result;
}

// One nesting level of the markup that PackPass walks: the size and style in force until the
// matching closing tag.
struct RequestFormat
{
    int size;
    unsigned style;
};

void NotifyScriptsOfRebuild(Font& font)
{
    // Without a running script host, or a managed API without the callback, nobody listens.
    ScriptingInvocation invocation("MirelEngine", "Font", "InvokeFontTextureRebuildCallback_Internal");
    if (!invocation.method)
        return;
    MonoObject* wrapper = ObjectToScriptingObject(&font);
    if (!wrapper)
        return;
    invocation.object = wrapper;
    invocation.logContext = &font;
    invocation.InvokeChecked();
}
} // namespace

// The rectangle is in coordinates of the current block, not of the texture. Edges are half-open,
// so a cell that ends at x 20 and one that starts at x 20 do not collide. The test runs over all
// cells placed in the block, so it slows down as the block fills.
bool Font::IsRectFree(const IntRect& rect) const
{
    if (rect.x < 0 || rect.y < 0 || uint32_t(rect.x + rect.width) > m_BlockSize ||
        uint32_t(rect.y + rect.height) > m_BlockSize)
        return false;
    for (const IntRect& placed : m_PackedRects)
        if (rect.x < placed.x + placed.width && placed.x < rect.x + rect.width && rect.y < placed.y + placed.height &&
            placed.y < rect.y + rect.height)
            return false;
    return true;
}

// Starts an empty block whose only candidate position is its corner. The cursor has to be taken
// again because clearing the set invalidates its iterators. m_BlockIndex is left alone, so whoever
// calls this must set it to the block that is meant.
void Font::ResetPackingState()
{
    m_PackedRects.clear();
    m_FreePositions.clear();
    m_FreePositions.insert(IntPoint{0, 0});
    m_FreePositionCursor = m_FreePositions.begin();
}

// Looks for room in the current block and moves on to the next one when no candidate position
// fits. A block that was left is not searched again before the next texture reset, so its
// remaining gaps are given up. A cell larger than a block fails in each of them and ends in false,
// with placed unwritten.
bool Font::PlaceCell(int cellWidth, int cellHeight, IntRect& placed)
{
    const uint32_t blocksPerRow = m_BlockSize ? m_TexWidth / m_BlockSize : 0;
    const uint32_t blockCount = m_BlockSize ? (m_TexHeight / m_BlockSize) * blocksPerRow : 0;
    for (;;)
    {
        // The search starts at the cursor and wraps around to the beginning, so one round tries
        // each candidate position at most once. The wrapped part is skipped when the cursor
        // already stood at the first position.
        const bool fromFirst = m_FreePositionCursor == m_FreePositions.begin();
        FreePositions::iterator found = m_FreePositions.end();
        for (FreePositions::iterator it = m_FreePositionCursor; it != m_FreePositions.end(); ++it)
            if (IsRectFree(IntRect{it->x, it->y, cellWidth, cellHeight}))
            {
                found = it;
                break;
            }
        if (found == m_FreePositions.end() && !fromFirst)
            for (FreePositions::iterator it = m_FreePositions.begin(); it != m_FreePositionCursor; ++it)
                if (IsRectFree(IntRect{it->x, it->y, cellWidth, cellHeight}))
                {
                    found = it;
                    break;
                }
        if (found != m_FreePositions.end())
        {
            IntRect cell{found->x, found->y, cellWidth, cellHeight};
            // Slide left, then up, but never onto column or row 0 unless found there.
            while (cell.x > 1 && IsRectFree(IntRect{cell.x - 1, cell.y, cellWidth, cellHeight}))
                --cell.x;
            while (cell.y > 1 && IsRectFree(IntRect{cell.x, cell.y - 1, cellWidth, cellHeight}))
                --cell.y;
            m_PackedRects.push_back(cell);
            // The successor must be read before the erase, which invalidates the iterator to the
            // erased element.
            FreePositions::iterator next = std::next(found);
            m_FreePositions.erase(found);
            m_FreePositionCursor = next;
            // A 20 by 30 cell placed at (0, 0) offers (20, 0) beside it and (0, 30) below it.
            // Neither is checked here; IsRectFree turns down a position that lies outside the
            // block or is covered once a cell is tried there.
            m_FreePositions.insert(IntPoint{cell.x + cellWidth, cell.y});
            m_FreePositions.insert(IntPoint{cell.x, cell.y + cellHeight});
            // An insertion may land before the cursor's element; the cursor stays valid either way.
            if (m_FreePositionCursor == m_FreePositions.end())
                m_FreePositionCursor = m_FreePositions.begin();
            placed = cell;
            return true;
        }
        if (m_BlockIndex + 1 >= blockCount)
            return false;
        ++m_BlockIndex;
        ResetPackingState();
    }
}

void Font::UploadGlyphPixels(const uint8_t* pixels, int x, int y, int width, int height)
{
    // Without a texture or device the upload is skipped, yet the caller still places and records
    // the glyph.
    Texture* texture = m_Texture.Get();
    if (!texture || !IsGfxDeviceValid())
        return;
    GetGfxDevice().UploadTextureSubData2D(texture->GetTextureID(), pixels, 0, x, y, width, height, kTexFormatAlpha8,
                                          texture->GetActiveTextureColorSpace());
}

// Renders one glyph, reserves a cell for it, uploads its pixels and records where they went. False
// means that no cell was free; nothing is recorded then, so the caller can reset the texture and
// ask again.
bool Font::AddCharacterToTexture(unsigned code, int size, unsigned style)
{
    RenderedGlyph glyph;
    DynamicFontData::RenderGlyph(*this, code, size, style | m_DefaultStyle, glyph);
    int width = glyph.width, height = glyph.rows;
    if (glyph.pixels == nullptr || glyph.pitch < width)
    {
        // A bottom-up or blank bitmap keeps its advance but draws nothing.
        if (glyph.pixels != nullptr)
            width = height = 0;
        glyph.pixels = nullptr;
    }
    std::vector<uint8_t> compact;
    const uint8_t* pixels = glyph.pixels;
    bool flipped = false;
    if (pixels && width > height)
    {
        // Stored rotated: wide glyphs become tall ones, which pack better into the block rows.
        compact.resize(size_t(width) * size_t(height));
        // Each output row holds one source column, last column first and bottom pixel first. For a
        // glyph 3 wide and 2 high, output row 0 is column 2 read from row 1 up to row 0, and the
        // result is 2 wide and 3 high.
        for (int r = 0; r < width; ++r)
            for (int c = 0; c < height; ++c)
                compact[size_t(r) * size_t(height) + size_t(c)] =
                    glyph.pixels[size_t(height - 1 - c) * size_t(glyph.pitch) + size_t(width - 1 - r)];
        std::swap(width, height);
        flipped = true;
        pixels = compact.data();
    }
    else if (pixels && glyph.pitch > width)
    {
        // The upload is given no row pitch, so the unused bytes at the end of each source row have
        // to go first. A bitmap whose pitch equals its width is uploaded as it is.
        compact.resize(size_t(width) * size_t(height));
        for (int r = 0; r < height; ++r)
            std::memcpy(&compact[size_t(r) * size_t(width)], glyph.pixels + size_t(r) * size_t(glyph.pitch),
                        size_t(width));
        pixels = compact.data();
    }
    const int p = m_CharacterPadding, s = m_CharacterSpacing;
    // The padding widens the quad on all four sides, given a height that runs downward as a
    // negative number: with padding 1, y 10 and height -8 become y 11 and height -10.
    const Rectf quad(glyph.quad.x - float(p), glyph.quad.y + float(p), glyph.quad.width + float(2 * p),
                     glyph.quad.height - float(2 * p));
    IntRect cell;
    // Padding counts on both sides but spacing once, after the glyph: width 10, spacing 1 and
    // padding 2 reserve 15 columns.
    if (!PlaceCell(width + s + 2 * p, height + s + 2 * p, cell))
        return false;
    const uint32_t blocksPerRow = m_TexWidth / m_BlockSize;
    // Blocks are numbered row by row. In a texture 512 wide with blocks of 128 there are 4 per
    // row, so block 5 starts at (128, 128).
    const int blockX = int((m_BlockIndex % blocksPerRow) * m_BlockSize);
    const int blockY = int((m_BlockIndex / blocksPerRow) * m_BlockSize);
    const int tx = cell.x + blockX, ty = cell.y + blockY;
    if (pixels)
        UploadGlyphPixels(pixels, tx + p, ty + p, width, height);
    // The rectangle starts at the glyph's last row and has a negative height. With ty 64, height
    // 14 and padding 1 in a texture 256 high, it runs from 80/256 back to 64/256. Spacing is left
    // out, so it is not drawn.
    const Rectf uv(float(tx) / float(m_TexWidth), float(ty + height + 2 * p) / float(m_TexHeight),
                   float(width + 2 * p) / float(m_TexWidth), -float(height + 2 * p) / float(m_TexHeight));
    // The record keeps the style as requested, without m_DefaultStyle merged in, so that a later
    // lookup with the same request finds it.
    AddCharacterInfo(uv, quad, glyph.advance, int(code), flipped, size, style);
    return true;
}

bool Font::ResetCachedTexture()
{
    // The records go first, so that no exit leaves coordinates into the old layout behind. Whoever
    // wants this frame's glyphs back must collect them before calling this.
    m_CharacterRects.clear();
    CacheRects();
    const int limit = std::min(GetGraphicsCaps().maxTextureSize, 4096);
    if (int(m_TexWidth) > limit || int(m_TexHeight) > limit)
    {
        ErrorStringObject("Failed to generate dynamic font texture, because all the needed characters do not fit onto "
                          "a single texture. Try using less text or a smaller font size.",
                          GetInstanceID());
        // Pulling the size back to the limit lets a later request start from a permitted size; a
        // texture grown to 4096 by 8192 returns to 4096 by 4096.
        m_TexWidth = m_TexHeight = uint32_t(std::max(limit, 1));
        return false;
    }
    Texture2D* texture = dynamic_cast<Texture2D*>(m_Texture.Get());
    if (!texture)
        return false;
    texture->SetNoReload(true);
    if (texture->GetImageWidth() != int(m_TexWidth) || texture->GetImageHeight() != int(m_TexHeight) ||
        texture->GetTextureFormat() != kTexFormatAlpha8)
    {
        if (!texture->InitTexture(int(m_TexWidth), int(m_TexHeight), kTexFormatAlpha8, 0, 1))
            return false;
        texture->ApplyImageData();
    }
    // Glyph uploads do not write the padding and spacing around them, so pixels of the previous
    // layout would show up there unless the whole texture is blanked.
    std::vector<uint8_t> zeros(size_t(m_TexWidth) * size_t(m_TexHeight), 0);
    UploadGlyphPixels(zeros.data(), 0, 0, int(m_TexWidth), int(m_TexHeight));
    ResetPackingState();
    m_BlockIndex = 0;
    // A font size of 20 asks for 160 and gets blocks of 256. Blocks keep any larger size they
    // already had, but stay within the texture width so that a row holds at least one.
    const uint32_t wanted = NextPowerOfTwo(uint32_t(std::max(0, 8 * m_FontSize)));
    m_BlockSize = std::min(m_TexWidth, std::max(m_BlockSize, wanted));
    return true;
}

// Only changes the numbers; the texture itself follows in ResetCachedTexture, which must be called
// next. Equal sides double the height first, so 256 by 256 becomes 256 by 512 and then 512 by 512.
void Font::GrowTexture(int largestSize)
{
    if (m_TexWidth < m_TexHeight)
        m_TexWidth *= 2;
    else
        m_TexHeight *= 2;
    // Larger blocks are what lets a glyph in that was too big for a block. A largest size of 100
    // asks for 512, cut to the width while the texture is narrower.
    if (largestSize > 0)
        m_BlockSize = std::min(m_TexWidth, std::max(m_BlockSize, NextPowerOfTwo(uint32_t(4 * largestSize))));
}

void Font::GetCharactersUsedThisFrame(const uint16_t* text, int length, std::vector<uint16_t>& combined,
                                      std::vector<int>& sizes, std::vector<int>& styles) const
{
    const uint32_t frame = GetTextFrameNumber();
    // The three vectors run in parallel. The requested text comes first, so that tag positions
    // stay valid, and -1 marks characters whose format PackPass takes from the tags; the glyphs
    // appended below carry their own size and style.
    combined.assign(text, text + length);
    sizes.assign(size_t(length), -1);
    styles.assign(size_t(length), -1);
    for (const CharacterInfo& record : m_CharacterRects)
    {
        // The lookups hold the stamped copies of the records.
        const CharacterInfo* stored = const_cast<Font*>(this)->FindCharacter(
            unsigned(record.index + m_AsciiStartOffset), record.size == 0 ? m_FontSize : record.size,
            unsigned(record.style), false);
        if (!stored || stored->lastUsedFrame != frame)
            continue;
        combined.push_back(uint16_t(record.index + m_AsciiStartOffset));
        sizes.push_back(record.size);
        styles.push_back(record.style);
    }
}

// Walks the text and adds each glyph that is still missing, stopping at the first that finds no
// room. Glyphs added before that stay recorded until the reset.
bool Font::PackPass(const uint16_t* text, int length, int size, unsigned style, const std::vector<RichTextTag>& tags,
                    const std::vector<int>* sizeOverrides, const std::vector<int>* styleOverrides, int& largestSize)
{
    std::vector<RequestFormat> stack(1, RequestFormat{size, style});
    size_t nextTag = 0;
    for (int i = 0; i < length; ++i)
    {
        // Adjacent tags are consumed together and their characters skipped. A tag of length 0,
        // such as the closing half of a quad, changes the stack without moving on.
        while (nextTag < tags.size() && i >= tags[nextTag].start && i < length)
        {
            const RichTextTag& tag = tags[nextTag++];
            if (tag.flags & kRichTextClosing)
            {
                // The bottom entry is the format of the request itself and is never popped, so the
                // stack always has a top.
                if (stack.size() > 1)
                    stack.pop_back();
            }
            else
            {
                RequestFormat format = stack.back();
                if (tag.flags & kRichTextBold)
                    format.style |= kFontStyleBold;
                if (tag.flags & kRichTextItalic)
                    format.style |= kFontStyleItalic;
                if (tag.flags & kRichTextSize)
                    format.size = tag.size;
                stack.push_back(format);
            }
            i += tag.length;
        }
        if (i >= length)
            break;
        int charSize = stack.back().size;
        unsigned charStyle = stack.back().style;
        if (sizeOverrides && (*sizeOverrides)[size_t(i)] != -1)
        {
            charSize = (*sizeOverrides)[size_t(i)];
            charStyle = unsigned((*styleOverrides)[size_t(i)]);
        }
        if (charSize == 0)
            charSize = m_FontSize;
        largestSize = std::max(largestSize, charSize);
        const unsigned code = text[i];
        if (IsRenderableCharacter(code) && !HasCharacterInTexture(code, charSize, charStyle))
            if (!AddCharacterToTexture(code, charSize, charStyle))
                return false;
    }
    return true;
}

// Packs the text, making room when it overflows. The first overflow keeps the texture size and
// drops glyphs not used this frame; each further one grows the texture. Text meshes and scripts
// hear of a reset only after a pass has succeeded.
bool Font::RequestCharactersInTexture(const uint16_t* text, int length, int size, unsigned style,
                                      const std::vector<RichTextTag>* tags)
{
    if (!IsDynamic())
        return true;
    if (!m_Texture.Get())
        return ResetCachedTexture();
    static const std::vector<RichTextTag> kNoTags;
    const std::vector<RichTextTag>& requestTags = tags ? *tags : kNoTags;
    std::vector<uint16_t> combined;
    std::vector<int> sizeOverrides, styleOverrides;
    bool haveOverrides = false, didReset = false;
    // Kept across attempts, since GrowTexture derives the block size from the largest character
    // met so far.
    int largestSize = 0;
    const uint16_t* passText = text;
    int passLength = length;
    // Every overflow either grows the texture or fails at the size limit, so this ends; the bound
    // only guards against a texture that never takes a glyph.
    for (int attempt = 0; attempt < 64; ++attempt)
    {
        if (PackPass(passText, passLength, size, style, requestTags, haveOverrides ? &sizeOverrides : nullptr,
                     haveOverrides ? &styleOverrides : nullptr, largestSize))
        {
            if (didReset)
            {
                // Rebuilding meshes can request characters again and so come back here. The raised
                // depth keeps such inner calls from invoking the script callback.
                ++g_ResetNotificationDepth;
                TextMeshGenerator::Flush();
                TextMesh::RebuildAll();
                --g_ResetNotificationDepth;
                if (g_ResetNotificationDepth == 0)
                    NotifyScriptsOfRebuild(*this);
            }
            return true;
        }
        if (haveOverrides)
            GrowTexture(largestSize);
        else
        {
            // This has to come before the reset below, which clears the records it reads.
            GetCharactersUsedThisFrame(text, length, combined, sizeOverrides, styleOverrides);
            haveOverrides = true;
            passText = combined.data();
            passLength = int(combined.size());
        }
        didReset = true;
        if (!ResetCachedTexture())
            return false;
    }
    return false;
}

void Font::RebuildDynamicFontsAfterDeviceReset()
{
    std::vector<Object*> fonts;
    Object::FindAllDerivedObjectPointers(Font::GetClassIDStatic(), fonts);
    bool anyRebuilt = false;
    for (Object* object : fonts)
    {
        Font& font = *static_cast<Font*>(object);
        if (!font.IsDynamic())
            continue;
        Texture2D* texture = dynamic_cast<Texture2D*>(font.m_Texture.Get());
        if (!texture)
            continue;
        // The device texture went with the old device: make it again from the (blank) block.
        if (texture->GetRawImageData())
            texture->UploadToDevice(true);
        font.ResetCachedTexture();
        anyRebuilt = true;
    }
    if (!anyRebuilt)
        return;
    // One rebuild after the loop serves all fonts, when each of them has already been reset.
    TextMeshGenerator::Flush();
    TextMesh::RebuildAll();
}
