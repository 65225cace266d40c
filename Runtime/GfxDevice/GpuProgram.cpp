#include "Runtime/GfxDevice/GpuProgram.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Utilities/LogAssert.h"

#include <cstring>

namespace
{
bool HasPrefix(const char* text, const char* prefix)
{
    return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

const char* const kRefusedPrefixes[] = {"!!ARBvp1.0", "3.0-!!ARBvp1.0", "!!ARBfp1.0", "3.0-!!ARBfp1.0", "!!GLSL"};
const char* const kOtherApiPrefixes[] = {
    "vs_1_1", "vs_2_0", "vs_3_0", "ps_2_0", "ps_3_0", "vs_4_0_level_9", "ps_4_0_level_9", "vs_dx11", "vs_4_0",
    "vs_5_0", "ps_dx11", "ps_4_0", "ps_5_0", "gs_4_0", "gs_5_0", "hs_5_0", "ds_5_0", "vs_360", "ps_360",
    "sce_vp_rsx", "sce_fp_rsx", "agal_vs", "agal_ps"};
} // namespace

bool CheckGpuProgramUsable(const char* text, int deviceRenderer)
{
    if (deviceRenderer == 4)
        return true;
    if (text == nullptr)
        text = "";
    for (const char* prefix : kRefusedPrefixes)
        if (HasPrefix(text, prefix))
            return false;
    if (HasPrefix(text, "!!GLES"))
        return deviceRenderer == kGfxRendererOpenGLES20 || deviceRenderer == 10;
    if (HasPrefix(text, "!!ATIfs1.0"))
    {
        PrintfConsole("@TODO: found ATIfs1.0 shader; those are not supported anymore\n");
        return false;
    }
    for (const char* prefix : kOtherApiPrefixes)
        if (HasPrefix(text, prefix))
            return false;
    // Anything else (errors, empty texts) is "usable" so that creating it reports the problem.
    return true;
}

bool CheckGpuProgramUsable(const char* text)
{
    return CheckGpuProgramUsable(text, IsGfxDeviceValid() ? GetGfxDevice().GetRenderer() : kGfxRendererOpenGLES20);
}
