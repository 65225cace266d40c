// Textured screen quads shared by the GUITexture element and the immediate-mode GUI: a texture
// drawn into a pixel rectangle, tinted, with optional borders that keep their pixel size (a grid of
// nine cells), through the built-in "Internal-GUITexture.shader".
#pragma once

#include "Runtime/Utilities/Color.h"
#include "Runtime/Utilities/Rect.h"
#include "Runtime/Utilities/Vector2.h"

#include <cstdint>

class DynamicVBO;
class Material;
class Shader;
class Texture;
namespace Prismal
{
class PropertySheet;
}

// One vertex of every GUI quad: position (z = 0), packed colour (red in the low byte), uv.
struct GUIQuadVertex
{
    float x, y, z;
    uint32_t color;
    float u, v;
};
static_assert(sizeof(GUIQuadVertex) == 24, "the dynamic vertex of position, colour and uv0");
enum : uint32_t { kGUIQuadChannels = (1u << 0) | (1u << 2) | (1u << 3) };
enum { kBorderedQuadVertices = 16, kBorderedQuadIndices = 54 };

// The built-in GUI texture shader and the hidden material made from it, both made on first need
// and forgotten by ForgetGUITextureResources (the GUITexture class's clean-up). Either may be null
// when the built-in resources lack the shader.
Shader* GetGUITextureShader();
Material* GetGUITextureMaterial();
void ForgetGUITextureResources();
// The property ID of "_MainTex".
int GetMainTexProperty();

// The scale that keeps a padded upload's padding out of sight: (1, 1) unless `texture` is
// two-dimensional, `width` or `height` is not a power of two and the device's non-power-of-two
// support does not cover it; then the data-to-device size ratio at the texture's mip limit, times
// the texture's UV scale.
Vector2f GetGUITextureScale(const Texture& texture, int width, int height);
// The same as a texture environment's own scale: environments multiply their scale by the texture's
// UV scale themselves.
Vector2f GetGUITexturePlacementScale(const Texture& texture, int width, int height);

// An indexed-triangle chunk of GUI quad vertices from the device's dynamic buffer; false (and
// nothing to release) when the device has no memory for it, and the caller skips its draw.
bool GetGUIQuadChunk(DynamicVBO& vbo, uint32_t vertexCount, uint32_t indexCount, GUIQuadVertex*& vertices,
                     uint16_t*& indices);

// Writes the sixteen vertices (four rows of four, from y0 upwards) and 54 indices of a bordered
// quad: columns x0, x0 + left, x1 - right, x1 and rows y0, y0 + bottom, y1 - top, y1 with the
// given texture coordinates per column and row.
void WriteBorderedQuad(GUIQuadVertex* vertices, uint16_t* indices, const float xs[4], const float ys[4],
                       const float us[4], const float vs[4], uint32_t color);

// Draws `texture` into the screen rectangle `screenRect` (GUI pixels, y down) with the part
// `sourceRect` of the texture (uv), the four borders in pixels, the colour and the material (null
// for the GUI texture material, whose `_MainTex` is then overwritten). Uses the device's matrices
// as the caller set them. A null texture logs "DrawGUITexture: texture is null".
void DrawGUITexture(const Rectf& screenRect, Texture* texture, const Rectf& sourceRect, int leftBorder,
                    int rightBorder, int topBorder, int bottomBorder, ColorRGBA32 color, Material* material);
void DrawGUITexture(const Rectf& screenRect, Texture* texture, ColorRGBA32 color, Material* material);
void DrawGUITexture(const Rectf& screenRect, Texture* texture, int leftBorder, int rightBorder, int topBorder,
                    int bottomBorder, ColorRGBA32 color, Material* material);
