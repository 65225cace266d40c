/*
 * Creates small procedural textures on the CPU and makes them reachable in three ways: by shader
 * environment name, by instance ID through the getters, and by GPU texture ID per dimension.
 * InitializeBuiltinTextures drives the work: a builder allocates a hidden texture, runs a texel
 * callback over its memory and uploads the result, then RegisterBuiltin or g_Builtins records it.
 * The getters read g_Builtins, so before initialisation they give null or 0. A failed build
 * returns null, which the registering and clamping helpers accept, so the remaining textures are
 * still built.
 */
#include "Runtime/Textures/Assets/BuiltinTextures.h"

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Shaders/BuiltinShaderParamNames.h"
#include "Runtime/Shaders/BuiltinShaderParamValues.h"
#include "Runtime/Shaders/TexEnv.h"
#include "Runtime/Textures/Assets/Cubemap.h"
#include "Runtime/Textures/Assets/Texture2D.h"
#include "Runtime/Textures/Assets/Texture3D.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace
{
const int kHideFlags = 13;
// Row-major 4x4 pattern. Thresholds 0-6 switch on one by one through slices 1-7. The 7 and the 9s
// are never below the compared value, which is at most 7, so those texels are set only in slices
// 8-15.
const int kDitherThresholds[16] = {0, 9, 3, 9, 9, 4, 9, 7, 2, 9, 1, 9, 9, 6, 9, 5};

// Instance IDs are kept instead of pointers, so a getter looks the object up at each call; 0
// stands for a texture that was not built. defaultIDs holds GPU texture IDs instead, indexed by
// dimension: 2 for 2D, 3 for volumes, 4 for cube maps, and 5 repeating the 2D one.
struct BuiltinTextureState
{
    bool built = false;
    int white = 0, black = 0, lightAttenuation = 0, haloFalloff = 0, ditherMask = 0;
    BuiltinTextureRandom random;
    unsigned int defaultIDs[6] = {0, 0, 0, 0, 0, 0};
};
BuiltinTextureState g_Builtins;

template<class T>
T* Resolve(int instanceID)
{
    return instanceID ? dynamic_pptr_cast<T>(FindObjectInIDMap(instanceID)) : nullptr;
}

// Binds the texture to the device's built-in environment of that name and writes its texel size
// into the built-in vector "<name>_TexelSize".
void RegisterBuiltin(Texture* texture, const char* name)
{
    if (!texture)
        return;
    const int environment = BuiltinShaderParamNames::Find(BuiltinShaderParamNames::kTexEnv, name);
    const int vector = BuiltinShaderParamNames::Find(BuiltinShaderParamNames::kVector,
                                                     (std::string(name) + "_TexelSize").c_str());
    // A negative index means the device has no environment of this name, so there is nothing to
    // bind to.
    if (environment < 0)
        return;
    Prismal::TextureDescription description;
    texture->Describe(description);
    GetBuiltinShaderParamValues().texEnvs[environment].SetTextureWithTexelSize(&description, nullptr, vector);
}

// Makes lookups past either end read the edge texel instead of blending with the opposite end. The
// mode is only a stored field until ApplySamplingSettings is called, so both steps are needed on a
// texture that is already built.
void SetWrapClamp(Texture* texture)
{
    if (!texture)
        return;
    texture->GetSettings().m_WrapMode = 1;
    texture->ApplySamplingSettings();
}

// Maps -1..1 to 0..255 with rounding and clamps values outside: -1 gives 0, 0 gives 128 and 1
// gives 255.
uint8_t QuantizeSigned(float v)
{
    const float unit = v * 0.5f + 0.5f;
    if (unit > 1.0f)
        return 255;
    return uint8_t(std::max(unit, 0.0f) * 255.0f + 0.5f);
}

void FillRGBA(uint8_t* pixel, uint8_t r, uint8_t g, uint8_t b, uint8_t a)
{
    pixel[0] = r;
    pixel[1] = g;
    pixel[2] = b;
    pixel[3] = a;
}

// Read back as value / 255 * 2 - 1, 127 is about -0.004 and 255 is 1, so the normal points along
// +z.
void BumpTexel(Texture2D*, uint8_t* p, int, int, int, int) { FillRGBA(p, 127, 127, 255, 127); }
void WhiteTexel(Texture2D*, uint8_t* p, int, int, int, int) { FillRGBA(p, 255, 255, 255, 255); }
void BlackTexel(Texture2D*, uint8_t* p, int, int, int, int) { FillRGBA(p, 0, 0, 0, 0); }
void RedTexel(Texture2D*, uint8_t* p, int, int, int, int) { FillRGBA(p, 255, 0, 0, 0); }
void GrayTexel(Texture2D*, uint8_t* p, int, int, int, int) { FillRGBA(p, 127, 127, 127, 127); }
void GreyDefaultTexel(Texture2D*, uint8_t* p, int, int, int, int) { FillRGBA(p, 128, 128, 128, 128); }
void GreyRampTexel(Texture2D*, uint8_t* p, int x, int, int, int)
{
    // The cast keeps the low 8 bits, so the ramp is exact for a width of 256 (x = 255 gives 255);
    // a wider texture would start again from 0.
    const uint8_t v = uint8_t(x);
    FillRGBA(p, v, v, v, v);
}

void RandomRotationTexel(Texture2D*, uint8_t* p, int, int, int, int)
{
    // Each texel draws one number from the shared generator, so the pattern depends on the texel
    // order and on the generator's state when the build starts.
    const uint32_t w = g_Builtins.random.Next();
    // The low 23 bits are scaled to 0..1 and then to a full turn in radians.
    const float angle = float(w & 0x7FFFFF) * 1.1920930376e-7f * 6.2831855f;
    const float s = std::sin(angle), c = std::cos(angle);
    // Stores the 2x2 rotation matrix row by row: cos, -sin, sin, cos. An angle of 0 gives 255,
    // 128, 128, 255.
    FillRGBA(p, QuantizeSigned(c), QuantizeSigned(-s), QuantizeSigned(s), QuantizeSigned(c));
}

// Brightness falls with the squared distance from the centre texel and is 0 from the unit circle
// outwards. In the 64x64 build, (32, 32) gives 255, (48, 32) has d = 0.25 and gives 191, and (0,
// 32) gives 0. Width and height must be at least 2, or the half sizes used as divisors become 0.
void HaloTexel(Texture2D*, uint8_t* p, int x, int y, int width, int height)
{
    const int hw = width / 2, hh = height / 2;
    const float dx = float(x - hw) / float(hw), dy = float(y - hh) / float(hh);
    const float d = std::min(1.0f, dx * dx + dy * dy);
    *p = uint8_t(255.0f * (1.0f - d) + 0.5f);
}

// Tabulates the curve over t = x / width: texel 0 holds 255, and texel 512 of 1024 is t = 0.5, 1 /
// 13.5, stored as 19.
void Attenuation8Texel(Texture2D*, uint8_t* p, int x, int, int width, int)
{
    *p = uint8_t(LightAttenuateNormalized(float(x) / float(width)) * 255.0f + 0.5f);
}

void Attenuation16Texel(Texture2D*, uint16_t* p, int x, int, int width, int)
{
    *p = uint16_t(LightAttenuateNormalized(float(x) / float(width)) * 65535.0f + 0.5f);
}

void GreyVolumeTexel(uint8_t* p, int, int, int, int, int, int) { FillRGBA(p, 128, 128, 128, 128); }
void GreyCubeTexel(uint8_t* p, float, float, float) { FillRGBA(p, 128, 128, 128, 128); }

void DitherTexel(uint8_t* p, int x, int y, int z, int, int, int)
{
    *p = DitherMaskTexel(x, y, z);
}

Texture2D* NewHiddenTexture2D()
{
    Texture2D* texture = CreateTexture2DObject(kInstantiateOrCreateFromCodeAwakeFromLoad, kMemTexture);
    if (texture)
        texture->SetHideFlags(kHideFlags);
    return texture;
}

void UploadBuilt(Texture2D* texture, bool mipMaps)
{
    if (mipMaps)
        texture->ApplyImageData();
    else
        texture->ApplyImageDataKeepMips();
}
} // namespace

uint8_t DitherMaskTexel(int x, int y, int slice)
{
    // Slice i (0-7) sets the texels whose threshold is below i; slice 15 - i is its complement.
    const int threshold = kDitherThresholds[(y & 3) * 4 + (x & 3)];
    // Slice 3 sets the three texels with thresholds 0, 1 and 2; slice 12 sets the other 13.
    // Coverage grows from 0 texels at slice 0 to 7 at slice 7, 9 at slice 8 and all 16 at slice
    // 15.
    if (slice < 8)
        return threshold < slice ? 255 : 0;
    return uint8_t(~(threshold < 15 - slice ? 255 : 0));
}

float LightAttenuateNormalized(float t)
{
    if (t >= 1.0f)
        return 0.0f;
    // At t = 0 this is 1 and at 0.64 it is 1/17. The fade factor starts at 1 there, so the two
    // parts join without a step; at t = 0.82 it is 0.5, giving about 0.023.
    const float attenuation = 1.0f / (25.0f * t + 1.0f);
    const float fadeStart = 0.64f;
    if (t < fadeStart)
        return attenuation;
    // The curve never reaches 0 by itself: scale it down linearly over the last stretch.
    return attenuation * (1.0f - (t - fadeStart) / (1.0f - fadeStart));
}

namespace
{
// The pointer steps by the format's bytes per pixel, counted in Pixel units (rounded down).
template<class Pixel, class Callback>
Texture2D* BuildTextureOf(int width, int height, TextureFormat format, Callback* callback, bool mipMaps)
{
    Texture2D* texture = NewHiddenTexture2D();
    if (!texture)
        return nullptr;
    // On failure the new object is destroyed here, so the caller gets either a filled, uploaded
    // texture or null and has nothing to release.
    if (!texture->InitTexture(width, height, format, mipMaps ? Texture2D::kMipMapFlag : 0, 1))
    {
        DestroySingleObject(texture);
        return nullptr;
    }
    texture->GetSettings().m_Aniso = 0;
    // For four-byte RGBA32 seen as uint8_t the step is 4, and for Alpha8 it is 1. The lower bound
    // of 1 keeps the pointer moving when the format is smaller than Pixel.
    const int step = std::max(GetBytesFromTextureFormat(format) / int(sizeof(Pixel)), 1);
    Pixel* pixel = reinterpret_cast<Pixel*>(texture->GetRawImageData());
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x, pixel += step)
            callback(texture, pixel, x, y, width, height);
    // Gets the same mipMaps value that chose kMipMapFlag above, so the kind of upload matches the
    // storage allocated.
    UploadBuilt(texture, mipMaps);
    return texture;
}
} // namespace

Texture2D* BuildTexture(int width, int height, TextureFormat format, BuildTextureCallback* callback, bool mipMaps)
{
    return BuildTextureOf<uint8_t>(width, height, format, callback, mipMaps);
}

Texture2D* BuildTexture16(int width, int height, TextureFormat format, BuildTexture16Callback* callback, bool mipMaps)
{
    return BuildTextureOf<uint16_t>(width, height, format, callback, mipMaps);
}

Texture3D* BuildTexture3D(int width, int height, int depth, TextureFormat format, BuildTexture3DCallback* callback)
{
    Texture3D* texture = CreateTexture3DObject(kInstantiateOrCreateFromCodeAwakeFromLoad);
    if (!texture)
        return nullptr;
    texture->SetHideFlags(kHideFlags);
    if (!texture->InitTexture(width, height, depth, format, false))
    {
        DestroySingleObject(texture);
        return nullptr;
    }
    const int bytes = GetBytesFromTextureFormat(format);
    uint8_t* pixel = texture->GetImageDataPointer();
    // Slices lie one after another and x moves fastest: in the 4x4x16 one-byte dither volume,
    // slice z starts at byte 16 * z.
    for (int z = 0; z < depth; ++z)
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x, pixel += bytes)
                callback(pixel, x, y, z, width, height, depth);
    texture->ApplyImageData(false);
    return texture;
}

Cubemap* BuildCubemap(int size, TextureFormat format, BuildCubemapCallback* callback)
{
    Cubemap* cubemap = CreateCubemapObject(kInstantiateOrCreateFromCodeAwakeFromLoad);
    if (!cubemap)
        return nullptr;
    cubemap->SetHideFlags(kHideFlags);
    // InitTexture accepts only power-of-two sizes, so any other size ends in null here.
    if (!cubemap->InitTexture(size, size, format, 0, 6))
    {
        DestroySingleObject(cubemap);
        return nullptr;
    }
    const int bytes = GetBytesFromTextureFormat(format);
    for (int face = 0; face < 6; ++face)
    {
        uint8_t* pixel = cubemap->GetRawImageData(face);
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x, pixel += bytes)
            {
                // Coordinates are taken at the texel's lower edge, not its centre: size 4 gives
                // -1, -0.5, 0 and 0.5.
                const float u = 2.0f * float(x) / float(size) - 1.0f;
                const float v = 2.0f * float(y) / float(size) - 1.0f;
                float d[3];
                // Faces run +x, -x, +y, -y, +z, -z. The major axis is exactly 1 or -1 and the
                // direction is not normalised; a size of 1 has u = v = -1, so face 0 passes (1, 1,
                // 1).
                switch (face)
                {
                case 0: d[0] = 1; d[1] = -v; d[2] = -u; break;
                case 1: d[0] = -1; d[1] = -v; d[2] = u; break;
                case 2: d[0] = u; d[1] = 1; d[2] = v; break;
                case 3: d[0] = u; d[1] = -1; d[2] = -v; break;
                case 4: d[0] = u; d[1] = -v; d[2] = 1; break;
                default: d[0] = -u; d[1] = -v; d[2] = -1; break;
                }
                callback(pixel, d[0], d[1], d[2]);
            }
    }
    cubemap->ApplyImageDataKeepMips();
    cubemap->GetSettings().m_WrapMode = 1;
    cubemap->ApplySamplingSettings();
    return cubemap;
}

void InitializeBuiltinTextures()
{
    if (g_Builtins.built)
        return;
    // Set before the building starts, so a texture that fails to build is not tried again by a
    // later call.
    g_Builtins.built = true;
    const GraphicsCaps& caps = GetGraphicsCaps();

    RegisterBuiltin(BuildTexture(4, 4, kTexFormatRGBA32, &BumpTexel, false), "bump");

    Texture2D* white = BuildTexture(4, 4, kTexFormatRGBA32, &WhiteTexel, false);
    g_Builtins.white = white ? white->GetInstanceID() : 0;
    RegisterBuiltin(white, "white");

    Texture2D* black = BuildTexture(4, 4, kTexFormatRGBA32, &BlackTexel, false);
    g_Builtins.black = black ? black->GetInstanceID() : 0;
    // One black texture serves all these names, so a lightmap lookup with nothing else bound reads
    // zero.
    for (const char* name : {"black", "lightmap", "mirel_Lightmap", "mirel_LightmapInd", "mirel_LightmapThird"})
        RegisterBuiltin(black, name);

    RegisterBuiltin(BuildTexture(16, 16, kTexFormatRGBA32, &RandomRotationTexel, false), "mirel_RandomRotation16");
    // The only texture here that is built with a mip chain.
    RegisterBuiltin(BuildTexture(4, 4, kTexFormatRGBA32, &RedTexel, true), "red");

    Texture2D* gray = BuildTexture(4, 4, kTexFormatRGBA32, &GrayTexel, false);
    RegisterBuiltin(gray, "gray");
    RegisterBuiltin(gray, "grey");

    Texture2D* ramp = BuildTexture(256, 2, kTexFormatRGBA32, &GreyRampTexel, false);
    SetWrapClamp(ramp);
    RegisterBuiltin(ramp, "grayscaleRamp");
    RegisterBuiltin(ramp, "greyscaleRamp");

    // The halo and the attenuation lookup are not registered under a shader name; callers reach
    // them through their getters.
    Texture2D* halo = BuildTexture(64, 64, kTexFormatAlpha8, &HaloTexel, false);
    g_Builtins.haloFalloff = halo ? halo->GetInstanceID() : 0;
    SetWrapClamp(halo);

    // No device of this system reports a 16-bit attenuation format.
    const bool attenuation16 = false;
    Texture2D* attenuation = attenuation16 ? BuildTexture16(1024, 1, kTexFormatAlpha16, &Attenuation16Texel, false)
                                           : BuildTexture(1024, 1, kTexFormatAlpha8, &Attenuation8Texel, false);
    g_Builtins.lightAttenuation = attenuation ? attenuation->GetInstanceID() : 0;
    SetWrapClamp(attenuation);

    Texture2D* grey2D = BuildTexture(16, 16, kTexFormatRGBA32, &GreyDefaultTexel, false);
    g_Builtins.defaultIDs[2] = grey2D ? unsigned(grey2D->GetTextureID()) : 0;
    // Where the device lacks volume or cube textures, the matching entry stays 0.
    if (caps.has3DTextures)
        if (Texture3D* grey3D = BuildTexture3D(1, 1, 1, kTexFormatRGBA32, &GreyVolumeTexel))
            g_Builtins.defaultIDs[3] = unsigned(grey3D->GetTextureID());
    if (caps.hasCubemaps)
        if (Cubemap* greyCube = BuildCubemap(1, kTexFormatRGBA32, &GreyCubeTexel))
            g_Builtins.defaultIDs[4] = unsigned(greyCube->GetTextureID());
    if (caps.has3DTextures)
        if (Texture3D* dither = BuildTexture3D(4, 4, 16, kTexFormatAlpha8, &DitherTexel))
        {
            // Point filtering keeps each lookup at exactly 0 or 255; blending neighbouring texels
            // or slices would give values in between.
            dither->GetSettings().m_FilterMode = 0;
            dither->GetSettings().m_Aniso = 0;
            dither->ApplySamplingSettings();
            g_Builtins.ditherMask = dither->GetInstanceID();
            RegisterBuiltin(dither, "_DitherMaskLOD");
        }
    // Must follow the assignment of entry 2, which it copies.
    g_Builtins.defaultIDs[5] = g_Builtins.defaultIDs[2];
}

Texture2D* GetWhiteTexture()
{
    return Resolve<Texture2D>(g_Builtins.white);
}

Texture2D* GetLightAttenuationTexture()
{
    return Resolve<Texture2D>(g_Builtins.lightAttenuation);
}

Texture2D* GetHaloFalloffTexture()
{
    return Resolve<Texture2D>(g_Builtins.haloFalloff);
}

Texture3D* GetDitherMaskTexture()
{
    return Resolve<Texture3D>(g_Builtins.ditherMask);
}

unsigned int GetBlackTextureID()
{
    // The stored value is an instance ID, so the object has to be found before its GPU ID can be
    // read; 0 is returned if it cannot be.
    Texture2D* black = Resolve<Texture2D>(g_Builtins.black);
    return black ? unsigned(black->GetTextureID()) : 0;
}

unsigned int GetDefaultTextureIDForDimension(int dimension)
{
    return dimension >= 0 && dimension < 6 ? g_Builtins.defaultIDs[dimension] : 0;
}
