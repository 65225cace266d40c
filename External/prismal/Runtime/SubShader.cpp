/*
 * Holds a subshader's passes and reduces them to what the device can run and what the renderer
 * asks about: light mode flags, shadow passes and source channels. The list owns one reference to
 * each pass, so passes shared between subshaders are retained for each list they enter.
 * RemoveUnsupportedPasses settles the list and its usable count, and ClassifyPasses then derives
 * the flags and the two shadow pass pointers that the ApplyShadow calls use. Those pointers borrow
 * from the list, so classify again after changing it.
 */
#include "External/prismal/Runtime/SubShader.h"

#include "External/prismal/Library/ShaderTags.h"
#include "External/prismal/Runtime/Pass.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"

#include <strings.h>

namespace Prismal
{
namespace
{
struct SubShaderTagIDs
{
    int shadowCaster = GetShaderTagID("SHADOWCASTER");
    int shadowCollector = GetShaderTagID("SHADOWCOLLECTOR");
    int vertexLMRGBM = GetShaderTagID("VertexLMRGBM");
    int forceNoShadowCasting = GetShaderTagID("ForceNoShadowCasting");
    int trueValue = GetShaderTagID("true");
};

// Looked up once; the static's initialisation is thread-safe.
const SubShaderTagIDs& TagIDs()
{
    static const SubShaderTagIDs ids;
    return ids;
}

bool IsShadowPass(const Pass& pass)
{
    const int value = pass.GetLightModeTagValue();
    return value != -1 && (value == TagIDs().shadowCaster || value == TagIDs().shadowCollector);
}
} // namespace

SubShader::~SubShader()
{
    for (Pass* pass : passes)
        pass->Release();
}

SubShader* SubShader::Create(const SubShader& other)
{
    SubShader* copy = new SubShader();
    for (Pass* pass : other.passes)
    {
        pass->Retain();
        copy->passes.push_back(pass);
    }
    // Counts every shared pass, including shadow passes that the source keeps in its list but no
    // longer counts.
    copy->passCount = int(copy->passes.size());
    copy->tags = other.tags;
    copy->channelsRead = other.channelsRead;
    copy->lod = other.lod;
    copy->castsShadows = other.castsShadows;
    return copy;
}

void SubShader::AddPass(Pass* pass)
{
    passes.push_back(pass);
    ++passCount;
}

int SubShader::AddPassesNamed(const std::string& name, SubShader& target) const
{
    int added = 0;
    for (Pass* pass : passes)
        if (pass->name == name)
        {
            // AddPass takes over a reference, so the target needs one of its own. The target must
            // not be this subshader, because AddPass would grow the list being walked.
            pass->Retain();
            target.AddPass(pass);
            ++added;
        }
    return added;
}

void SubShader::InsertPassFirst(Pass* pass)
{
    pass->Retain();
    passes.insert(passes.begin(), pass);
    ++passCount;
}

bool SubShader::RemoveUnsupportedPasses(PropertySheet* sheet)
{
    const bool fixedFunction = GetGraphicsCaps().hasFixedFunction;
    bool removedWithoutFixedFunction = false;
    for (size_t i = 0; i < passes.size();)
    {
        Pass* pass = passes[i];
        if (pass->IsSupported(sheet))
        {
            ++i;
            continue;
        }
        if (IsShadowPass(*pass))
        {
            // Kept in the list for the shadow lookups, but not counted as usable.
            --passCount;
            ++i;
            continue;
        }
        // With fixed function, one unsupported pass rejects the whole subshader, except a
        // VertexLMRGBM pass, which is just dropped. Without it, any unsupported pass is dropped
        // and the checks after the loop decide.
        if (fixedFunction)
        {
            if (pass->GetLightModeTagValue() != TagIDs().vertexLMRGBM)
                return false;
        }
        else
            removedWithoutFixedFunction = true;
        pass->Release();
        // The next pass moves into slot i, so i stays put.
        passes.erase(passes.begin() + long(i));
        --passCount;
    }
    if (!removedWithoutFixedFunction)
        return true;
    if (passes.empty())
        return false;
    // Once a pass was dropped for lack of fixed function, the rest is accepted only if it is all
    // shadow passes. For example, an unsupported base pass plus a supported shadow caster leaves
    // one pass and sets onlyShadowPasses.
    for (Pass* pass : passes)
        if (!IsShadowPass(*pass))
            return false;
    onlyShadowPasses = true;
    return true;
}

void SubShader::ClassifyPasses()
{
    lightModeFlags = 0;
    forwardAddShadows = false;
    bool hasAlways = false;
    for (Pass* pass : passes)
    {
        switch (pass->ProcessTags())
        {
        case kLightModeVertex: lightModeFlags |= 1; break;
        case kLightModeVertexLM:
        case kLightModeVertexLMRGBM: lightModeFlags |= 2; break;
        case kLightModeForwardBase: lightModeFlags |= 4; break;
        case kLightModePrePassBase:
        case kLightModePrePassFinal: lightModeFlags |= 8; break;
        case kLightModeForwardAdd:
            hasForwardAdd = true;
            forwardAddShadows = forwardAddShadows || pass->state.HasShadowVariants();
            break;
        case kLightModeAlways: hasAlways = true; break;
        default: break;
        }
    }
    // Always passes count only when no other pass set a flag: 5 is 1 + 4, vertex and forward base.
    // A forward add pass sets no bit, so Always plus ForwardAdd still gives 5.
    if (lightModeFlags == 0 && hasAlways)
        lightModeFlags = 5;
    shadowCasterPass = FindPassByLightMode(kLightModeShadowCaster);
    shadowCollectorPass = FindPassByLightMode(kLightModeShadowCollector);
    // The tag can only switch casting off; a false value copied by Create stays false.
    if (GetTag(TagIDs().forceNoShadowCasting) == TagIDs().trueValue)
        castsShadows = false;
}

Pass* SubShader::FindPassByLightMode(int lightMode) const
{
    // Guards the index into kLightModeNames.
    if (lightMode < 0 || lightMode >= kLightModeCount)
        return nullptr;
    for (int i = 0; i < passCount && i < int(passes.size()); ++i)
    {
        const int value = passes[i]->GetLightModeTagValue();
        // Names are compared without regard to case, and the first matching pass in list order
        // wins.
        if (value != -1 && strcasecmp(GetShaderTagName(value), kLightModeNames[lightMode]) == 0)
            return passes[i];
    }
    return nullptr;
}

const ChannelAssigns* SubShader::ApplyShadowCasterPass(PropertySheet* sheet)
{
    return shadowCasterPass != nullptr ? shadowCasterPass->ApplyPass(sheet) : nullptr;
}

const ChannelAssigns* SubShader::ApplyShadowCollectorPass(PropertySheet* sheet)
{
    return shadowCollectorPass != nullptr ? shadowCollectorPass->ApplyPass(sheet) : nullptr;
}

void SubShader::UpdateSourceChannels(PropertySheet* sheet)
{
    channelsRead = 0;
    for (Pass* pass : passes)
        channelsRead |= pass->GetSourceChannels(sheet);
}

void SubShader::ReleaseDeviceResources()
{
    for (Pass* pass : passes)
        pass->ReleaseDeviceResources();
}

int SubShader::GetTag(int tag) const
{
    auto found = tags.find(tag);
    return found != tags.end() ? found->second : -1;
}
} // namespace Prismal
