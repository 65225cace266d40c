// The clip mask of the immediate-mode GUI and the materials every GUI draw call goes through. No
// scissor rectangles: each GUI shader also samples a 16 x 16 mask (a 14 x 14 opaque block in a
// transparent one-texel frame) at coordinates generated from the eye-space position through the
// built-in matrix "_GUIClipTextureMatrix", which maps the visible rect onto the opaque block.
// Clipping thus costs one matrix change per clip change. Main thread only.
#pragma once

#include "Runtime/Utilities/Color.h"
#include "Runtime/Utilities/Matrix4x4.h"
#include "Runtime/Utilities/Rect.h"

#include <cstdint>

class Material;
class Texture;
class Texture2D;

// Texel (x, y) of the mask: 255 when 0 < x < 15 and 0 < y < 15, else 0.
uint8_t GUIClipMaskTexel(int x, int y);

// Makes the mask (once) and binds it as the global "_GUIClipTexture" with eye-linear generation.
void InitializeGUIClipTexture();
Texture2D* GetGUIClipTexture();
// Each made once from its built-in shader (hide flags 13), null when the shader is missing.
Material* GetGUIBlitMaterial();  // "Internal-GUITextureBlit.shader": textures without blending
Material* GetGUIBlendMaterial(); // "Internal-GUITextureClip.shader": backgrounds, images, cursor, selection
Material* GetGUITextMaterial();  // "Internal-GUITextureClipText.shader": text with "_Color" and "_MainTex"
// Forgets the mask and the materials (the objects stay with the object model); for shut-down and tests.
void ForgetGUIClipMaskResources();

// The mapping of point (x, y) to (sx x + tx, sy y + ty) with sx = 0.875 / width, tx = 0.0625 - sx x
// (likewise y); rows 2 and 3 are (0, 0, 0, 1). An empty rect (width or height <= 0) has no such
// mapping: it gives the matrix that sends every point to the mask's transparent corner, so nothing
// infinite or NaN ever reaches the device.
Matrix4x4f CalculateGUIClipTextureMatrix(const Rectf& rect);
// Makes the rect (in the current clip's space) the clip of what is drawn next; false when it is
// empty, in which case the drawing primitives draw nothing until the next call.
bool SetGUIClipTextureMatrix(const Rectf& rect);
const Rectf& GetGUIClipRect(); // (0, 0, 1, 1) before the first call
bool IsGUIClipEmpty();

// A texture through the blend material with unscaled borders (floats truncated to whole pixels);
// nothing under an empty clip.
void DrawGUITextureWithBorders(const Rectf& rect, Texture* texture, float left, float right, float top,
                               float bottom, const ColorRGBAf& color);
// A plain rect of the built-in white texture through the blend material.
void DrawGUIWhiteRect(const Rectf& rect, const ColorRGBAf& color);
