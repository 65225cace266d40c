// One alternative implementation of a whole shader: its passes in order, tags, level of detail and
// what its passes say about render paths and shadows.
#pragma once

#include "External/prismal/Library/ShaderParserTree.h"

#include <cstdint>
#include <string>
#include <vector>

class ChannelAssigns;

namespace Prismal
{
class Pass;
class PropertySheet;

class SubShader
{
public:
    SubShader() = default;
    ~SubShader();
    SubShader(const SubShader&) = delete;
    SubShader& operator=(const SubShader&) = delete;

    // A copy for a fallback: the passes shared (retained), tags, channels, LOD and shadow casting
    // copied; flags and shadow passes are set again when the copy is classified.
    static SubShader* Create(const SubShader& other);

    // Takes the caller's reference of the pass.
    void AddPass(Pass* pass);
    // Appends, retained, every pass named exactly `name` to `target`; returns how many.
    int AddPassesNamed(const std::string& name, SubShader& target) const;
    void InsertPassFirst(Pass* pass);
    // Drops passes the device cannot run; false when the subshader cannot be used.
    bool RemoveUnsupportedPasses(PropertySheet* sheet);
    void ClassifyPasses();
    Pass* FindPassByLightMode(int lightMode) const;
    const ChannelAssigns* ApplyShadowCasterPass(PropertySheet* sheet);
    const ChannelAssigns* ApplyShadowCollectorPass(PropertySheet* sheet);
    void UpdateSourceChannels(PropertySheet* sheet);
    void ReleaseDeviceResources();

    int GetTag(int tag) const;

    std::vector<Pass*> passes; // one reference each
    int passCount = 0;
    TagMap tags;
    uint32_t channelsRead = 0;
    std::vector<int> usedProperties;
    int lod = 0;
    int lightModeFlags = 0; // 1 VERTEX, 2 VERTEXLM(RGBM), 4 FORWARDBASE, 8 PREPASSBASE/FINAL
    bool hasForwardAdd = false;
    bool forwardAddShadows = false;
    bool onlyShadowPasses = false;
    bool castsShadows = true;
    Pass* shadowCasterPass = nullptr; // not retained
    Pass* shadowCollectorPass = nullptr;
};
} // namespace Prismal
