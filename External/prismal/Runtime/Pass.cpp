/*
 * Applies one pass of a shader to the device and works out which mesh channels the draw needs.
 * ApplyPass sets the fixed-function state and programs through `state`, then uses texture
 * combiners if that left no shader active. IsSupported and ApplyPass both create the combiners
 * when the pointer is null, and ReleaseDeviceResources resets it. ProcessTags has to run before
 * GetLightMode is read, since it packs the tags into m_Flags.
 */
#include "External/prismal/Runtime/Pass.h"

#include "External/prismal/Library/ShaderTags.h"
#include "External/prismal/Runtime/Program.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Utilities/LogAssert.h"

#include <cctype>
#include <string>
#include <strings.h>

namespace Prismal
{
// The order must match the LightMode enum, because ProcessTags uses the index of the matching name
// as the mode: "FORWARDADD" at index 5 gives kLightModeForwardAdd.
const char* const kLightModeNames[kLightModeCount] = {"ALWAYS",      "VERTEX",       "VERTEXLM",        "VERTEXLMRGBM",
                                                      "FORWARDBASE", "FORWARDADD",   "PREPASSBASE",     "PREPASSFINAL",
                                                      "SHADOWCASTER", "SHADOWCOLLECTOR"};

namespace
{
int LightModeTagID()
{
    static const int id = GetShaderTagID("LIGHTMODE");
    return id;
}

int TagValue(const TagMap& tags, int tag)
{
    // -1 marks an absent tag; callers test for it before they ask for the value's name.
    auto found = tags.find(tag);
    return found != tags.end() ? found->second : -1;
}

// Binds the channels a stage's texgen needs (sphere and cube modes read normals, object linear
// nothing, the rest the first texture coordinates into set `set`).
void BindStageChannels(ChannelAssigns& channels, int texGen, int set)
{
    switch (texGen)
    {
    case kTexGenSphereMap:
    case kTexGenCubeReflect:
    case kTexGenCubeNormal:
        channels.Bind(kShaderChannelNormal, kVertexCompNormal);
        break;
    case kTexGenObject:
        break;
    default:
        // The set number is added to the first texture coordinate component, so set 2 fills the
        // third one. The mesh source is the first set whatever the target.
        channels.Bind(kShaderChannelTexCoord0, kVertexCompTexCoord0 + set);
        break;
    }
}
} // namespace

Pass::Pass(PassType passKind) : kind(passKind) {}

Pass::~Pass()
{
    delete[] stages;
    ReleaseDeviceResources();
}

void Pass::Release()
{
    // The count starts at 1 for the creator, so a Release without an earlier Retain destroys the
    // pass. The decrement is not atomic.
    if (--m_RefCount == 0)
        delete this;
}

int Pass::GetLightModeTagValue() const
{
    return TagValue(tags, LightModeTagID());
}

const ChannelAssigns* Pass::ApplyPass(PropertySheet* sheet)
{
    if (kind != kPassNormal)
        // A UsePass placeholder applies nothing; a grab pass copies the screen into a texture of
        // the current camera, and no camera renders until the rendering subsystem exists.
        return nullptr;
    // This has to come before the IsShaderActive test below, because it is what sets or clears the
    // shaders on the device.
    const ChannelAssigns* programChannelsInUse = state.Apply(sheet);
    GfxDevice& device = GetGfxDevice();
    if (combiners == nullptr)
        // Dropped with the device's resources; made again on first use.
        combiners = device.CreateTextureCombiners(stageCount, stages, sheet);
    if (!device.IsShaderActive() && combiners != nullptr)
        device.SetTextureCombiners(combiners, sheet);
    // The chosen vertex variant's own channels win. The pass's channels serve when there is no
    // such variant.
    return programChannelsInUse != nullptr ? programChannelsInUse : &channels;
}

int Pass::ProcessTags()
{
    int mode = kLightModeAlways;
    const int value = GetLightModeTagValue();
    // Without a tag the lighting switch decides: a lit pass counts as vertex lit, an unlit one is
    // always drawn.
    if (value == -1)
        mode = state.lighting ? kLightModeVertex : kLightModeAlways;
    else
    {
        const char* text = GetShaderTagName(value);
        // -1 means no match yet and also ends the loop at the first match. The comparison ignores
        // case.
        mode = -1;
        for (int i = 0; i < kLightModeCount && mode < 0; ++i)
            if (strcasecmp(text, kLightModeNames[i]) == 0)
                mode = i;
        if (mode < 0)
        {
            ErrorString(std::string("Invalid lightMode: ") + text);
            // An unknown name falls back to a valid mode, so -1 never reaches the upper bits of
            // m_Flags.
            mode = kLightModeAlways;
        }
    }
    uint32_t softVegetation = 0;
    static const int requireOptions = GetShaderTagID("REQUIREOPTIONS");
    const int options = TagValue(tags, requireOptions);
    if (options != -1)
    {
        std::string upper = GetShaderTagName(options);
        for (char& c : upper)
            c = char(std::toupper(static_cast<unsigned char>(c)));
        // A substring search, so the option is found among others in the same value and in any
        // letter case.
        if (upper.find("SOFTVEGETATION") != std::string::npos)
            softVegetation = 1;
    }
    // "ForwardBase" (4) with soft vegetation gives (4 << 16) | 1 = 0x40001, and GetLightMode
    // shifts it back to 4.
    m_Flags = (uint32_t(mode) << 16) | softVegetation;
    return mode;
}

bool Pass::IsSupported(PropertySheet* sheet)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    if (kind == kPassUse)
        return false;
    if (kind == kPassGrab)
        return caps.hasRenderToTexture && (caps.npotRT == 1 || caps.npotRT == 2) && caps.flagPassSupport;
    // On a device without fixed function, one program alone is not enough, as nothing could stand
    // in for the other half.
    const bool bothPrograms = state.programs[kProgramVertex] != nullptr && state.programs[kProgramFragment] != nullptr;
    if (!(caps.hasFixedFunction || bothPrograms) || !state.IsSupported())
        return false;
    if (combiners != nullptr)
        return true;
    // Creating the combiners is itself the test. A success is kept for ApplyPass, and later calls
    // return true above without creating them again.
    combiners = GetGfxDevice().CreateTextureCombiners(stageCount, stages, sheet);
    return combiners != nullptr;
}

void Pass::ComputeChannels(PropertySheet* sheet)
{
    channels.Bind(kShaderChannelVertex, kVertexCompVertex);
    if (state.lighting)
        channels.Bind(kShaderChannelNormal, kVertexCompNormal);
    if (state.colorMaterial != kColorMatUnknown)
        channels.Bind(kShaderChannelColor, kVertexCompColor);
    // Each stage gets its own coordinate set, numbered by the stage. Without a sheet the texgen
    // stays -1.
    for (int i = 0; i < stageCount; ++i)
    {
        int dimension = -1, texGen = -1;
        if (sheet != nullptr)
            sheet->GetTexEnvKind(stages[i].textureProperty, &dimension, &texGen);
        BindStageChannels(channels, texGen, i);
    }
    Program* fragment = state.programs[kProgramFragment];
    // With a vertex program present, the fragment program's textures add no channels here.
    if (fragment == nullptr || state.programs[kProgramVertex] != nullptr)
        return;
    // A fragment program alone samples its texture parameters from generated coordinates.
    for (int v = 0; v < fragment->GetVariantCount(); ++v)
    {
        const GpuProgramParameters& parameters = fragment->GetVariant(v)->GetParameters(0);
        for (const auto& texture : parameters.GetTextureParams())
        {
            int dimension = -1, texGen = -1;
            if (sheet != nullptr)
                sheet->GetTexEnvKind(texture.m_Name, &dimension, &texGen);
            // The set follows the texture's index in the program rather than its place in the
            // list, so a texture with index 3 binds the fourth set.
            BindStageChannels(channels, texGen, texture.m_Index);
        }
    }
}

uint32_t Pass::GetSourceChannels(PropertySheet* sheet)
{
    // An empty target mask means no channels were declared or computed yet. ComputeChannels binds
    // at least the position, so later calls take the other branch.
    if (channels.GetTargetMask() == 0)
        ComputeChannels(sheet);
    else
    {
        if (state.programs[kProgramVertex] == nullptr)
        {
            const int source = channels.GetSourceForTarget(kVertexCompTexCoord);
            if (source != -1)
                for (int i = 0; i < stageCount; ++i)
                {
                    TexEnv* own = sheet != nullptr ? sheet->FindTexEnv(stages[i].textureProperty) : nullptr;
                    // The generic texture coordinate is spread over the stages. With two stages
                    // and no texgen, its source feeds sets 0 and 1; a stage whose texture
                    // generates its own coordinates is skipped.
                    if (own == nullptr || own->texGenMode == kTexGenNone)
                        channels.Bind(source, kVertexCompTexCoord0 + i);
                }
        }
        // The generic target goes only after its source was read above. The position is bound even
        // if the declared channels left it out.
        channels.Unbind(kVertexCompTexCoord);
        channels.Bind(kShaderChannelVertex, kVertexCompVertex);
    }
    return channels.GetSourceMask() | programChannels;
}

void Pass::ReleaseDeviceResources()
{
    state.ReleasePrograms();
    // The device may already be gone when a pass is destroyed. The pointer is cleared in either
    // case, so ApplyPass makes new combiners instead of using stale ones.
    if (combiners != nullptr && IsGfxDeviceValid())
        GetGfxDevice().DeleteTextureCombiners(combiners);
    combiners = nullptr;
}

TexEnv* Pass::GetStageTexEnv(int stage, PropertySheet* sheet)
{
    if (stage < 0 || stage >= stageCount || sheet == nullptr)
        return nullptr;
    TexEnv* env = sheet->GetTexEnv(stages[stage].textureProperty, kTexDimAny);
    if (env != nullptr && stages[stage].matrixProperty != -1)
    {
        // The stage's matrix is written into the sheet's texture entry, which therefore no longer
        // counts as identity. A stage without a matrix property leaves the entry as it is.
        env->matrixProperty = stages[stage].matrixProperty;
        env->identity = false;
    }
    return env;
}

void ReleaseGrabPassTextures() {}
void ClearGrabPassTextures() {}
} // namespace Prismal
