// What a device program needs of its shader-side subprogram: one parameter list per fog variant
// and the channel assignments its vertex inputs take.
#pragma once

#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"

#include <memory>

namespace Prismal
{
class SubProgram
{
public:
    enum
    {
        kFogVariantCount = 4
    };

    // Gives every fog variant a list of its own (GLSL programs fill each from its own link).
    void SetupParameterSets()
    {
        for (auto& list : m_Parameters)
            if (!list)
                list.reset(new GpuProgramParameters());
    }
    GpuProgramParameters& GetParameters(int fogVariant)
    {
        SetupParameterSets();
        return *m_Parameters[fogVariant];
    }
    ChannelAssigns& GetChannels() { return m_Channels; }

private:
    std::unique_ptr<GpuProgramParameters> m_Parameters[kFogVariantCount];
    ChannelAssigns m_Channels;
};
} // namespace Prismal
