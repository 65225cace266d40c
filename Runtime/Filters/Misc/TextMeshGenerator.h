// The one text layout of the engine: a text with its layout settings becomes a cached record that
// owns a mesh of four vertices per character (one submesh per markup material), the rectangle the
// text covers and the cursor position before every character. Records live in one cache, are
// collected after 6 frames without use and all flushed when a dynamic font rebuilds its texture.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/Utilities/Rect.h"
#include "Runtime/Utilities/Vector2.h"

class Font;
class Mesh;
class ChannelAssigns;

// A UTF-16 text buffer; every code unit counts as one character.
struct UTF16String
{
    uint16_t* text = nullptr;  // null when empty; no terminating zero
    int32_t length = 0;
    bool owns = false;         // freed with the string only when owned

    UTF16String() {}
    // From UTF-8; an illegal sequence gives the empty text.
    explicit UTF16String(const char* utf8);
    UTF16String(const uint16_t* units, int count);  // an owned copy
    UTF16String(const UTF16String& other);
    UTF16String& operator=(const UTF16String& other);
    ~UTF16String();

    // Points at units the caller keeps alive (a managed string's characters); not owned.
    void Borrow(const uint16_t* units, int count);
    bool Equals(const UTF16String& other) const;
    std::u16string ToU16String() const;

private:
    void Free();
    void CopyFrom(const uint16_t* units, int count);
};

enum { kMaxTextMaterials = 8 };
// Characters beyond this are not laid out: 4 vertices each must stay below 65536.
enum { kMaxTextCharacters = 16382 };

class TextMeshGenerator
{
public:
    // The cached record for the text and settings, generated on a miss. No font: the built-in
    // "Arial.ttf". Anchor 9 matches any anchor and alignment; alignment 3 follows the anchor's column.
    static TextMeshGenerator& Get(const UTF16String& text, Font* font, int anchor, int alignment, float wrapWidth,
                                  float tabSize, float lineSpacing, bool richText, bool pixelCorrect, int fontSize = 0,
                                  int fontStyle = 0);
    // Deletes records unused for 6 frames or more (once per frame, from the player loop).
    static void GarbageCollect();
    // Deletes every record.
    static void Flush();
    // Deletes the records laid out with the font (the font is being destroyed).
    static void FlushFont(int fontInstanceID);
    static size_t GetCacheSize();
    // The built-in default font, fetched once; null when the built-in resources lack it.
    static Font* GetDefaultFont();
    static void ResetDefaultFont();

    // Draws submesh 0 and stamps the record as used.
    void Render(const ChannelAssigns& channels);
    // Where to put the layout origin so that the block sits at the record's anchor inside rect.
    Vector2f GetRawTextOffset(const Rectf& rect) const;
    Vector2f GetCursorPosition(const Rectf& rect, int index) const;
    int GetCursorIndexAtPosition(const Rectf& rect, const Vector2f& point) const;

    Mesh* GetMesh() const { return m_Mesh; }
    const Rectf& GetRect() const { return m_Rect; }
    const std::vector<Vector2f>& GetCursorPositions() const { return m_CursorPositions; }
    int GetLastUsedFrame() const { return m_LastUsedFrame; }
    int GetFontInstanceID() const { return m_Font; }
    int GetFontSize() const { return m_FontSize; }
    int GetAnchor() const { return m_Anchor; }
    int GetAlignment() const { return m_Alignment; }

    ~TextMeshGenerator();

private:
    TextMeshGenerator(const UTF16String& text, int font, int anchor, int alignment, float wrapWidth, float tabSize,
                      float lineSpacing, bool richText, bool pixelCorrect, int fontSize, int fontStyle);
    TextMeshGenerator(const TextMeshGenerator&) = delete;
    TextMeshGenerator& operator=(const TextMeshGenerator&) = delete;
    bool Matches(const UTF16String& text, int font, int anchor, int alignment, float wrapWidth, float tabSize,
                 float lineSpacing, bool richText, bool pixelCorrect, int fontSize, int fontStyle) const;
    void Generate();
    float Snap(float value) const;
    friend struct TextLayoutState;

    float m_WrapWidth;
    int32_t m_Anchor;
    int32_t m_Alignment;
    float m_LineSpacing;
    float m_TabSize;
    bool m_RichText;
    int32_t m_Font;  // instance ID
    int32_t m_FontSize;
    int32_t m_FontStyle;
    bool m_PixelCorrect;
    Rectf m_Rect;
    UTF16String m_Text;
    Mesh* m_Mesh = nullptr;  // owned
    int32_t m_MeshID = 0;
    std::vector<Vector2f> m_CursorPositions;
    int32_t m_LastUsedFrame = 0;
    uint64_t m_KeyHash = 0;  // of the settings the cache looks the record up by
};

// The frame number text caches stamp with (the player loop's); replaceable for tests.
typedef uint32_t (*TextFrameNumberFunction)();
uint32_t GetTextFrameNumber();
