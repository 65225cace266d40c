// TextMesh: a text shown as geometry in the scene. It lays its text out through the shared text
// layout, copies the mesh under a matrix that scales layout pixels to world units, flips y and
// moves the block to its anchor, and hands the copy to the MeshRenderer of its GameObject.
#pragma once

#include <string>

#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/PPtr.h"

class Font;
class Mesh;

class TextMesh : public Component
{
    DECLARE_OBJECT_CLASS(TextMesh, Component, 102, 0)
    DECLARE_OBJECT_SERIALIZE()
public:
    TextMesh(MemoryLabel label, ObjectCreationMode mode);
    ~TextMesh() override;

    static void PostInitializeClass();

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void Reset() override;

    void ApplyToMesh();
    // Rebuild only when the text or font actually changes.
    void SetText(const std::string& text);
    const std::string& GetText() const { return m_Text; }
    void SetFont(PPtr<Font> font);
    PPtr<Font> GetFontReference() const { return m_Font; }
    // The font, or the built-in "Arial.ttf" when there is none; may be null without built-ins.
    Font* GetFont() const;
    // The component's own mesh, created on first need; owned.
    Mesh* GetMesh();
    void SetupMeshRenderer();

    float GetOffsetZ() const { return m_OffsetZ; }
    void SetOffsetZ(float z) { m_OffsetZ = z; }
    int GetAlignment() const { return m_Alignment; }
    void SetAlignment(int alignment) { m_Alignment = int16_t(alignment); }
    int GetAnchor() const { return m_Anchor; }
    void SetAnchor(int anchor) { m_Anchor = int16_t(anchor); }
    float GetCharacterSize() const { return m_CharacterSize; }
    void SetCharacterSize(float size) { m_CharacterSize = size; }
    float GetLineSpacing() const { return m_LineSpacing; }
    void SetLineSpacing(float spacing) { m_LineSpacing = spacing; }
    float GetTabSize() const { return m_TabSize; }
    void SetTabSize(float size) { m_TabSize = size; }
    int GetFontSize() const { return m_FontSize; }
    void SetFontSize(int size) { m_FontSize = size; }
    int GetFontStyle() const { return m_FontStyle; }
    void SetFontStyle(int style) { m_FontStyle = style; }
    bool GetRichText() const { return m_RichText; }
    void SetRichText(bool richText) { m_RichText = richText; }

    // TextMesh::ApplyToMesh on every live TextMesh (after a font loads or rebuilds its texture).
    static void RebuildAll();

private:
    std::string m_Text;
    PPtr<Font> m_Font;
    float m_OffsetZ;
    int16_t m_Alignment;
    int16_t m_Anchor;
    float m_CharacterSize;  // world units per layout unit, times the font's m_PixelScale
    float m_LineSpacing;
    float m_TabSize;
    int32_t m_FontSize;
    int32_t m_FontStyle;
    bool m_RichText;

    // Not serialized.
    Mesh* m_Mesh = nullptr;  // owned, destroyed with the component
};

template<class TransferFunction>
void TextMesh::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(3);
    transfer.Transfer(m_Text, "m_Text");
    transfer.Align();
    transfer.Transfer(m_OffsetZ, "m_OffsetZ");
    transfer.Transfer(m_CharacterSize, "m_CharacterSize");
    transfer.Transfer(m_LineSpacing, "m_LineSpacing");
    transfer.Transfer(m_Anchor, "m_Anchor");
    transfer.Transfer(m_Alignment, "m_Alignment");
    transfer.Transfer(m_TabSize, "m_TabSize");
    transfer.Transfer(m_FontSize, "m_FontSize");
    transfer.Transfer(m_FontStyle, "m_FontStyle");
    transfer.Transfer(m_RichText, "m_RichText");
    transfer.Align();
    transfer.Transfer(m_Font, "m_Font");
}
