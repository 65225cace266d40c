/*
 * Draws a textured, tinted image with fixed-size borders at a place given in camera pixels. The
 * setters and loading end in RebuildPropertySheet, which also records what the sheet was built
 * from. PrepareDraw compares the texture with the cached size and mip limit and rebuilds when they
 * differ, so it has to run before DrawsLike or DrawPrepared. DrawPrepared then writes a batch of
 * elements into one vertex chunk and draws it with the first element's sheet.
 */
#include "Runtime/IMGUI/GUITexture.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Camera/CameraUtil.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/IMGUI/DrawGUITexture.h"
#include "Runtime/Shaders/Assets/Shader.h"
#include "Runtime/Shaders/PropertySheet.h"

#include <cmath>

namespace
{
// A texture without mip maps yields 0 whatever the global limit is, so changing that limit does
// not make PrepareDraw rebuild its sheet.
int CurrentMipLimit(const Texture& texture)
{
    return texture.HasMipMaps() ? Texture::GetMasterTextureLimit() : 0;
}
} // namespace

// m_CachedMipLimit has no default in the class, so it must be set here, before PrepareDraw first
// compares it.
GUITexture::GUITexture(MemoryLabel label, ObjectCreationMode mode)
    : GUIElement(label, mode), m_LeftBorder(0), m_RightBorder(0), m_TopBorder(0), m_BottomBorder(0),
      m_Color(0.5f, 0.5f, 0.5f, 0.5f), m_PixelInset(0, 0, 0, 0), m_CachedMipLimit(Texture::GetMasterTextureLimit())
{
}

GUITexture::~GUITexture()
{
    // Gives back the one reference that RebuildPropertySheet keeps.
    if (m_PropertySheet)
        m_PropertySheet->Release();
}

void GUITexture::CleanupClass()
{
    ForgetGUITextureResources();
}

// Colour, borders and inset are read when the quad is written, so no sheet is rebuilt here. The
// texture is left as it was.
void GUITexture::Reset()
{
    Super::Reset();
    m_Color = ColorRGBAf(0.5f, 0.5f, 0.5f, 0.5f);
    m_LeftBorder = m_RightBorder = m_TopBorder = m_BottomBorder = 0;
    m_PixelInset = Rectf(0, 0, 0, 0);
}

void GUITexture::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    // Loading fills m_Texture without updating the cached size; if that size differs from the
    // texture's, the next PrepareDraw builds the sheet again.
    RebuildPropertySheet();
}

// The size and limit are cached before the rebuild, because RebuildPropertySheet takes the
// placement scale from the cached size. A null texture keeps the old size and sheet, and
// PrepareDraw then reports that there is nothing to draw.
void GUITexture::SetTexture(Texture* texture)
{
    m_Texture = PPtr<Texture>(texture);
    if (texture)
    {
        m_CachedWidth = texture->GetImageWidth();
        m_CachedHeight = texture->GetImageHeight();
        m_CachedMipLimit = CurrentMipLimit(*texture);
    }
    else
    {
        m_CachedMipLimit = Texture::GetMasterTextureLimit();
    }
    RebuildPropertySheet();
}

void GUITexture::SetColor(const ColorRGBAf& color)
{
    m_Color = color;
    RebuildPropertySheet();
}

// Borders go into the vertices and not into the sheet, so the next draw picks them up without a
// rebuild.
void GUITexture::SetBorders(int left, int right, int top, int bottom)
{
    m_LeftBorder = left;
    m_RightBorder = right;
    m_TopBorder = top;
    m_BottomBorder = bottom;
}

void GUITexture::RebuildPropertySheet()
{
    Shader* shader = GetGUITextureShader();
    GetGUITextureMaterial();
    Texture* texture = m_Texture.Get();
    // An earlier sheet stays owned when this returns early.
    if (!texture || !shader)
        return;
    // The old reference goes first and the pointer is overwritten straight after, so a failed
    // MakeProperties leaves null and no dangling pointer.
    if (m_PropertySheet)
        m_PropertySheet->Release();
    m_PropertySheet = shader->MakeProperties();
    if (!m_PropertySheet)
        return;
    ++m_SheetBuilds;
    Prismal::TextureDescription description;
    texture->Describe(description);
    const int mainTex = GetMainTexProperty();
    m_PropertySheet->SetTexture(mainTex, &description);
    // These copies are what DrawsLike compares. They must change together with the sheet, or
    // elements with different properties could share a draw.
    m_SheetTexture = description;
    m_SheetPlaced = false;
    m_SheetScaleX = m_SheetScaleY = 1;
    Prismal::TexEnvData* data = m_PropertySheet->FindTexEnvData(mainTex);
    // A scale is written only if the sheet has a scale and offset slot for the main texture;
    // otherwise the recorded scale stays 1.
    if (data && data->scaleOffset)
    {
        const Vector2f scale = GetGUITexturePlacementScale(*texture, m_CachedWidth, m_CachedHeight);
        m_PropertySheet->SetTextureWithPlacement(mainTex, &description, scale.x, scale.y, 0, 0, 0, 0, 0);
        m_SheetPlaced = true;
        m_SheetScaleX = scale.x;
        m_SheetScaleY = scale.y;
    }
}

// Position is the centre and scale the size, both as fractions of the camera rectangle; the inset
// then moves and enlarges the result. With a width of 800, position 0.5, scale 0.5, inset x 10 and
// inset width 20, left is 10 + 800 * 0.25 = 210 and width is 600 + 30 - 210 = 420. The camera's
// own x and y are not added.
Rectf GUITexture::GetPixelRect(const Rectf& c)
{
    Transform* transform = QueryComponent<Transform>();
    const Vector3f p = transform ? transform->GetPosition() : Vector3f(0, 0, 0);
    const Vector3f s = transform ? transform->GetLossyScale() : Vector3f(1, 1, 1);
    const Rectf& inset = m_PixelInset;
    const float left = inset.x + c.width * (p.x - s.x * 0.5f);
    const float width = (p.x + s.x * 0.5f) * c.width + inset.x + inset.width - left;
    const float bottom = (p.y - s.y * 0.5f) * c.height + inset.y;
    const float height = (p.y + s.y * 0.5f) * c.height + inset.y + inset.height - bottom;
    return Rectf(left, bottom, width, height);
}

bool GUITexture::PrepareDraw()
{
    Texture* texture = m_Texture.Get();
    if (!texture)
        return false;
    const int width = texture->GetImageWidth(), height = texture->GetImageHeight();
    const int mipLimit = CurrentMipLimit(*texture);
    if (width != m_CachedWidth || height != m_CachedHeight || mipLimit != m_CachedMipLimit)
    {
        m_CachedWidth = width;
        m_CachedHeight = height;
        m_CachedMipLimit = mipLimit;
        RebuildPropertySheet();
    }
    return GetGUITextureShader() && m_PropertySheet;
}

// Colour, borders, inset and transform are left out because they are written per vertex and may
// differ within one draw.
bool GUITexture::DrawsLike(const GUITexture& other) const
{
    const Prismal::TextureDescription& a = m_SheetTexture;
    const Prismal::TextureDescription& b = other.m_SheetTexture;
    return m_Texture.GetInstanceID() == other.m_Texture.GetInstanceID() && m_CachedWidth == other.m_CachedWidth &&
           m_CachedHeight == other.m_CachedHeight && m_CachedMipLimit == other.m_CachedMipLimit &&
           a.instanceID == b.instanceID && a.textureID == b.textureID && a.dimension == b.dimension &&
           a.width == b.width && a.height == b.height && a.texelWidth == b.texelWidth &&
           a.texelHeight == b.texelHeight && a.uvScaleX == b.uvScaleX && a.uvScaleY == b.uvScaleY &&
           a.mipBias == b.mipBias && m_SheetPlaced == other.m_SheetPlaced && m_SheetScaleX == other.m_SheetScaleX &&
           m_SheetScaleY == other.m_SheetScaleY;
}

void GUITexture::DrawElement(const Rectf& c)
{
    GUITexture* self = this;
    if (PrepareDraw())
        DrawPrepared(&self, 1, c);
}

void GUITexture::DrawPrepared(GUITexture* const* elements, size_t count, const Rectf& c)
{
    Shader* shader = GetGUITextureShader();
    // The limit keeps indices within 16 bits: with 16 vertices per quad, the last of 4096 quads
    // starts at 65520 and ends at 65535.
    if (count == 0 || count > size_t(kMaxQuadsPerDraw) || !shader || !elements[0]->m_PropertySheet)
        return;

    GfxDevice& device = GetGfxDevice();
    DeviceMatricesState saved;
    LoadPixelMatrix(Rectf(0, 0, c.width, c.height), device, true, false);
    // The rectangles are pixels of the camera: the world matrix must not move them.
    device.SetWorldMatrix(Matrix4x4f(Matrix4x4f::kIdentity).GetPtr());

    const uint32_t vertexCount = uint32_t(count) * kBorderedQuadVertices;
    const uint32_t indexCount = uint32_t(count) * kBorderedQuadIndices;
    DynamicVBO& vbo = device.GetDynamicVBO();
    GUIQuadVertex* vertices = nullptr;
    uint16_t* indices = nullptr;
    if (!GetGUIQuadChunk(vbo, vertexCount, indexCount, vertices, indices))
        return;
    // Both edges are rounded, not the width, so two elements meeting at 100.4 both get 100 and
    // leave no gap.
    const auto snap = [](float value) { return std::floor(value + 0.5f); };
    for (size_t n = 0; n < count; ++n)
    {
        GUITexture& element = *elements[n];
        const float W = float(element.m_CachedWidth), H = float(element.m_CachedHeight);
        const Rectf r = element.GetPixelRect(c);
        const float x0 = snap(r.x), x1 = snap(r.x + r.width), y0 = snap(r.y), y1 = snap(r.y + r.height);
        const float xs[4] = {x0, x0 + float(element.m_LeftBorder), x1 - float(element.m_RightBorder), x1};
        const float ys[4] = {y0, y0 + float(element.m_BottomBorder), y1 - float(element.m_TopBorder), y1};
        // Borders are texture pixels here and screen pixels in xs, which keeps them unstretched: 8
        // pixels of a 64 pixel texture end at u = 0.125.
        const float us[4] = {0, float(element.m_LeftBorder) / W, 1 - float(element.m_RightBorder) / W, 1};
        const float vs[4] = {0, float(element.m_BottomBorder) / H, 1 - float(element.m_TopBorder) / H, 1};
        uint16_t* quadIndices = indices + n * kBorderedQuadIndices;
        WriteBorderedQuad(vertices + n * kBorderedQuadVertices, quadIndices, xs, ys, us, vs,
                          ColorRGBA32(element.m_Color).GetUInt32());
        // The indices just written count from the quad's own first vertex, so they are shifted to
        // its place in the chunk; the third quad adds twice kBorderedQuadVertices.
        const uint16_t base = uint16_t(n * kBorderedQuadVertices);
        for (int i = 0; i < kBorderedQuadIndices; ++i)
            quadIndices[i] = uint16_t(quadIndices[i] + base);
    }
    vbo.ReleaseChunk(vertexCount, indexCount);
    const int subShader = shader->GetActiveSubShaderIndex();
    const int passes = shader->GetPassCount();
    // A pass for which SetPass returns null is skipped; the others draw the same chunk again.
    for (int pass = 0; pass < passes; ++pass)
        if (const ChannelAssigns* channels = shader->SetPass(subShader, pass, elements[0]->m_PropertySheet))
            vbo.DrawChunk(*channels);
}
