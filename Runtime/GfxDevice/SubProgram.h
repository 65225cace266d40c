// One compiled variant of a shader program: the device program made from its text, the parameter
// records it reads (one, or one per fog mode) and the mesh channels that feed its vertex inputs.
#pragma once

#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"

#include <memory>
#include <string>

class GpuProgram;

namespace Prismal
{
class ParserErrors;

class SubProgram
{
public:
    enum
    {
        kFogVariantCount = 4
    };

    // No device program (test hosts create one through the device themselves).
    SubProgram() { SetupParameterSets(false); }
    // Has the installed device compile the text; GetGpuProgram is null when it could not.
    SubProgram(const std::string& text, ParserErrors& messages);
    ~SubProgram();
    SubProgram(const SubProgram&) = delete;
    SubProgram& operator=(const SubProgram&) = delete;

    // One empty record shared by every fog mode, or (perFogMode) one record each; GLSL programs
    // link one program per fog mode and ask for four.
    void SetupParameterSets(bool perFogMode = true);
    GpuProgramParameters& GetParameters(int fogMode) { return *m_ByFogMode[fogMode & 3]; }
    ChannelAssigns& GetChannels() { return m_Channels; }
    const ChannelAssigns& GetChannels() const { return m_Channels; }
    GpuProgram* GetGpuProgram() const { return m_GpuProgram; }

private:
    std::unique_ptr<GpuProgramParameters> m_ParameterSets[kFogVariantCount];
    GpuProgramParameters* m_ByFogMode[kFogVariantCount] = {};
    ChannelAssigns m_Channels;
    GpuProgram* m_GpuProgram = nullptr; // owned; destroyed through the device
};
} // namespace Prismal
