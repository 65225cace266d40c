/*
 * Turns text into triangle meshes and keeps the results as shared records. Get normalizes the
 * settings, looks for a matching record through a hash index and otherwise creates one, whose
 * Generate walks the text once and fills four vertices and one cursor position per UTF-16 unit.
 * Drawing and cursor queries then read the finished record. The record list and the index must
 * change together: Get adds to both, and GarbageCollect, Flush and FlushFont take out of both. A
 * reference from Get is good only until one of these three removes its record.
 */
#include "Runtime/Filters/Misc/TextMeshGenerator.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Filters/Mesh.h"
#include "Runtime/Filters/MeshVBO.h"
#include "Runtime/Filters/Misc/Font.h"
#include "Runtime/Filters/Misc/RichText.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Serialize/BuiltinResourceManager.h"
#include "Runtime/Utilities/Color.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"

namespace
{
// Set once the cache itself goes, at the process's exit.
bool g_CacheGone = false;

// The records in order of creation, owned. The engine's shutdown flushes them (the font class's
// clean-up); a process that ends without one (a tool, a test host) frees them as the cache goes.
// Their meshes then stay with the object map: the lock and the engine that would destroy them may
// already be gone.
struct RecordList : std::vector<TextMeshGenerator*>
{
    // The flag has to be set before the deletes, because each record's destructor reads it to
    // decide whether its mesh may still be touched.
    ~RecordList()
    {
        g_CacheGone = true;
        for (TextMeshGenerator* record : *this)
            delete record;
    }
};
RecordList g_Cache;

// The records by a hash of every setting but anchor and alignment (a request for anchor 9 takes
// any of them), the records of one hash in order of creation, so that a lookup finds the same
// record the walk over the whole cache in creation order would. Open addressing over one array:
// a hit costs one probe into it, then the record.
class TextRecordIndex
{
public:
    // An equal hash only narrows the search and match decides. Records that differ just in anchor
    // or alignment share a hash by design, and unrelated settings may share one by chance.
    template<class Match>
    TextMeshGenerator* Find(uint64_t hash, Match match) const
    {
        const Slot* slot = FindSlot(hash);
        if (!slot)
            return nullptr;
        if (match(*slot->first))
            return slot->first;
        for (TextMeshGenerator* record : slot->more)
            if (match(*record))
                return record;
        return nullptr;
    }

    // A record whose hash is already present joins the end of that slot's chain, which keeps the
    // chain in order of creation.
    void Add(uint64_t hash, TextMeshGenerator* record)
    {
        if (Slot* slot = const_cast<Slot*>(FindSlot(hash)))
        {
            slot->more.push_back(record);
            return;
        }
        // Deleted slots count as load because a probe has to walk over them. With 64 slots the
        // 32nd hash still fits (32 * 2 = 64); the 33rd asks for 33 * 4 = 132 and gets 256 slots.
        // An empty table also passes this test and gets its first 64.
        if ((m_Used + m_Deleted + 1) * 2 > m_Slots.size())
            Rehash(std::max<size_t>(64, (m_Used + 1) * 4));
        // Taken only after the possible Rehash, which replaces the whole array.
        Slot& slot = m_Slots[FreeIndex(hash)];
        if (slot.state == kDeleted)
            --m_Deleted;
        slot.state = kUsed;
        slot.hash = hash;
        slot.first = record;
        slot.more.clear();
        ++m_Used;
    }

    // Needs the same hash the record was added with; the record keeps it in m_KeyHash. The record
    // itself is not deleted here.
    void Remove(uint64_t hash, const TextMeshGenerator* record)
    {
        Slot* slot = const_cast<Slot*>(FindSlot(hash));
        if (!slot)
            return;
        if (slot->first != record)
        {
            slot->more.erase(std::remove(slot->more.begin(), slot->more.end(), record), slot->more.end());
            return;
        }
        if (!slot->more.empty())
        {
            // The next oldest record moves up, so Find still meets the chain in order of creation.
            slot->first = slot->more.front();
            slot->more.erase(slot->more.begin());
            return;
        }
        // Marked deleted, not empty, since an empty slot ends a probe. If two hashes share home 5
        // and sit in slots 5 and 6, emptying slot 5 would make the one in slot 6 unreachable.
        slot->state = kDeleted;
        slot->first = nullptr;
        --m_Used;
        ++m_Deleted;
    }

    // Forgets the pointers without deleting the records; Flush does that itself.
    void Clear()
    {
        m_Slots.clear();
        m_Used = 0;
        m_Deleted = 0;
    }

private:
    enum : uint8_t { kEmpty = 0, kUsed = 1, kDeleted = 2 };
    struct Slot
    {
        uint64_t hash = 0;
        TextMeshGenerator* first = nullptr;  // the oldest record of the hash
        std::vector<TextMeshGenerator*> more; // the others, oldest first
        uint8_t state = kEmpty;
    };

    // Folds high bits into the low ones, as the mask keeps only the low ones. The mask works only
    // with a table that is not empty and whose length is a power of two.
    size_t Home(uint64_t hash) const { return size_t(hash ^ (hash >> 29)) & (m_Slots.size() - 1); }

    // Linear probing that wraps at the end of the array. It terminates because Add keeps at least
    // half of the slots empty.
    const Slot* FindSlot(uint64_t hash) const
    {
        if (m_Slots.empty())
            return nullptr;
        const size_t mask = m_Slots.size() - 1;
        for (size_t i = Home(hash);; i = (i + 1) & mask)
        {
            const Slot& slot = m_Slots[i];
            if (slot.state == kEmpty)
                return nullptr;
            if (slot.state == kUsed && slot.hash == hash)
                return &slot;
        }
    }

    // Takes the first slot that is not in use, a deleted one included. It does not look for the
    // hash further on, so the caller must already know that the hash is absent.
    size_t FreeIndex(uint64_t hash) const
    {
        const size_t mask = m_Slots.size() - 1;
        size_t i = Home(hash);
        while (m_Slots[i].state == kUsed)
            i = (i + 1) & mask;
        return i;
    }

    // Moves the used slots into a fresh array and so drops the deleted marks; m_Used stays the
    // same. The capacity follows the used slots alone, so a table filled mostly with deleted marks
    // can also shrink.
    void Rehash(size_t atLeast)
    {
        size_t capacity = 64;
        while (capacity < atLeast)
            capacity *= 2;
        std::vector<Slot> old;
        old.swap(m_Slots);
        m_Slots.resize(capacity);
        m_Deleted = 0;
        for (Slot& slot : old)
            if (slot.state == kUsed)
            {
                // Each hash occurs once in the old array, so a free slot is enough and no search
                // for an equal hash is needed.
                Slot& moved = m_Slots[FreeIndex(slot.hash)];
                moved.state = kUsed;
                moved.hash = slot.hash;
                moved.first = slot.first;
                moved.more.swap(slot.more);
            }
    }

    std::vector<Slot> m_Slots;  // a power of two long, at most half used or deleted
    size_t m_Used = 0;
    size_t m_Deleted = 0;
};
TextRecordIndex g_CacheIndex;
int g_DefaultFontID = 0;                  // the built-in "Arial.ttf", fetched once

// Anchors run row by row: anchor 5 is column 2 of row 5 / 3 = 1. GetRawTextOffset takes the row by
// that division.
const int kAnchorColumn[9] = {0, 1, 2, 0, 1, 2, 0, 1, 2};
// A record last used in frame 100 is removed by a collection in frame 106 or later, not by one in
// frame 105.
const int kCollectAfterFrames = 6;

// Column of an anchor; anything outside 0-8 (9 stands for "any anchor") counts as the left column.
int AnchorColumn(int anchor)
{
    return anchor >= 0 && anchor < 9 ? kAnchorColumn[anchor] : 0;
}

// The shifted copies of the hash make the result depend on the order in which values are mixed in.
uint64_t MixKey(uint64_t hash, uint64_t value)
{
    hash ^= value + 0x9E3779B97F4A7C15ull + (hash << 6) + (hash >> 2);
    return hash;
}

// Settings compare with ==, so 0 and -0 must hash alike.
uint64_t FloatKey(float value)
{
    if (value == 0.0f)
        return 0;
    // Copying the bytes reads the bit pattern without breaking the aliasing rules.
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// Settings that Matches treats as equal must hash alike, or Find misses the record. Anchor and
// alignment are left out because a request with anchor 9 accepts any of them; a setting added here
// must also be one that Matches compares in every case.
uint64_t TextKeyHash(const UTF16String& text, int font, float wrapWidth, float tabSize, float lineSpacing, bool richText,
                     bool pixelCorrect, int fontSize, int fontStyle)
{
    // Four code units at a time (a hit's cost is mostly this chain), then the settings mixed in.
    uint64_t hash = 0xCBF29CE484222325ull;
    int32_t i = 0;
    for (; i + 4 <= text.length; i += 4)
    {
        // Copied because the text is only guaranteed the alignment of a 16-bit unit.
        uint64_t word;
        std::memcpy(&word, text.text + i, sizeof word);
        hash = (hash ^ word) * 0x9E3779B97F4A7C15ull;
        hash ^= hash >> 32;
    }
    // Takes the one to three units left over: a text of 10 units gives two words and two single
    // steps.
    for (; i < text.length; ++i)
        hash = (hash ^ text.text[i]) * 0x100000001B3ull;
    hash = MixKey(hash, uint64_t(uint32_t(text.length)));
    // Two 32-bit values share one word. The cast to uint32_t comes first so that a negative ID is
    // not sign-extended over the upper half.
    hash = MixKey(hash, uint64_t(uint32_t(font)) | (uint64_t(uint32_t(fontSize)) << 32));
    hash = MixKey(hash, uint64_t(uint32_t(fontStyle)) | (uint64_t(richText) << 32) | (uint64_t(pixelCorrect) << 33));
    hash = MixKey(hash, FloatKey(wrapWidth) | (FloatKey(tabSize) << 32));
    hash = MixKey(hash, FloatKey(lineSpacing));
    return hash;
}

Mesh* NewTextMesh()
{
    Mesh* mesh = static_cast<Mesh*>(Object::Produce(Mesh::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
    mesh->Reset();
    mesh->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    mesh->SetHideFlags(13);
    return mesh;
}

// Records find their font by instance ID and lay out again from it: none may outlive the font.
// The font's ID is still set while its destruction is announced.
void FlushRecordsOfDestroyedFont(void*, Object* font, int eventCode)
{
    if (eventCode == kObjectEventWillDestroy && font)
        TextMeshGenerator::FlushFont(font->GetInstanceID());
}
} // namespace

uint32_t GetTextFrameNumber()
{
    return GetTextCachingFrameNumber();
}

// ---------------------------------------------------------------------------------------------
// UTF16String

UTF16String::UTF16String(const char* utf8)
{
    // Null and "" both end here as the empty string.
    const int byteCount = utf8 ? int(std::strlen(utf8)) : 0;
    if (byteCount == 0)
        return;
    // UTF-16 needs no more units than UTF-8 needs bytes: a two-byte character becomes one unit, a
    // four-byte one becomes two.
    std::vector<uint16_t> units(size_t(byteCount) + 1);
    int unitCount = 0;
    if (!ConvertUTF8toUTF16(utf8, byteCount, units.data(), unitCount) || unitCount <= 0)
        return;  // an illegal sequence lays out as the empty text
    CopyFrom(units.data(), unitCount);
}

UTF16String::UTF16String(const uint16_t* units, int count)
{
    CopyFrom(units, count);
}

UTF16String::UTF16String(const UTF16String& other)
{
    CopyFrom(other.text, other.length);
}

UTF16String& UTF16String::operator=(const UTF16String& other)
{
    // Without this test a self-assignment would free the buffer and then copy from it.
    if (this != &other)
    {
        Free();
        CopyFrom(other.text, other.length);
    }
    return *this;
}

UTF16String::~UTF16String()
{
    Free();
}

// Points at the caller's units without copying, so they must outlive this object or its next
// change. Copying a borrowed string gives one that owns its text, which is how a record can keep
// text that a caller only lent.
void UTF16String::Borrow(const uint16_t* units, int count)
{
    Free();
    if (!units || count <= 0)
        return;
    text = const_cast<uint16_t*>(units);
    length = count;
}

bool UTF16String::Equals(const UTF16String& other) const
{
    if (length != other.length)
        return false;
    // Two empty strings are equal without memcmp being handed their null pointers.
    return length == 0 || std::memcmp(text, other.text, size_t(length) * 2) == 0;
}

std::u16string UTF16String::ToU16String() const
{
    return length ? std::u16string(reinterpret_cast<const char16_t*>(text), size_t(length)) : std::u16string();
}

void UTF16String::Free()
{
    if (owns)
        delete[] text;
    text = nullptr;
    length = 0;
    owns = false;
}

// Overwrites the pointer without freeing it, so an owned buffer must go through Free first, as the
// assignment does.
void UTF16String::CopyFrom(const uint16_t* units, int count)
{
    if (!units || count <= 0)
        return;
    text = new uint16_t[size_t(count)];
    std::memcpy(text, units, size_t(count) * 2);
    length = count;
    owns = true;
}

// ---------------------------------------------------------------------------------------------
// Layout

// The working state of one generation; discarded afterwards. Steps below depend on the vertex
// pointers set up in TextMeshGenerator::Generate before the characters are laid out.
struct TextLayoutState
{
    TextMeshGenerator& record;
    Font* font;
    const uint16_t* text;
    // Units laid out, after the cap on long texts. Slot n holds the closing line feed, so there
    // are n + 1 slots.
    int n = 0;
    std::vector<RichTextTag> tags;
    // Index of the next tag to apply. It only moves forward, so the tags must be ordered by start.
    size_t nextTag = 0;
    uint8_t* positions = nullptr;
    uint8_t* colors = nullptr;
    uint8_t* uvs = nullptr;
    int positionStride = 0, colorStride = 0, uvStride = 0;
    // One index list per material; list m becomes submesh m.
    std::vector<uint16_t> indices[kMaxTextMaterials];
    // The last glyph laid out, for kerning; -1 until there is one.
    int previousChar = -1;
    // The first two are slot numbers. They are equal while the line has had no space or tab to
    // break at, which is what LayOutGlyph tests when a word does not fit.
    int wordStart = 0, lineStart = 0, materialCount = 1;
    // lineWidth leaves out trailing spaces, whose width waits in pendingSpace until a glyph
    // follows. lineEndX is the cursor before those spaces, and wordX is where the current word
    // begins.
    float lineHeight = 0, lineWidth = 0, wordWidth = 0, lineEndX = 0, wordX = 0, pendingSpace = 0, maxLineWidth = 0;
    bool wrap = false;
    // topOffset is the extra ascent of the largest size in the text. Vertices include it, recorded
    // cursor positions do not.
    float cursorX = 0, cursorY = 0, cursorZ = 0, topOffset = 0;
    // A stack whose last entry is the current format. Generate pushes the record's own format
    // first, as Top() needs at least one entry.
    std::vector<RichTextFormat> formats;

    explicit TextLayoutState(TextMeshGenerator& r) : record(r), font(nullptr), text(r.m_Text.text) {}

    float Snap(float v) const { return record.Snap(v); }
    const RichTextFormat& Top() const { return formats.back(); }
    // The stride is in bytes, since several channels may be interleaved in one stream.
    Vector3f& Position(int vertex) { return *reinterpret_cast<Vector3f*>(positions + size_t(vertex) * size_t(positionStride)); }
    ColorRGBA32& Color(int vertex) { return *reinterpret_cast<ColorRGBA32*>(colors + size_t(vertex) * size_t(colorStride)); }
    Vector2f& UV(int vertex) { return *reinterpret_cast<Vector2f*>(uvs + size_t(vertex) * size_t(uvStride)); }

    // Puts all four vertices of a slot on one point for characters that draw nothing. The slot
    // still exists, so slot numbers and text indices stay the same.
    void WriteSlotAtCursor(int slot)
    {
        for (int v = 0; v < 4; ++v)
        {
            Position(4 * slot + v) = Vector3f(cursorX, cursorY, cursorZ);
            Color(4 * slot + v) = Top().color;
            UV(4 * slot + v) = Vector2f(0, 0);
        }
    }
    // Slot 2 has base 8 and gives the triangles 9, 10, 8 and 10, 11, 8. Generate's cap on the
    // length keeps these numbers within 16 bits.
    void AppendQuadIndices(int slot, int material)
    {
        const uint16_t base = uint16_t(4 * slot);
        const uint16_t quad[6] = {uint16_t(base + 1), uint16_t(base + 2), base, uint16_t(base + 2), uint16_t(base + 3), base};
        indices[material].insert(indices[material].end(), quad, quad + 6);
    }
    // Both ends are included, and a range with last below first moves nothing. Cursor positions
    // move with the vertices so that the caret stays at its character.
    void OffsetSlots(int first, int last, float dx, float dy)
    {
        for (int slot = first; slot <= last; ++slot)
        {
            for (int v = 0; v < 4; ++v)
            {
                Vector3f& p = Position(4 * slot + v);
                p.x += dx;
                p.y += dy;
            }
            record.m_CursorPositions[size_t(slot)].x += dx;
            record.m_CursorPositions[size_t(slot)].y += dy;
        }
    }
    // Lines are laid out from x = 0 and shifted once their width is known: alignment 1 puts the
    // middle at 0, alignment 2 the end. A centred, pixel-correct line of width 51 moves by
    // floor(-25.5 + 0.5) = -25.
    void AlignLine(float width, int first, int last)
    {
        float dx = 0;
        if (record.m_Alignment == 1)
            dx = Snap(-width * 0.5f);
        else if (record.m_Alignment == 2)
            dx = -width;
        if (dx != 0)
            OffsetSlots(first, last, dx, 0);
    }

    void ApplyFormatChanges(int& i);
    void LayOutGlyph(int i, unsigned ch);
    void LayOutSpace(int i);
    void LayOutTab(int i);
    void LayOutLineFeed(int i);
};

// Applies each tag that starts at or before i and moves i past it, so that adjacent tags are
// handled in one call. The caller must go on with the new i, which can be n.
void TextLayoutState::ApplyFormatChanges(int& i)
{
    while (nextTag < tags.size() && i >= tags[nextTag].start)
    {
        const RichTextTag& tag = tags[nextTag];
        const int first = i;
        i += tag.length;
        if (i > n)
        {
            // An unterminated tag is not applied; its characters draw nothing.
            for (int slot = first; slot < n; ++slot)
            {
                record.m_CursorPositions[size_t(slot)] = Vector2f(cursorX, cursorY - topOffset);
                WriteSlotAtCursor(slot);
            }
            i = n;
            nextTag = tags.size();
            return;
        }
        for (int slot = first; slot < i; ++slot)
        {
            record.m_CursorPositions[size_t(slot)] = Vector2f(cursorX, cursorY - topOffset);
            WriteSlotAtCursor(slot);
        }
        // Applied first, because the quad below reads its size, colour and material from Top().
        ApplyRichTextTag(formats, tag);
        if ((tag.flags & kRichTextClosing) == 0)
        {
            if ((tag.flags & kRichTextQuad) && i > first && font)
            {
                const float ascent = font->GetAscent();
                const int fontSize = font->GetFontSize();
                // Side of the square quad: the ascent, scaled for a dynamic font by the current
                // size. With font size 16, ascent 12 and a current size of 32 it is 32 / 16 * 12 =
                // 24.
                float s = ascent;
                if (font->IsDynamic() && fontSize != 0)
                    s = float(Top().size != 0 ? Top().size : fontSize) / float(fontSize) * ascent;
                // The quad uses the slot of the tag's last character; the tag's other slots stay
                // collapsed.
                const int slot = i - 1;
                const float x = cursorX, y = cursorY, z = cursorZ, a = ascent;
                Position(4 * slot + 0) = Vector3f(x, y + a - s, z);
                Position(4 * slot + 1) = Vector3f(x + s, y + a - s, z);
                Position(4 * slot + 2) = Vector3f(x + s, y + a, z);
                Position(4 * slot + 3) = Vector3f(x, y + a, z);
                // The first two corners have the smaller layout y and so lie on top. They take the
                // larger v, as layout y grows downward.
                UV(4 * slot + 0) = Vector2f(tag.quadX, tag.quadY + tag.quadHeight);
                UV(4 * slot + 1) = Vector2f(tag.quadX + tag.quadWidth, tag.quadY + tag.quadHeight);
                UV(4 * slot + 2) = Vector2f(tag.quadX + tag.quadWidth, tag.quadY);
                UV(4 * slot + 3) = Vector2f(tag.quadX, tag.quadY);
                for (int v = 0; v < 4; ++v)
                    Color(4 * slot + v) = Top().color;
                AppendQuadIndices(slot, Top().material);
                cursorX += Snap(s);
            }
        }
        ++nextTag;
    }
}

// Fills slot i, then checks whether the glyph crosses the wrap width. If so, the whole current
// word, this glyph included, moves down to a new line.
void TextLayoutState::LayOutGlyph(int i, unsigned ch)
{
    const int size = Top().size;
    const unsigned style = unsigned(Top().style);
    Rectf vert, uv;
    bool flipped = false;
    float advance = 0;
    if (font)
    {
        font->GetCharacterRenderInfo(ch, size, style, vert, uv, flipped);
        advance = font->GetCharacterWidth(ch, size, style);
    }
    if (record.m_PixelCorrect)
    {
        advance = Snap(advance);
        vert.y = Snap(vert.y);
        vert.x = Snap(vert.x);
        vert.width = Snap(vert.width);
        vert.height = Snap(vert.height);
    }
    if (font && previousChar != -1 && !font->GetKerningValues().empty())
    {
        // Pairs are keyed by whole codes, so non-Latin text finds its own pairs only.
        const Font::KerningValues& kerning = font->GetKerningValues();
        Font::KerningValues::const_iterator pair = kerning.find(std::make_pair(uint16_t(previousChar), uint16_t(ch)));
        if (pair != kerning.end())
        {
            // Kerning values belong to the font's own size: a pair of -2 in a font of size 16
            // becomes -4 when the record asks for size 32.
            float k = pair->second;
            if (record.m_FontSize != 0 && font->GetFontSize() != 0)
                k = Snap(k * float(record.m_FontSize) / float(font->GetFontSize()));
            cursorX += k;
        }
    }
    const float x = cursorX, y = cursorY, z = cursorZ;
    // The glyph rectangle's y runs upward, against the layout's, and is therefore subtracted.
    Position(4 * i + 0) = Vector3f(vert.x + x, y - vert.y, z);
    Position(4 * i + 1) = Vector3f(vert.x + vert.width + x, y - vert.y, z);
    Position(4 * i + 2) = Vector3f(vert.x + vert.width + x, y - (vert.y + vert.height), z);
    Position(4 * i + 3) = Vector3f(vert.x + x, y - (vert.y + vert.height), z);
    UV(4 * i + 1) = Vector2f(uv.x + uv.width, uv.y + uv.height);
    UV(4 * i + 3) = Vector2f(uv.x, uv.y);
    // Corners 1 and 3 are the same either way. Swapping 0 and 2 mirrors the image across their
    // diagonal, for glyphs that lie turned in the texture.
    Vector2f topLeft(uv.x, uv.y + uv.height), bottomRight(uv.x + uv.width, uv.y);
    if (flipped)
        std::swap(topLeft, bottomRight);
    UV(4 * i + 0) = topLeft;
    UV(4 * i + 2) = bottomRight;
    for (int v = 0; v < 4; ++v)
        Color(4 * i + v) = Top().color;
    AppendQuadIndices(i, Top().material);

    // With wrap width 100, a word that began at wordX 60 and a glyph of advance 10 at cursor 95,
    // 105 is too far: the word's slots move by -60 and one line down, and the cursor goes to 35
    // and then 45.
    if (wrap && cursorX + advance > record.m_WrapWidth)
    {
        // The word fills the line from its start, so there is no earlier place to break and the
        // line is cut before this glyph.
        if (wordStart == lineStart)
        {
            wordStart = i;
            wordWidth = 0;
            lineEndX = wordX = cursorX;
        }
        // Aligned by lineEndX, so the spaces before the break do not shift the line. It has to run
        // while lineStart still names the old line.
        AlignLine(lineEndX, lineStart, wordStart - 1);
        OffsetSlots(wordStart, i, -wordX, lineHeight);
        maxLineWidth = std::max(maxLineWidth, lineWidth);
        cursorX -= wordX;
        // The word's width up to this glyph, whose own advance is added below for both cases.
        lineWidth = wordWidth;
        cursorY += lineHeight;
        lineStart = wordStart;
        wordX = 0;
        pendingSpace = 0;
    }
    wordWidth += advance;
    cursorX += advance;
    // Waiting spaces count only now that a glyph follows them. With glyphs 10 wide and spaces 5
    // wide, "ab" and two spaces leave the line width at 20 while the cursor is at 30.
    lineWidth += advance + pendingSpace;
    pendingSpace = 0;
    previousChar = int(ch);
}

// A space does not break the line itself, even beyond the wrap width; it marks the next slot as a
// possible start for the next line.
void TextLayoutState::LayOutSpace(int i)
{
    WriteSlotAtCursor(i);
    const float w = font ? font->GetCharacterWidth(32, Top().size, unsigned(Top().style)) : 0.0f;
    // Only the first space of a run records the line's end, as later ones would include the spaces
    // before them.
    if (pendingSpace == 0)
        lineEndX = cursorX;
    pendingSpace += w;
    wordStart = i + 1;
    wordWidth = 0;
    wordX = cursorX + w;
    cursorX += w;
}

void TextLayoutState::LayOutTab(int i)
{
    if (pendingSpace == 0)
        lineEndX = cursorX;
    // Spaces before the tab need no separate count, since the line width is set to the tab stop
    // itself.
    pendingSpace = 0;
    const float tabSize = record.m_TabSize;
    // Without a positive tab size there are no tab stops: the tab stays where it is.
    float stop = cursorX;
    if (tabSize > 0)
    {
        // Finds the next stop strictly to the right: with tab size 40, cursor 50 goes to 80 and
        // cursor 80 goes to 120. Truncation rounds toward zero, so a negative quotient is first
        // lowered by almost one: cursor -10 gives -0.25, then about -1.25, and ends at stop 0.
        float q = cursorX / tabSize;
        if (q < 0)
            q -= 0.99999994f;
        stop = (std::trunc(q) + 1.0f) * tabSize;
    }
    if (tabSize > 0 && wrap && stop > record.m_WrapWidth)
    {
        // The stop lies beyond the wrap width: the line ends before the tab, and the next one
        // begins at its first tab stop.
        AlignLine(lineWidth, lineStart, i - 1);
        cursorY += lineHeight;
        maxLineWidth = std::max(maxLineWidth, lineWidth);
        lineWidth = cursorX = tabSize;
        wordStart = lineStart = i + 1;
        WriteSlotAtCursor(i);
        return;
    }
    cursorX = lineWidth = stop;
    WriteSlotAtCursor(i);
    wordStart = i + 1;
    wordWidth = 0;
    wordX = cursorX;
}

// Also closes the last line through slot n, so that every line is aligned and counted in the
// height. "ab", a line feed and "cd" run this twice and end two line heights down.
void TextLayoutState::LayOutLineFeed(int i)
{
    WriteSlotAtCursor(i);
    AlignLine(lineWidth, lineStart, i);
    cursorX = 0;
    cursorY += lineHeight;
    maxLineWidth = std::max(maxLineWidth, lineWidth);
    lineWidth = 0;
    pendingSpace = 0;
    wordStart = lineStart = i + 1;
}

// ---------------------------------------------------------------------------------------------
// TextMeshGenerator

TextMeshGenerator::TextMeshGenerator(const UTF16String& text, int font, int anchor, int alignment, float wrapWidth,
                                     float tabSize, float lineSpacing, bool richText, bool pixelCorrect, int fontSize,
                                     int fontStyle)
    : m_WrapWidth(wrapWidth), m_Anchor(anchor), m_Alignment(alignment), m_LineSpacing(lineSpacing), m_TabSize(tabSize),
      m_RichText(richText), m_Font(font), m_FontSize(fontSize), m_FontStyle(fontStyle), m_PixelCorrect(pixelCorrect),
      m_Text(text)
{
}

TextMeshGenerator::~TextMeshGenerator()
{
    // Engine shutdown destroys every object before the class clean-up flushes the cache: destroy
    // the mesh only while it still exists.
    if (!g_CacheGone && m_Mesh && FindObjectInIDMap(m_MeshID) == m_Mesh)
        DestroySingleObject(m_Mesh);
}

// Halves round up, for negative values too: 2.5 becomes 3 and -2.5 becomes -2. Without pixel
// correction the value passes unchanged.
float TextMeshGenerator::Snap(float value) const
{
    return m_PixelCorrect ? std::floor(value + 0.5f) : value;
}

// Expects settings already normalized by Get, because the record stores them in that form. The
// text comes last, so its comparison is reached only when the cheap ones have passed.
bool TextMeshGenerator::Matches(const UTF16String& text, int font, int anchor, int alignment, float wrapWidth,
                                float tabSize, float lineSpacing, bool richText, bool pixelCorrect, int fontSize,
                                int fontStyle) const
{
    return m_Font == font && (anchor == 9 || (m_Anchor == anchor && m_Alignment == alignment)) &&
           m_WrapWidth == wrapWidth && m_TabSize == tabSize && m_LineSpacing == lineSpacing &&
           m_FontSize == fontSize && m_FontStyle == fontStyle && m_RichText == richText &&
           m_PixelCorrect == pixelCorrect && m_Text.Equals(text);
}

Font* TextMeshGenerator::GetDefaultFont()
{
    // The ID is kept, not the pointer, and resolved on each call. A failed fetch leaves 0, so the
    // next call tries again.
    if (g_DefaultFontID == 0)
        if (Object* font = GetBuiltinResourceManager().GetResource(Font::GetClassIDStatic(), "Arial.ttf"))
            g_DefaultFontID = font->GetInstanceID();
    return PPtr<Font>(g_DefaultFontID).Get();
}

void TextMeshGenerator::ResetDefaultFont()
{
    g_DefaultFontID = 0;
}

TextMeshGenerator& TextMeshGenerator::Get(const UTF16String& text, Font* font, int anchor, int alignment,
                                          float wrapWidth, float tabSize, float lineSpacing, bool richText,
                                          bool pixelCorrect, int fontSize, int fontStyle)
{
    if (!font)
        font = GetDefaultFont();
    bool ignoredOverride = false;
    if (font && !font->IsDynamic())
    {
        // Cleared before hashing, so that requests which differ only in overrides the font cannot
        // use share one record.
        ignoredOverride = fontSize != 0 || fontStyle != 0;
        fontSize = 0;
        fontStyle = 0;
    }
    // Alignment 3 follows the anchor: anchor 5 lies in column 2 and gives alignment 2. It is
    // resolved before the lookup because records hold the result.
    if (alignment == 3)
        alignment = AnchorColumn(anchor);
    const int fontID = font ? font->GetInstanceID() : 0;
    const uint64_t keyHash =
        TextKeyHash(text, fontID, wrapWidth, tabSize, lineSpacing, richText, pixelCorrect, fontSize, fontStyle);
    if (TextMeshGenerator* record = g_CacheIndex.Find(keyHash, [&](const TextMeshGenerator& candidate) {
            return candidate.Matches(text, fontID, anchor, alignment, wrapWidth, tabSize, lineSpacing, richText,
                                     pixelCorrect, fontSize, fontStyle);
        }))
    {
        record->m_LastUsedFrame = int32_t(GetTextFrameNumber());
        return *record;
    }
    // Reached only when a record is created, so a cached text does not repeat the warning on each
    // request.
    if (ignoredOverride)
        WarningStringObject("Font size and style overrides are only supported for dynamic fonts.", fontID);
    // A record must have a real anchor, so "any" becomes 0 here.
    TextMeshGenerator* record = new TextMeshGenerator(text, fontID, anchor == 9 ? 0 : anchor, alignment, wrapWidth,
                                                      tabSize, lineSpacing, richText, pixelCorrect, fontSize, fontStyle);
    // Kept because removal from the index needs the same hash again.
    record->m_KeyHash = keyHash;
    // Generating can flush the cache (a dynamic font rebuilding its texture): index it afterwards.
    record->Generate();
    // Registered once per font, however many records use it.
    if (font && !font->HasEvent(&FlushRecordsOfDestroyedFont, nullptr))
        font->AddEvent(&FlushRecordsOfDestroyedFont, nullptr);
    g_Cache.push_back(record);
    g_CacheIndex.Add(keyHash, record);
    return *record;
}

// The order matters: tags are parsed and their materials brought into range, the font is asked for
// its characters, the mesh is sized, and only then are vertex pointers taken and characters laid
// out.
void TextMeshGenerator::Generate()
{
    TextLayoutState state(*this);
    state.font = PPtr<Font>(m_Font).Get();
    if (!state.font)
        state.font = GetDefaultFont();
    Font* font = state.font;
    state.wrap = m_WrapWidth != 0;
    state.formats.push_back(RichTextFormat{m_FontStyle, ColorRGBA32(255, 255, 255, 255), m_FontSize, 0, 0, 0, 1, 1});

    // Prepare.
    if (m_RichText)
        ParseRichTextTags(m_Text, state.tags);
    const int fontOwnSize = font ? font->GetFontSize() : 0;
    // One line height serves the whole text, so it must suit the largest size that occurs. A size
    // of 0 stands for the font's own.
    int largestSize = m_FontSize != 0 ? m_FontSize : fontOwnSize;
    for (RichTextTag& tag : state.tags)
    {
        if (tag.flags & kRichTextClosing)
            continue;
        if (tag.flags & kRichTextSize)
            largestSize = std::max(largestSize, tag.size != 0 ? tag.size : fontOwnSize);
        if (tag.flags & (kRichTextMaterial | kRichTextQuad))
        {
            if (tag.material < 0 || tag.material >= kMaxTextMaterials)
            {
                WarningString(Format("Only %d materials are allowed per TextMesh.", int(kMaxTextMaterials)));
                tag.material = 0;
            }
            // Material numbers are submesh numbers: a tag with material 2 needs submeshes 0, 1 and
            // 2, so the count is 3.
            state.materialCount = std::max(state.materialCount, tag.material + 1);
        }
    }
    // The closing copies carry the opening tags' values: keep their materials in range too.
    for (RichTextTag& tag : state.tags)
        if (tag.material < 0 || tag.material >= kMaxTextMaterials)
            tag.material = 0;
    if (font)
    {
        // The font receives a copy, so the tags checked above stay as they are for the layout.
        std::vector<RichTextTag> tagsCopy = state.tags;
        font->RequestCharactersInTexture(m_Text.text, m_Text.length, m_FontSize, unsigned(m_FontStyle), &tagsCopy);
        // Moves the first line down by the ascent that the largest size adds: ascent 12, own size
        // 16 and largest size 32 give 12 * (2 - 1) = 12.
        if (font->IsDynamic() && fontOwnSize != 0)
            state.topOffset = Snap(font->GetAscent() * (float(largestSize) / float(fontOwnSize) - 1.0f));
        state.lineHeight = Snap(font->GetLineSpacing(largestSize) * m_LineSpacing);
    }
    state.cursorY = state.topOffset;

    // The mesh.
    int n = m_Text.length;
    // Indices have 16 bits, and each slot takes four vertices. 16382 characters need 65532 and
    // pass; 16383 would need 65536 and are cut.
    if (4 * n + 4 >= 65536)
        n = kMaxTextCharacters;
    state.n = n;
    if (!m_Mesh)
    {
        m_Mesh = NewTextMesh();
        m_MeshID = m_Mesh->GetInstanceID();
    }
    else
        m_Mesh->Clear(true);
    m_Mesh->ResizeVertices(uint32_t(4 * n + 4), kChannelMaskVertex | kChannelMaskColor | kChannelMaskTexCoord0,
                           kVertexStreamsDefault, kVertexChannelsDefault);
    // The pointers below lead into the mesh's vertex memory, so they are taken after the resize
    // and hold only until the next one.
    const VertexData& vertices = m_Mesh->GetVertexData();
    auto channelBase = [&](int channel, int& stride) {
        const ChannelInfo& info = vertices.GetChannel(channel);
        const StreamInfo& stream = vertices.GetStream(info.stream);
        stride = int(stream.stride);
        return vertices.GetDataPtr() + stream.offset + info.offset;
    };
    state.positions = channelBase(kChannelVertex, state.positionStride);
    state.colors = channelBase(kChannelColor, state.colorStride);
    state.uvs = channelBase(kChannelTexCoord0, state.uvStride);
    m_CursorPositions.assign(size_t(n) + 1, Vector2f(0, 0));
    state.indices[0].reserve(size_t(6) * size_t(n));

    // Characters; slot n is the line feed that ends the text.
    for (int i = 0; i <= n; ++i)
    {
        // May advance i past tags, up to n at most, so the closing line feed is still laid out.
        state.ApplyFormatChanges(i);
        const unsigned ch = i < n ? m_Text.text[i] : 10u;
        // Recorded before the character is laid out, so it is the caret position in front of it. A
        // later wrap or alignment shifts it through OffsetSlots.
        m_CursorPositions[size_t(i)] = Vector2f(state.cursorX, state.cursorY - state.topOffset);
        if (i == n)
            state.LayOutLineFeed(i);
        else if (ch == 9)
            state.LayOutTab(i);
        else if (ch == 32)
            state.LayOutSpace(i);
        else if (ch == 10)
            state.LayOutLineFeed(i);
        else
            state.LayOutGlyph(i, ch);
    }

    // The rectangle.
    m_Rect.y = state.topOffset;
    // The cursor started at topOffset and moved down one line height per line, so the difference
    // is the height of all lines.
    m_Rect.height = state.cursorY - state.topOffset;
    m_Rect.x = 0;
    m_Rect.width = 0;
    if (m_Alignment == 0)
        m_Rect.width = Snap(state.maxLineWidth);
    else if (m_Alignment == 1)
    {
        m_Rect.x = -Snap(state.maxLineWidth * 0.5f);
        m_Rect.width = Snap(state.maxLineWidth);
    }
    else if (m_Alignment == 2)
    {
        m_Rect.width = Snap(state.maxLineWidth);
        m_Rect.x = -m_Rect.width;
    }

    // Finish the mesh.
    m_Mesh->SetSubMeshCount(size_t(state.materialCount));
    for (int m = 0; m < state.materialCount; ++m)
        if (!state.indices[m].empty())
            m_Mesh->SetIndices(state.indices[m].data(), state.indices[m].size(), size_t(m), kMeshTopologyTriangles);
    // The box comes from the layout rectangle, not from the glyph outlines.
    AABB bounds;
    bounds.Encapsulate(Vector3f(m_Rect.x, m_Rect.y, 0));
    bounds.Encapsulate(Vector3f(m_Rect.x + m_Rect.width, m_Rect.y + m_Rect.height, 0));
    m_Mesh->SetBounds(bounds);
    // The vertices were written straight through pointers, so the mesh has to be told that its
    // channels changed.
    m_Mesh->SetChannelsDirty(m_Mesh->GetAvailableChannels(), false);
}

void TextMeshGenerator::GarbageCollect()
{
    // Widened to 64 bits so that the subtraction below cannot overflow.
    const int64_t frame = int64_t(GetTextFrameNumber());
    // Newest first, as records have always been deleted; the survivors keep their order.
    bool any = false;
    for (size_t i = g_Cache.size(); i-- > 0;)
        if (frame - int64_t(g_Cache[i]->m_LastUsedFrame) >= kCollectAfterFrames)
        {
            // Taken out of the index before the delete, because the hash is read from the record.
            g_CacheIndex.Remove(g_Cache[i]->m_KeyHash, g_Cache[i]);
            delete g_Cache[i];
            g_Cache[i] = nullptr;
            any = true;
        }
    if (any)
        g_Cache.erase(std::remove(g_Cache.begin(), g_Cache.end(), nullptr), g_Cache.end());
}

// Both containers are emptied before the first delete, so code that runs during a deletion sees an
// empty cache. All references from Get are dead afterwards.
void TextMeshGenerator::Flush()
{
    std::vector<TextMeshGenerator*> records;
    records.swap(g_Cache);
    g_CacheIndex.Clear();
    for (TextMeshGenerator* record : records)
        delete record;
}

void TextMeshGenerator::FlushFont(int fontInstanceID)
{
    if (fontInstanceID == 0)
        return;
    // Taken out first: deleting a record destroys its mesh, and nothing may find a half-gone record.
    std::vector<TextMeshGenerator*> records;
    // The loop variable refers to the list's own entry, so setting it to null marks the entry for
    // the erase below.
    for (TextMeshGenerator*& record : g_Cache)
        if (record->m_Font == fontInstanceID)
        {
            g_CacheIndex.Remove(record->m_KeyHash, record);
            records.push_back(record);
            record = nullptr;
        }
    if (records.empty())
        return;
    g_Cache.erase(std::remove(g_Cache.begin(), g_Cache.end(), nullptr), g_Cache.end());
    for (TextMeshGenerator* record : records)
        delete record;
}

size_t TextMeshGenerator::GetCacheSize()
{
    return g_Cache.size();
}

// Drawing counts as use and puts off collection. Only submesh 0 is drawn here.
void TextMeshGenerator::Render(const ChannelAssigns& channels)
{
    m_LastUsedFrame = int32_t(GetTextFrameNumber());
    if (m_Mesh)
        DrawMeshSubmesh(channels, *m_Mesh, 0);
}

// Gives the point that the layout's origin takes inside r. With r at (10, 20), 100 wide and 50
// high, a text height of 30 and anchor 4, x is 10 + 50 = 60 and y is (20 + 50 + 20 - 30) / 2 = 30.
// The text's width plays no part, since its lines are already aligned about x = 0.
Vector2f TextMeshGenerator::GetRawTextOffset(const Rectf& r) const
{
    const float h = m_Rect.height;
    float x = 0, y = 0;
    if (m_Anchor < 0 || m_Anchor > 8)
        return Vector2f(0, 0);
    switch (AnchorColumn(m_Anchor))
    {
    case 0: x = r.x; break;
    // Both forms give the middle of r and can differ only in floating-point rounding.
    case 1: x = (m_Anchor == 7) ? (r.x + (r.x + r.width)) * 0.5f : r.x + r.width * 0.5f; break;
    default: x = r.x + r.width; break;
    }
    switch (m_Anchor / 3)
    {
    case 0: y = r.y; break;
    case 1: y = (r.y + r.height + r.y - h) * 0.5f; break;
    default: y = r.y + r.height - h; break;
    }
    return Vector2f(Snap(x), Snap(y));
}

Vector2f TextMeshGenerator::GetCursorPosition(const Rectf& rect, int index) const
{
    index = std::max(0, std::min(index, m_Text.length));
    // Repeats the cap used by Generate, since a cut text has no positions beyond it. The product
    // is taken in 64 bits so that a long text cannot overflow it.
    if (4 * int64_t(index) + 4 >= 65536)
        index = kMaxTextCharacters;
    index = std::min(index, int(m_CursorPositions.size()) - 1);
    const Vector2f offset = GetRawTextOffset(rect);
    const Vector2f position = index >= 0 ? m_CursorPositions[size_t(index)] : Vector2f(0, 0);
    return Vector2f(position.x + offset.x, position.y + offset.y);
}

// A binary search over the cursor positions, with the point first moved into layout coordinates.
// It relies on their order: y does not fall from one slot to the next, and x is expected to grow
// within a line.
int TextMeshGenerator::GetCursorIndexAtPosition(const Rectf& rect, const Vector2f& point) const
{
    const Vector2f o = GetRawTextOffset(rect);
    const Vector2f p(point.x - o.x, point.y - o.y);
    Font* font = PPtr<Font>(m_Font).Get();
    const float h = font ? Snap(font->GetLineSpacing(m_FontSize)) : 0.0f;
    const std::vector<Vector2f>& positions = m_CursorPositions;
    int lo = 0, hi = int(positions.size()) - 1;
    const int last = hi;
    while (lo <= hi)
    {
        const int mid = (lo + hi) >> 1;  // lo and hi are never negative here
        const Vector2f& at = positions[size_t(mid)];
        const Vector2f& next = positions[size_t(mid == last ? mid : mid + 1)];
        const Vector2f& previous = positions[size_t(mid == 0 ? mid : mid - 1)];
        // A slot's row covers y from at.y up to, but not including, at.y + h. With h = 20, a row
        // at 0 lies wholly above a point at 25, so the search goes on to later slots.
        if (at.y <= p.y - h)
        {
            lo = mid + 1;
            continue;
        }
        if (at.y > p.y)
        {
            hi = mid - 1;
            continue;
        }
        const float rightEdge = (at.x + (next.y != at.y ? 10000.0f : next.x)) * 0.5f;
        if (rightEdge < p.x)
        {
            lo = mid + 1;
            continue;
        }
        const float leftEdge = ((previous.y != at.y ? -10000.0f : previous.x) + at.x) * 0.5f;
        if (leftEdge > p.x)
        {
            hi = mid - 1;
            continue;
        }
        return mid;
    }
    // No slot covers the point, so the last one before it is taken: the final slot for a point
    // below the text, and 0 instead of -1 for a point above it.
    return std::max(hi, 0);
}
