// One rendering of the geometry in a shader: its fixed-function state, GPU programs, texture
// stages and tags, applied to the device when a material draws with it.
#pragma once

#include "External/prismal/Library/ShaderParserTree.h"
#include "External/prismal/Runtime/ShaderState.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"

#include <string>

struct TextureCombinersSetup;

namespace Prismal
{
class PropertySheet;
class TexEnv;
// A runtime texture stage has the parsed stage's fields and layout; the device reads them directly.
typedef ParserTextureStage TextureStage;

// Light modes, the values of the "LIGHTMODE" tag.
enum LightMode
{
    kLightModeAlways = 0, kLightModeVertex, kLightModeVertexLM, kLightModeVertexLMRGBM, kLightModeForwardBase,
    kLightModeForwardAdd, kLightModePrePassBase, kLightModePrePassFinal, kLightModeShadowCaster,
    kLightModeShadowCollector, kLightModeCount
};
extern const char* const kLightModeNames[kLightModeCount];

class Pass
{
public:
    explicit Pass(PassType kind);
    Pass(const Pass&) = delete;
    Pass& operator=(const Pass&) = delete;
    void Retain() { ++m_RefCount; }
    void Release();
    int GetRefCount() const { return m_RefCount; }

    // The channels to draw with, or null (UsePass placeholders, grab passes).
    const ChannelAssigns* ApplyPass(PropertySheet* sheet);
    int ProcessTags();
    bool IsSupported(PropertySheet* sheet);
    void ComputeChannels(PropertySheet* sheet);
    uint32_t GetSourceChannels(PropertySheet* sheet);
    void ReleaseDeviceResources();
    TexEnv* GetStageTexEnv(int stage, PropertySheet* sheet);

    int GetLightMode() const { return int(m_Flags >> 16); }
    // The "LIGHTMODE" tag's value ID, or -1.
    int GetLightModeTagValue() const;

    ShaderState state;
    ChannelAssigns channels;
    uint32_t programChannels = 0;
    std::string name;
    PassType kind;
    int stageCount = 0;
    TextureStage* stages = nullptr; // stageCount entries, owned
    TextureCombinersSetup* combiners = nullptr; // device's, created on the first support test
    uint32_t m_Flags = 0; // light mode in bits 16-31, bit 0 soft vegetation
    TagMap tags;
    int grabTextureName = -1;

private:
    ~Pass();
    int m_RefCount = 1; // passes are shared on the main thread only
};

// Grab-pass textures are returned to the temporary pool after each camera (none are made until
// render textures exist).
void ReleaseGrabPassTextures();
void ClearGrabPassTextures();
} // namespace Prismal
