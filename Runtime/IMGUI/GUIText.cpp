/*
 * Turns an element's string into glyphs on the screen. The font and material are settled first,
 * with the built-in font filling the gaps, and a layout of the text is then fetched with the
 * offset of its anchor. From there a text is either drawn alone, placed by a view matrix, or
 * prepared for a shared draw, where the CPU writes the same positions into one vertex chunk for
 * several texts. The pixel rectangle comes from the same layout and offset, so a change to the
 * placement has to be made in all three paths.
 */
#include "Runtime/IMGUI/GUIText.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Camera/CameraUtil.h"
#include "Runtime/Filters/Misc/Font.h"
#include "Runtime/Filters/Misc/TextMeshGenerator.h"
#include "Runtime/Filters/Mesh.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/IMGUI/DrawGUITexture.h"
#include "Runtime/Serialize/BuiltinResourceManager.h"
#include "Runtime/Shaders/Assets/Material.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Matrix4x4.h"

#include <cmath>
#include <cstring>

namespace
{
// The built-in "Arial.ttf" once loaded; it then stays for the life of the process.
int g_DefaultFontID = 0;

Matrix4x4f Translation(float x, float y)
{
    Matrix4x4f matrix(Matrix4x4f::kIdentity);
    matrix.Get(0, 3) = x;
    matrix.Get(1, 3) = y;
    return matrix;
}

Matrix4x4f Scaling(float x, float y)
{
    Matrix4x4f matrix(Matrix4x4f::kIdentity);
    matrix.Get(0, 0) = x;
    matrix.Get(1, 1) = y;
    return matrix;
}

// An element without a Transform sits at the viewport's origin; LossyScaleOf gives it a scale of
// 1.
Vector3f WorldPositionOf(GUIText& text)
{
    Transform* transform = text.QueryComponent<Transform>();
    return transform ? transform->GetPosition() : Vector3f(0, 0, 0);
}

Vector3f LossyScaleOf(GUIText& text)
{
    Transform* transform = text.QueryComponent<Transform>();
    return transform ? transform->GetLossyScale() : Vector3f(1, 1, 1);
}
} // namespace

GUIText::GUIText(MemoryLabel label, ObjectCreationMode mode)
    : GUIElement(label, mode), m_Alignment(0), m_Anchor(0), m_LineSpacing(1), m_TabSize(4), m_PixelCorrect(true),
      m_RichText(true), m_PixelOffset(0, 0), m_FontSize(0), m_FontStyle(0)
{
}

void GUIText::CleanupClass()
{
    g_DefaultFontID = 0;
}

// Text, font, material, font size, font style and rich text aren't among the fields set here,
// while the constructor sets the last three as well.
void GUIText::Reset()
{
    Super::Reset();
    m_PixelCorrect = true;
    m_Anchor = 0;
    m_Alignment = 0;
    m_LineSpacing = 1;
    m_TabSize = 4;
    m_PixelOffset = Vector2f(0, 0);
}

void GUIText::SetFont(Font* font)
{
    m_Font = PPtr<Font>(font);
}

// Fills each gap on its own. A font with a material returns without touching the default font; a
// font whose material is missing keeps its glyphs and takes the default font's material; a
// material without a font is used with the default font. Either pointer may come back null, so
// callers test both.
GUIText::FontAndMaterial GUIText::ResolveFontAndMaterial()
{
    FontAndMaterial result;
    Font* font = m_Font.Get();
    Material* material = m_Material.Get();
    if (font && !material)
        material = font->GetMaterial().Get();
    if (!font || !material)
    {
        // The default is held by ID, not by pointer: if the font has gone, or CleanupClass has put
        // the ID back to 0, this yields null and the font is loaded again.
        Font* defaultFont = PPtr<Font>(g_DefaultFontID).Get();
        if (!defaultFont)
        {
            defaultFont = dynamic_pptr_cast<Font>(
                GetBuiltinResourceManager().GetResource(Font::GetClassIDStatic(), "Arial.ttf"));
            if (!defaultFont)
            {
                MIREL_LOG_ENTRY("Couldn't load default font!", kLogModeLog, GetInstanceID());
                return result;
            }
            g_DefaultFontID = defaultFont->GetInstanceID();
            if (!defaultFont->GetMaterial().Get())
            {
                MIREL_LOG_ENTRY("Couldn't load default font material!", kLogModeLog, GetInstanceID());
                return result;
            }
        }
        if (!font)
            font = defaultFont;
        if (!material)
            material = defaultFont->GetMaterial().Get();
    }
    result.font = font;
    result.material = material;
    return result;
}

Material* GUIText::GetBuiltinFontMaterial()
{
    // "Font.mat" has no row of its own among the built-in resources: the material built with the
    // default font is what it names.
    return dynamic_pptr_cast<Material>(
        GetBuiltinResourceManager().GetResource(Material::GetClassIDStatic(), "Arial.ttf"));
}

Material* GUIText::GetScriptMaterial()
{
    Material* material = GetMaterial();
    if (!material)
        material = GetBuiltinFontMaterial();
    Material* copy = Material::GetInstantiatedMaterial(material, GetInstanceID(), true);
    // When the call hands back the material that went in, there is nothing new to store; a null
    // result leaves the element's material as it was.
    if (copy && copy != material)
        SetMaterial(copy);
    return copy;
}

TextMeshGenerator& GUIText::Layout(Font* font, Vector2f& offset)
{
    const UTF16String text(m_Text.c_str());
    TextMeshGenerator& generator = TextMeshGenerator::Get(text, font, m_Anchor, m_Alignment, 0.0f, m_TabSize,
                                                          m_LineSpacing, m_RichText, m_PixelCorrect, m_FontSize,
                                                          m_FontStyle);
    const float w = generator.GetRect().width, h = generator.GetRect().height;
    // The rect is built at the origin from the block's own size, so the offset is relative to the
    // element's point. The centre shift added below is rounded in pixel-correct mode to keep whole
    // pixels: a width of 101 gives 51 there and 50.5 otherwise.
    offset = generator.GetRawTextOffset(Rectf(0, 0, -w, 2 * h));
    // The layout centres lines on x = 0 or ends them there; this puts the block's anchor back in
    // place. Hit testing takes the same shift, so that a text is hit where it is drawn.
    if (m_Alignment == 1)
        offset.x += m_PixelCorrect ? std::floor(w * 0.5f + 0.5f) : w * 0.5f;
    else if (m_Alignment == 2)
        offset.x += w;
    return generator;
}

void GUIText::DrawElement(const Rectf& c)
{
    if (m_Text.empty())
        return;
    const FontAndMaterial resolved = ResolveFontAndMaterial();
    if (!resolved.font || !resolved.material)
        return;
    Vector2f offset;
    TextMeshGenerator& generator = Layout(resolved.font, offset);
    const float ox = offset.x, oy = offset.y;

    GfxDevice& device = GetGfxDevice();
    DeviceMatricesState saved;
    // The view matrix below places the text: the world matrix must add nothing.
    device.SetWorldMatrix(Matrix4x4f(Matrix4x4f::kIdentity).GetPtr());
    Matrix4x4f view;
    if (m_PixelCorrect)
    {
        LoadPixelMatrix(Rectf(0, 0, c.width, c.height), device, false, false);
        const Vector3f p = WorldPositionOf(*this);
        // Rounds to a whole pixel: a position of 0.5 in a width of 1001 gives floor(501) = 501.
        // PrepareSharedDraw and GetPixelRect round the same way and must stay in step.
        const float x = std::floor(p.x * c.width + m_PixelOffset.x + 0.5f);
        const float y = std::floor(p.y * c.height + m_PixelOffset.y + 0.5f);
        // A layout vertex (vx, vy) lands at (x + ox + vx, y + oy - vy).
        view = Translation(x, y) * Scaling(1, -1) * Translation(ox, -oy);
    }
    else
    {
        Matrix4x4f projection;
        // One unit spans the viewport, so the transform's position is used as it stands.
        projection.SetOrtho(0, 1, 0, 1, -1, 100);
        device.SetProjectionMatrix(projection.GetPtr());
        const Vector3f p = WorldPositionOf(*this);
        const Vector3f s = LossyScaleOf(*this);
        const float k = resolved.font->GetPixelScale();
        // sy is negative because the layout's y runs down and the viewport's runs up. With k = 1
        // and a scale of 2, sx is 0.1 and sy is -0.1.
        const float sx = k * 0.05f * s.x, sy = k * -0.05f * s.y;
        // A layout vertex (vx, vy) lands at (p.x + (ox + vx) * sx, p.y + (vy - oy) * sy).
        view = Translation(p.x + ox * sx, p.y - oy * sy) * Scaling(sx, sy);
    }
    device.SetViewMatrix(view.GetPtr());
    const int passes = resolved.material->GetPassCount();
    for (int pass = 0; pass < passes; ++pass)
        if (const ChannelAssigns* channels = resolved.material->SetPass(pass))
            generator.Render(*channels);
}

GUIText::SharedDrawKind GUIText::PrepareSharedDraw(const Rectf& c, SharedDraw& out)
{
    if (m_Text.empty())
        return kDrawsNothing;
    const FontAndMaterial resolved = ResolveFontAndMaterial();
    if (!resolved.font || !resolved.material)
        return kDrawsNothing;
    // DrawShared sets pass 0 alone and places glyphs without scaling, so other texts are turned
    // away before the layout is fetched.
    if (!m_PixelCorrect || resolved.material->GetPassCount() != 1)
        return kDrawsAlone;
    Vector2f offset;
    TextMeshGenerator& generator = Layout(resolved.font, offset);
    Mesh* mesh = generator.GetMesh();
    // The order matters: the submesh is read after the count is known not to be 0. A missing mesh
    // means nothing to draw, while an empty or unusual one is left to DrawElement.
    if (!mesh || mesh->GetSubMeshCount() == 0 || mesh->GetSubMesh(0).indexCount == 0 ||
        !mesh->GetSubMeshBuffer16(0) || mesh->GetSubMesh(0).topology != kMeshTopologyTriangles)
        return mesh ? kDrawsAlone : kDrawsNothing;
    // The glyphs are copied as the mesh's buffer would hand them to the device: full floats.
    const uint32_t needed = kChannelMaskVertex | kChannelMaskColor | kChannelMaskTexCoord0;
    // DrawShared copies raw bytes: three floats of position, two of texture coordinates and a
    // packed colour. A compressed mesh or another format would be misread.
    if (mesh->GetStreamCompression() != 0 || (mesh->GetAvailableChannels() & needed) != needed ||
        !mesh->GetVertexData().FormatsMatch(kVertexChannelsDefault))
        return kDrawsAlone;
    const Vector3f p = WorldPositionOf(*this);
    const float x = std::floor(p.x * c.width + m_PixelOffset.x + 0.5f);
    const float y = std::floor(p.y * c.height + m_PixelOffset.y + 0.5f);
    // A plain pointer that owns nothing: the generator and its mesh have to stay as they are until
    // DrawShared has run.
    out.layout = &generator;
    out.material = resolved.material;
    // The translation column of the lone draw's view matrix, summed in the same order.
    out.x = offset.x + x;
    out.y = offset.y + y;
    return kDrawsShared;
}

// For texts that PrepareSharedDraw reported as kDrawsShared; the mesh isn't checked again here.
// Callers can add these counts up to keep a batch within kMaxSharedVertices.
uint32_t GUIText::GetSharedVertexCount(const SharedDraw& text)
{
    return text.layout->GetMesh()->GetSubMesh(0).vertexCount;
}

void GUIText::DrawShared(const SharedDraw* texts, size_t count, const Rectf& c)
{
    if (count == 0)
        return;
    uint32_t vertexCount = 0, indexCount = 0;
    for (size_t n = 0; n < count; ++n)
    {
        const SubMesh& submesh = texts[n].layout->GetMesh()->GetSubMesh(0);
        vertexCount += submesh.vertexCount;
        indexCount += submesh.indexCount;
    }
    // 16-bit indices reach 0 to 65535, so 65536 vertices still fit. A larger batch draws nothing,
    // so callers have to split it.
    if (vertexCount > uint32_t(kMaxSharedVertices))
        return;

    GfxDevice& device = GetGfxDevice();
    DeviceMatricesState saved;
    device.SetWorldMatrix(Matrix4x4f(Matrix4x4f::kIdentity).GetPtr());
    LoadPixelMatrix(Rectf(0, 0, c.width, c.height), device, true, false);

    DynamicVBO& vbo = device.GetDynamicVBO();
    GUIQuadVertex* vertices = nullptr;
    uint16_t* indices = nullptr;
    if (!GetGUIQuadChunk(vbo, vertexCount, indexCount, vertices, indices))
        return;
    uint32_t base = 0;
    for (size_t n = 0; n < count; ++n)
    {
        const Mesh& mesh = *texts[n].layout->GetMesh();
        const SubMesh& submesh = mesh.GetSubMesh(0);
        const VertexData& data = mesh.GetVertexData();
        // Finds a channel's first value: the stream's start plus the channel's offset, with the
        // stride leading from vertex to vertex. With a stride of 24 and an offset of 16, vertex 3
        // is 88 bytes into the stream.
        const auto channel = [&data](int index, size_t& stride) -> const uint8_t* {
            const ChannelInfo& info = data.GetChannel(index);
            const StreamInfo& stream = data.GetStream(info.stream);
            stride = stream.stride;
            return data.GetDataPtr() + stream.offset + info.offset;
        };
        size_t positionStride = 0, colorStride = 0, uvStride = 0;
        const uint8_t* positions = channel(kChannelVertex, positionStride) + submesh.firstVertex * positionStride;
        const uint8_t* colors = channel(kChannelColor, colorStride) + submesh.firstVertex * colorStride;
        const uint8_t* uvs = channel(kChannelTexCoord0, uvStride) + submesh.firstVertex * uvStride;
        const float tx = texts[n].x, ty = texts[n].y;
        for (uint32_t i = 0; i < submesh.vertexCount; ++i)
        {
            float position[3], uv[2];
            std::memcpy(position, positions + i * positionStride, sizeof(position));
            std::memcpy(uv, uvs + i * uvStride, sizeof(uv));
            GUIQuadVertex& vertex = vertices[base + i];
            // What the lone draw's view matrix makes of the layout vertex (x, y) before projection.
            vertex.x = position[0] + tx;
            // The subtraction flips the layout's downward y: with ty = 300, a vertex at 12 lands
            // at 288.
            vertex.y = ty - position[1];
            vertex.z = position[2];
            std::memcpy(&vertex.color, colors + i * colorStride, sizeof(vertex.color));
            vertex.u = uv[0];
            vertex.v = uv[1];
        }
        const uint16_t* source = mesh.GetSubMeshBuffer16(0);
        // Moves the indices from the mesh's numbering to the chunk's. With 40 vertices already
        // written and firstVertex 0, index 3 becomes 43; with base 0 and firstVertex 8 the shift
        // is -8, which is why the sum is done in signed ints.
        const int shift = int(base) - int(submesh.firstVertex);
        for (uint32_t i = 0; i < submesh.indexCount; ++i)
            *indices++ = uint16_t(int(source[i]) + shift);
        base += submesh.vertexCount;
    }
    vbo.ReleaseChunk(vertexCount, indexCount);
    // The first text's material stands for the whole batch, so callers group texts by DrawsLike.
    if (const ChannelAssigns* channels = texts[0].material->SetPass(0))
        vbo.DrawChunk(*channels);
}

Rectf GUIText::GetPixelRect(const Rectf& c)
{
    if (m_Text.empty())
        return Rectf(0, 0, 0, 0);
    const FontAndMaterial resolved = ResolveFontAndMaterial();
    if (!resolved.font || !resolved.material)
        return Rectf(0, 0, 0, 0);
    Vector2f offset;
    TextMeshGenerator& generator = Layout(resolved.font, offset);
    // The block the layout covers: aligned lines lie left of the layout origin (from -w / 2 or -w),
    // which the alignment shift in `offset` brings back; counting both puts the rectangle over the
    // drawn glyphs. The camera's pixel rectangle scales it, as it scales the drawing.
    const Rectf& block = generator.GetRect();
    const float w = block.width, h = block.height;
    const float W = c.width, H = c.height;
    const Vector3f p = WorldPositionOf(*this);
    float left, bottom, width, height;
    if (m_PixelCorrect)
    {
        const float x0 = std::floor(W * p.x + m_PixelOffset.x + 0.5f);
        const float y0 = std::floor(H * p.y + m_PixelOffset.y + 0.5f);
        left = offset.x + block.x + x0;
        // The layout's y runs down, so this is the block's upper edge and the height is negative.
        // With y0 = 300, h = 20 and no offsets, the step at the end turns 300 and -20 into 280 and
        // 20.
        bottom = offset.y - block.y + y0;
        width = w;
        height = -h;
    }
    else
    {
        const Vector3f s = LossyScaleOf(*this);
        const float k = resolved.font->GetPixelScale();
        const float sx = k * 0.05f * s.x, sy = k * -0.05f * s.y;
        // Viewport fractions come first and are scaled to pixels last: with sx = 0.05 and W = 800,
        // a block 10 wide covers 0.5 of the viewport, or 400 pixels.
        left = (p.x + (offset.x + block.x) * sx) * W;
        bottom = (p.y + (block.y - offset.y) * sy) * H;
        width = w * sx * W;
        height = h * sy * H;
    }
    if (height < 0)
    {
        bottom += height;
        height = -height;
    }
    return Rectf(left, bottom, width, height);
}
