// The engine's small default textures, built once at start-up: plain colours, grey ramps, a flat
// normal map, random rotations, a halo falloff, the light attenuation lookup, grey defaults per
// dimension and the dither-mask volume. Most are bound to the device's built-in texture
// environments so that shader properties of those names always have a texture.
#pragma once

#include "Runtime/Textures/TextureFormat.h"

#include <cstdint>

class Texture2D;
class Texture3D;
class Cubemap;

// Builds everything on the first call; later calls do nothing.
void InitializeBuiltinTextures();
Texture2D* GetWhiteTexture();
Texture2D* GetLightAttenuationTexture();
Texture2D* GetHaloFalloffTexture();
Texture3D* GetDitherMaskTexture();
unsigned int GetBlackTextureID();
// The GPU texture ID of the grey default of a texture dimension (0-5); 0 where none was built.
unsigned int GetDefaultTextureIDForDimension(int dimension);

// Texture builders: a hidden texture, a callback per texel in memory order, then the upload.
typedef void BuildTextureCallback(Texture2D* texture, uint8_t* pixel, int x, int y, int width, int height);
typedef void BuildTexture16Callback(Texture2D* texture, uint16_t* pixel, int x, int y, int width, int height);
typedef void BuildTexture3DCallback(uint8_t* pixel, int x, int y, int z, int width, int height, int depth);
typedef void BuildCubemapCallback(uint8_t* pixel, float directionX, float directionY, float directionZ);
Texture2D* BuildTexture(int width, int height, TextureFormat format, BuildTextureCallback* callback, bool mipMaps);
Texture2D* BuildTexture16(int width, int height, TextureFormat format, BuildTexture16Callback* callback, bool mipMaps);
Texture3D* BuildTexture3D(int width, int height, int depth, TextureFormat format, BuildTexture3DCallback* callback);
Cubemap* BuildCubemap(int size, TextureFormat format, BuildCubemapCallback* callback);

// The engine's normalised light attenuation at t = distance / range: 1 / (25 t + 1) below 0.64,
// faded linearly to 0 at 1.
float LightAttenuateNormalized(float t);

// Texel (x, y) of slice 0-15 of the 4x4x16 dither-mask volume: 255 or 0.
uint8_t DitherMaskTexel(int x, int y, int slice);

// The generator behind the random-rotation texture (xorshift128), seeded for seed 0.
struct BuiltinTextureRandom
{
    uint32_t x = 0, y = 1, z = 0x6C078966u, w = 0x714ACB3Fu;
    uint32_t Next()
    {
        const uint32_t t = x ^ (x << 11);
        x = y;
        y = z;
        z = w;
        w = w ^ (w >> 19) ^ t ^ (t >> 8);
        return w;
    }
};
