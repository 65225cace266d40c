// GUIText: the screen-space text element. It draws one string with a font at its transform's
// position in the camera's normalised viewport, either at the font's pixel size on whole pixels
// (pixel-correct mode) or scaled with the transform. Without a font or material of its own it takes
// the built-in "Arial.ttf" and that font's material.
#pragma once

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/IMGUI/GUIElement.h"
#include "Runtime/Utilities/Vector2.h"

#include <string>

class Font;
class Material;
class TextMeshGenerator;

class GUIText : public GUIElement
{
    DECLARE_OBJECT_CLASS(GUIText, GUIElement, 132, 0)
    DECLARE_OBJECT_SERIALIZE()
public:
    GUIText(MemoryLabel label, ObjectCreationMode mode);

    // Forgets the default font, so that the next element that needs it loads it again.
    static void CleanupClass();

    void Reset() override;

    void DrawElement(const Rectf& cameraPixelRect) override;
    // Where the text is drawn in `cameraPixelRect`, alignment included; empty without text, font or
    // material, so that nothing invisible catches taps.
    Rectf GetPixelRect(const Rectf& cameraPixelRect) override;

    // A pixel-correct text whose material has one pass can share a draw with its neighbours in
    // the drawing order: its glyphs are placed on the CPU at whole pixels, where the view matrix
    // of a lone draw would put them.
    struct SharedDraw
    {
        TextMeshGenerator* layout = nullptr;
        Material* material = nullptr;
        float x = 0, y = 0; // where the layout's origin lands; the layout's y grows downwards
    };
    enum SharedDrawKind
    {
        kDrawsNothing = 0, // no text, font, material, mesh or glyphs: what DrawElement draws
        kDrawsAlone = 1,   // scaled, or a material of several passes: DrawElement draws it
        kDrawsShared = 2   // `out` holds what DrawShared needs
    };
    SharedDrawKind PrepareSharedDraw(const Rectf& cameraPixelRect, SharedDraw& out);
    // Texts can share a draw when they have the same material.
    static bool DrawsLike(const SharedDraw& a, const SharedDraw& b) { return a.material == b.material; }
    // The vertices a shared draw may hold in all (its indices are 16-bit).
    static uint32_t GetSharedVertexCount(const SharedDraw& text);
    enum { kMaxSharedVertices = 65536 };
    // Draws prepared texts of one material in one draw, in their order: triangles of a draw are
    // blended in order, so the pixels are those of drawing each alone.
    static void DrawShared(const SharedDraw* texts, size_t count, const Rectf& cameraPixelRect);

    struct FontAndMaterial
    {
        Font* font = nullptr;         // may be null
        Material* material = nullptr; // may be null
    };
    FontAndMaterial ResolveFontAndMaterial();
    Material* GetMaterial() { return ResolveFontAndMaterial().material; }
    void SetMaterial(Material* material) { m_Material = PPtr<Material>(material); }
    // The material a script gets: the element's own copy of its material (or of the default font's
    // material), made on first access and kept as the element's material.
    Material* GetScriptMaterial();
    // The built-in font's material, which stands for the built-in "Font.mat".
    static Material* GetBuiltinFontMaterial();

    const std::string& GetText() const { return m_Text; }
    void SetText(const std::string& text) { m_Text = text; }
    void SetFont(Font* font);
    PPtr<Font> GetFontReference() const { return m_Font; }
    PPtr<Material> GetMaterialReference() const { return m_Material; }
    int GetAnchor() const { return m_Anchor; }
    void SetAnchor(int anchor) { m_Anchor = int16_t(anchor); }
    int GetAlignment() const { return m_Alignment; }
    void SetAlignment(int alignment) { m_Alignment = int16_t(alignment); }
    float GetLineSpacing() const { return m_LineSpacing; }
    void SetLineSpacing(float spacing) { m_LineSpacing = spacing; }
    float GetTabSize() const { return m_TabSize; }
    void SetTabSize(float size) { m_TabSize = size; }
    bool GetPixelCorrect() const { return m_PixelCorrect; }
    void SetPixelCorrect(bool pixelCorrect) { m_PixelCorrect = pixelCorrect; }
    // Text from outside the game (level names from the online service) should be shown with this
    // off, so that it cannot carry markup.
    bool GetRichText() const { return m_RichText; }
    void SetRichText(bool richText) { m_RichText = richText; }
    const Vector2f& GetPixelOffset() const { return m_PixelOffset; }
    void SetPixelOffset(const Vector2f& offset) { m_PixelOffset = offset; }
    int GetFontSize() const { return m_FontSize; }
    void SetFontSize(int size) { m_FontSize = size; }
    int GetFontStyle() const { return m_FontStyle; }
    void SetFontStyle(int style) { m_FontStyle = style; }

private:
    // The cached layout of the text with `font`, and the anchor offset of the block (ox, oy) with
    // the alignment shift of drawing already added.
    TextMeshGenerator& Layout(Font* font, Vector2f& offset);

    std::string m_Text;
    int16_t m_Alignment;   // 0 left, 1 centre, 2 right
    int16_t m_Anchor;      // 0-8: upper, middle, lower rows by left, centre, right
    float m_LineSpacing;
    float m_TabSize;
    bool m_PixelCorrect;
    bool m_RichText;
    Vector2f m_PixelOffset; // pixels, added in pixel-correct mode
    int32_t m_FontSize;     // 0: the font's own
    int32_t m_FontStyle;    // 0: the font's own
    PPtr<Font> m_Font;
    PPtr<Material> m_Material; // none: the font's material
};

template<class TransferFunction>
void GUIText::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(3);
    transfer.Transfer(m_Text, "m_Text", kDebugPropertyMask);
    transfer.Align();
    transfer.Transfer(m_Anchor, "m_Anchor", kDebugPropertyMask);
    transfer.Transfer(m_Alignment, "m_Alignment", kDebugPropertyMask);
    transfer.Transfer(m_PixelOffset, "m_PixelOffset", kTransferUsingFlowMappingStyle);
    transfer.Transfer(m_LineSpacing, "m_LineSpacing");
    transfer.Transfer(m_TabSize, "m_TabSize");
    transfer.Transfer(m_Font, "m_Font");
    transfer.Transfer(m_Material, "m_Material");
    transfer.Transfer(m_FontSize, "m_FontSize");
    transfer.Transfer(m_FontStyle, "m_FontStyle");
    transfer.Transfer(m_PixelCorrect, "m_PixelCorrect");
    transfer.Transfer(m_RichText, "m_RichText");
}
