/*
 * Creates and destroys the device program of one shader variant. The parameter records are set up
 * before the device compiles, because CreateGpuProgram receives this object.
 */
#include "Runtime/GfxDevice/SubProgram.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GpuProgram.h"

namespace Prismal
{
SubProgram::SubProgram(const std::string& text, ParserErrors& messages)
{
    SetupParameterSets(false);
    if (IsGfxDeviceValid())
        m_GpuProgram = GetGfxDevice().CreateGpuProgram(*this, text, messages);
}

SubProgram::~SubProgram()
{
    if (m_GpuProgram == nullptr)
        return;
    // Without a device its context is gone and took the GL objects; the record is still freed.
    if (IsGfxDeviceValid())
        GetGfxDevice().DestroySubProgram(m_GpuProgram);
    else
        MIREL_DELETE(m_GpuProgram, kMemGfxDevice);
}

void SubProgram::SetupParameterSets(bool perFogMode)
{
    for (int i = 0; i < kFogVariantCount; ++i)
    {
        if (i == 0 || perFogMode)
        {
            // Per fog mode, every record is replaced and references from GetParameters go stale;
            // otherwise an existing record 0 keeps its contents.
            if (!m_ParameterSets[i] || perFogMode)
                m_ParameterSets[i].reset(new GpuProgramParameters());
            m_ByFogMode[i] = m_ParameterSets[i].get();
        }
        else
        {
            // Record 0 was set up in the first pass, so it can be shared here.
            m_ParameterSets[i].reset();
            m_ByFogMode[i] = m_ParameterSets[0].get();
        }
    }
}
} // namespace Prismal
