/*
 * Draws a texture into a GUI rectangle, either as one quad or as a 3x3 grid whose borders keep
 * their size. Geometry goes into a chunk of the device's shared dynamic vertex buffer, which is
 * filled, released and then drawn once per material pass. If the caller brings no material, a
 * shared one is built on demand from a built-in shader. Shader and material are remembered by
 * instance ID in two file-level variables, and the scale helpers correct for images stored in a
 * larger device texture.
 */
#include "Runtime/IMGUI/DrawGUITexture.h"

#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Serialize/BuiltinResourceManager.h"
#include "Runtime/Shaders/Assets/Material.h"
#include "Runtime/Shaders/Assets/Shader.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Textures/Assets/Texture.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <cmath>

namespace
{
// Instance IDs are kept instead of pointers: if the object is gone, the lookup yields null and the
// getters fetch or create it again. 0 means nothing is remembered.
int g_ShaderID = 0;
int g_MaterialID = 0;

// A power of two has a single bit set, so clearing the lowest bit leaves 0: 64 & 63 is 0, while
// 100 & 99 is 96. Zero and negative sizes pass too.
bool IsPowerOfTwoOrZero(int value)
{
    return value <= 0 || (value & (value - 1)) == 0;
}

// Rounds to the nearest whole number with halves going up: 2.5 gives 3 and -2.5 gives -2.
float Snap(float value)
{
    return std::floor(value + 0.5f);
}
} // namespace

Shader* GetGUITextureShader()
{
    if (Shader* shader = PPtr<Shader>(g_ShaderID).Get())
        return shader;
    Object* found = GetBuiltinResourceManager().GetResource(Shader::GetClassIDStatic(), "Internal-GUITexture.shader");
    Shader* shader = dynamic_pptr_cast<Shader>(found);
    // A failed lookup stores 0, so the next call tries again.
    g_ShaderID = shader ? shader->GetInstanceID() : 0;
    return shader;
}

Material* GetGUITextureMaterial()
{
    if (Material* material = PPtr<Material>(g_MaterialID).Get())
        return material;
    Shader* shader = GetGUITextureShader();
    if (!shader)
        return nullptr;
    Material* material = Material::CreateMaterial(shader, 13);
    g_MaterialID = material ? material->GetInstanceID() : 0;
    return material;
}

// Only drops the remembered IDs and destroys nothing. The next getter call looks the shader up
// again and creates a new material.
void ForgetGUITextureResources()
{
    g_ShaderID = 0;
    g_MaterialID = 0;
}

int GetMainTexProperty()
{
    static const int id = FastPropertyName::GetID("_MainTex");
    return id;
}

// Returns the share of the device texture that the image covers, times the texture's UV scale. The
// width and height arguments only decide the power-of-two test; the ratio uses the texture's own
// sizes. A 100x50 image in a 128x64 texture gives 0.78125 on both axes before the UV scale.
Vector2f GetGUITextureScale(const Texture& texture, int width, int height)
{
    if (texture.GetDimension() != 2 || (IsPowerOfTwoOrZero(width) && IsPowerOfTwoOrZero(height)))
        return Vector2f(1, 1);
    const bool mipMapped = texture.HasMipMaps();
    const int support = GetGraphicsCaps().npot;
    // A mip-mapped texture needs full non-power-of-two support, while one without mips gets by
    // with any level of support.
    if (mipMapped ? support == kNPOTFull : support != kNPOTNone)
        return Vector2f(1, 1);
    // The texture limit drops top levels of mip-mapped textures only, so both sizes are shifted to
    // the level really in use. The cap of 31 keeps the shift defined for a 32-bit int.
    const int shift = std::min(mipMapped ? std::max(Texture::GetMasterTextureLimit(), 0) : 0, 31);
    const int deviceWidth = texture.GetGLWidth() >> shift, deviceHeight = texture.GetGLHeight() >> shift;
    const float fx = deviceWidth < 1 ? 1.0f : float(texture.GetImageWidth() >> shift) / float(deviceWidth);
    const float fy = deviceHeight < 1 ? 1.0f : float(texture.GetImageHeight() >> shift) / float(deviceHeight);
    return Vector2f(fx * texture.GetUVScaleX(), fy * texture.GetUVScaleY());
}

// Divides the UV scale back out, which leaves the bare image-to-device ratio when
// GetGUITextureScale computed one; from its (1, 1) results it gives 1/u and 1/v. An axis with UV
// scale 0 is left undivided.
Vector2f GetGUITexturePlacementScale(const Texture& texture, int width, int height)
{
    const Vector2f scale = GetGUITextureScale(texture, width, height);
    const float u = texture.GetUVScaleX(), v = texture.GetUVScaleY();
    return Vector2f(u != 0.0f ? scale.x / u : scale.x, v != 0.0f ? scale.y / v : scale.y);
}

// On success the caller must fill the chunk and release it before drawing. On failure the output
// references stay untouched.
bool GetGUIQuadChunk(DynamicVBO& vbo, uint32_t vertexCount, uint32_t indexCount, GUIQuadVertex*& vertices,
                     uint16_t*& indices)
{
    void* vertexMemory = nullptr;
    void* indexMemory = nullptr;
    if (!vbo.GetChunk(kGUIQuadChannels, vertexCount, indexCount, DynamicVBO::kDrawIndexedTriangles, &vertexMemory,
                      &indexMemory) ||
        !vertexMemory || !indexMemory)
        return false;
    vertices = static_cast<GUIQuadVertex*>(vertexMemory);
    indices = static_cast<uint16_t*>(indexMemory);
    return true;
}

// Writes 16 vertices and 54 indices, so the chunk must have room for both. Row 0 is ys[0], and the
// vertex at (row, column) has index row * 4 + column.
void WriteBorderedQuad(GUIQuadVertex* vertices, uint16_t* indices, const float xs[4], const float ys[4],
                       const float us[4], const float vs[4], uint32_t color)
{
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
            vertices[row * 4 + column] = GUIQuadVertex{xs[column], ys[row], 0.0f, color, us[column], vs[row]};
    int n = 0;
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
        {
            const uint16_t i = uint16_t(row * 4 + column);
            // Two triangles with the same winding as the plain quad in DrawGUITexture. The cell at
            // row 1, column 2 has i = 6 and gives 6, 10, 7 and 7, 10, 11.
            const uint16_t cell[6] = {i, uint16_t(i + 4), uint16_t(i + 1), uint16_t(i + 1), uint16_t(i + 4),
                                      uint16_t(i + 5)};
            std::copy(cell, cell + 6, indices + n);
            n += 6;
        }
}

void DrawGUITexture(const Rectf& r, Texture* texture, const Rectf& source, int left, int right, int top, int bottom,
                    ColorRGBA32 color, Material* material)
{
    GetGUITextureMaterial();
    if (!texture)
    {
        ErrorString("DrawGUITexture: texture is null");
        return;
    }
    const float W = float(texture->GetImageWidth()), H = float(texture->GetImageHeight());
    // Both edges are snapped, not the size, so rectangles that share an edge still meet. With x
    // 0.4 and width 10.2 the edges are 0 and 11, and a neighbour starting at 10.6 also begins at
    // 11.
    const float x0 = Snap(r.x), x1 = Snap(r.x + r.width), y0 = Snap(r.y), y1 = Snap(r.y + r.height);
    const uint32_t packed = color.GetUInt32();
    const bool bordered = left != 0 || right != 0 || top != 0 || bottom != 0;
    const uint32_t vertexCount = bordered ? kBorderedQuadVertices : 4;
    const uint32_t indexCount = bordered ? kBorderedQuadIndices : 6;

    DynamicVBO& vbo = GetGfxDevice().GetDynamicVBO();
    GUIQuadVertex* vertices = nullptr;
    uint16_t* indices = nullptr;
    if (!GetGUIQuadChunk(vbo, vertexCount, indexCount, vertices, indices))
        return;
    // GUI rectangles grow downwards: the lower edge y1 takes the source rectangle's lower row.
    if (!bordered)
    {
        vertices[0] = GUIQuadVertex{x0, y1, 0, packed, source.x, source.y};
        vertices[1] = GUIQuadVertex{x1, y1, 0, packed, source.x + source.width, source.y};
        vertices[2] = GUIQuadVertex{x0, y0, 0, packed, source.x, source.y + source.height};
        vertices[3] = GUIQuadVertex{x1, y0, 0, packed, source.x + source.width, source.y + source.height};
        const uint16_t quad[6] = {0, 2, 1, 1, 2, 3};
        std::copy(quad, quad + 6, indices);
    }
    else
    {
        // Borders are used as screen units here and as texels below, so corners keep their size
        // while the middle stretches. For a 200-wide rectangle at 0, left 10, right 20 and a
        // 100-wide texture with full source, xs is 0, 10, 180, 200 and us is 0, 0.1, 0.8, 1.
        // Borders wider than the rectangle would make the inner columns cross.
        const float xs[4] = {x0, x0 + float(left), x1 - float(right), x1};
        const float ys[4] = {y1, y1 - float(bottom), y0 + float(top), y0};
        const float us[4] = {source.x, source.x + float(left) / W, source.x + source.width - float(right) / W,
                             source.x + source.width};
        const float vs[4] = {source.y, source.y + float(bottom) / H, source.y + source.height - float(top) / H,
                             source.y + source.height};
        WriteBorderedQuad(vertices, indices, xs, ys, us, vs, packed);
    }
    // Comes before the material checks, so the chunk is released even when nothing gets drawn.
    vbo.ReleaseChunk(vertexCount, indexCount);

    if (!material)
        material = GetGUITextureMaterial();
    if (!material)
        return;
    material->GetProperties();
    material->MarkPropertiesChanged();
    const int mainTex = GetMainTexProperty();
    // This overwrites main texture, scale and offset on the caller's own material as well, and the
    // old values are not restored.
    material->SetTexture(mainTex, texture->GetInstanceID());
    const Vector2f scale = GetGUITexturePlacementScale(*texture, texture->GetImageWidth(), texture->GetImageHeight());
    material->SetTextureScale(mainTex, scale.x, scale.y);
    material->SetTextureOffset(mainTex, 0, 0);
    const int passes = material->GetPassCount();
    // The passes all draw the same chunk, so no other chunk may be requested from the buffer
    // inside this loop. A pass for which SetPass returns null is skipped.
    for (int pass = 0; pass < passes; ++pass)
        if (const ChannelAssigns* channels = material->SetPass(pass))
            vbo.DrawChunk(*channels);
}

// Zero borders select the single-quad path, and the unit source rectangle covers the whole
// texture.
void DrawGUITexture(const Rectf& screenRect, Texture* texture, ColorRGBA32 color, Material* material)
{
    DrawGUITexture(screenRect, texture, Rectf(0, 0, 1, 1), 0, 0, 0, 0, color, material);
}

void DrawGUITexture(const Rectf& screenRect, Texture* texture, int left, int right, int top, int bottom,
                    ColorRGBA32 color, Material* material)
{
    DrawGUITexture(screenRect, texture, Rectf(0, 0, 1, 1), left, right, top, bottom, color, material);
}
