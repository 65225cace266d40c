// GUITexture: the screen-space image element. It draws its texture over the rectangle its
// transform spans in the camera's normalised viewport plus a pixel inset, tinted, with borders that
// keep their pixel size. It keeps its own shader properties, rebuilt only when the texture, its size
// or the texture quality limit changes.
#pragma once

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/IMGUI/GUIElement.h"
#include "Runtime/Shaders/TexEnv.h"
#include "Runtime/Textures/Assets/Texture.h"
#include "Runtime/Utilities/Color.h"

namespace Prismal
{
class PropertySheet;
}

class GUITexture : public GUIElement
{
    DECLARE_OBJECT_CLASS(GUITexture, GUIElement, 131, 0)
    DECLARE_OBJECT_SERIALIZE()
public:
    GUITexture(MemoryLabel label, ObjectCreationMode mode);
    ~GUITexture() override;

    // Forgets the shared GUI shader and material.
    static void CleanupClass();

    void Reset() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;

    void DrawElement(const Rectf& cameraPixelRect) override;

    // Brings the element's properties up to date with its texture, as drawing does; false when it
    // would draw nothing (no texture, no shader or no properties).
    bool PrepareDraw();
    // Whether a prepared element draws with the same texture and shader properties as this
    // prepared one, so that both quads can go into one draw.
    bool DrawsLike(const GUITexture& other) const;
    // Draws prepared elements, in order, as one chunk of quads with the first one's properties:
    // the same pixels as drawing each alone, which they must allow (DrawsLike the first).
    static void DrawPrepared(GUITexture* const* elements, size_t count, const Rectf& cameraPixelRect);
    // The most quads one chunk of 16-bit indices can take.
    enum { kMaxQuadsPerDraw = 65536 / 16 };
    Rectf GetPixelRect(const Rectf& cameraPixelRect) override;

    void SetTexture(Texture* texture);
    Texture* GetTexture() const { return m_Texture.Get(); }
    void SetColor(const ColorRGBAf& color);
    const ColorRGBAf& GetColor() const { return m_Color; }
    // Stored as given; nothing is refreshed.
    void SetPixelInset(const Rectf& inset) { m_PixelInset = inset; }
    const Rectf& GetPixelInset() const { return m_PixelInset; }
    void SetBorders(int left, int right, int top, int bottom);
    int GetLeftBorder() const { return m_LeftBorder; }
    int GetRightBorder() const { return m_RightBorder; }
    int GetTopBorder() const { return m_TopBorder; }
    int GetBottomBorder() const { return m_BottomBorder; }

    // The element's own properties (null until a texture was set); for tests and diagnostics.
    const Prismal::PropertySheet* GetPropertySheet() const { return m_PropertySheet; }
    int GetPropertySheetBuildCount() const { return m_SheetBuilds; }

private:
    void RebuildPropertySheet();

    int32_t m_LeftBorder;   // pixels, not stretched
    int32_t m_RightBorder;
    int32_t m_TopBorder;
    int32_t m_BottomBorder;
    PPtr<Texture> m_Texture;
    ColorRGBAf m_Color;
    Rectf m_PixelInset;     // pixels added to the transform's rectangle

    // Not serialized.
    Prismal::PropertySheet* m_PropertySheet = nullptr; // one reference owned; null until built
    int32_t m_CachedWidth = 0;   // the texture's data size when the sheet was built
    int32_t m_CachedHeight = 0;
    int32_t m_CachedMipLimit;    // the quality limit then (0 for a texture without mip maps)
    int32_t m_SheetBuilds = 0;
    // What the sheet was built from: equal ones make equal sheets of the one shader.
    Prismal::TextureDescription m_SheetTexture;
    bool m_SheetPlaced = false;
    float m_SheetScaleX = 1, m_SheetScaleY = 1;
};

template<class TransferFunction>
void GUITexture::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Texture, "m_Texture", kDebugPropertyMask);
    transfer.Transfer(m_Color, "m_Color", kDebugPropertyMask);
    transfer.Transfer(m_PixelInset, "m_PixelInset");
    transfer.Transfer(m_LeftBorder, "m_LeftBorder");
    transfer.Transfer(m_RightBorder, "m_RightBorder");
    transfer.Transfer(m_TopBorder, "m_TopBorder");
    transfer.Transfer(m_BottomBorder, "m_BottomBorder");
}
