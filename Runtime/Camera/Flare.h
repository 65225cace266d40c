// Flare: the elements of one lens flare (textured quads laid along the line from the light through
// the screen centre). The engine registers no flare asset class: a flare is described in the text of
// a TextAsset that a light's flare reference points at, and read here once per asset.
//
// The description, one statement per line ('#' starts a comment):
//   texture <name>        the flare texture: a built-in Texture2D or a loaded one of that name
//   layout <int>          how the texture is cut into images (0, 1, or n: (n-1) x (n-1) cells)
//   fog <0|1>             whether fog dims the flare
//   element <image> <position> <size> <r> <g> <b> <a> [flags]
//                         flags: any of the letters l (use light colour), r (rotate), z (zoom),
//                         f (fade)
#pragma once

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Utilities/Color.h"

#include <string>
#include <vector>

class Texture;

struct FlareElement
{
    int imageIndex = 0;
    float position = 0.0f; // along the flare line: 0 the light, 1 the screen centre, 2 mirrored
    float size = 10.0f;
    ColorRGBAf color{1.0f, 1.0f, 1.0f, 1.0f};
    bool useLightColor = false;
    bool rotate = false;
    bool zoom = false;
    bool fade = false;
};

struct Flare
{
    std::vector<FlareElement> elements;
    PPtr<Texture> texture;
    int textureLayout = 0;
    bool useFog = false;
    float halfTexelX = -1.0f, halfTexelY = -1.0f; // -1 until first drawn

    std::string textureName; // resolved by the flare manager into `texture`

    // Reads a description; false with `error` naming the line and the fault, the flare unchanged.
    bool Parse(const std::string& text, std::string& error);
};

// The image rectangle (u and v ranges) of image `index` for a texture layout, inset by the half
// texel size.
void GetFlareImageRect(int layout, int index, float htx, float hty, float& uMin, float& uMax, float& vMin, float& vMax);
