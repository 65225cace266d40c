/*
 * Sorts compiled program texts by their leading tag, both to tell whether a device can use them
 * and to build the device program. The check and the creation walk the same prefix tables in the
 * same order, so a kind added to one path belongs in the other too. They differ on error, empty
 * and unknown texts: the check accepts these, and creation then reports them and returns null.
 */
#include "Runtime/GfxDevice/GpuProgram.h"

#include "External/prismal/Library/ParserErrors.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/opengles20/GlslGpuProgramGLES20.h"
#include "Runtime/Utilities/MemoryManager.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"

#include <cstring>

namespace
{
bool HasPrefix(const char* text, const char* prefix)
{
    return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

const char* const kRefusedPrefixes[] = {"!!ARBvp1.0", "3.0-!!ARBvp1.0", "!!ARBfp1.0", "3.0-!!ARBfp1.0", "!!GLSL"};
// Matching is by prefix, so "vs_4_0" would also catch "vs_4_0_level_9".
const char* const kOtherApiPrefixes[] = {
    "vs_1_1", "vs_2_0", "vs_3_0", "ps_2_0", "ps_3_0", "vs_4_0_level_9", "ps_4_0_level_9", "vs_dx11", "vs_4_0",
    "vs_5_0", "ps_dx11", "ps_4_0", "ps_5_0", "gs_4_0", "gs_5_0", "hs_5_0", "ds_5_0", "vs_360", "ps_360",
    "sce_vp_rsx", "sce_fp_rsx", "agal_vs", "agal_ps"};
} // namespace

bool CheckGpuProgramUsable(const char* text, int deviceRenderer)
{
    if (deviceRenderer == 4)
        return true;
    // A null text is handled as an empty one, which matches no prefix and ends as usable.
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
    // With no device installed yet, the text is judged as if for OpenGL ES 2.0.
    return CheckGpuProgramUsable(text, IsGfxDeviceValid() ? GetGfxDevice().GetRenderer() : kGfxRendererOpenGLES20);
}

GpuProgram* CreateGpuProgramFromText(Prismal::SubProgram& subProgram, const std::string& text,
                                     Prismal::ParserErrors& errors, int deviceRenderer)
{
    const char* chars = text.c_str();
    for (const char* prefix : kRefusedPrefixes)
        if (HasPrefix(chars, prefix))
            return nullptr;
    if (HasPrefix(chars, "!!GLES"))
    {
        if (deviceRenderer != kGfxRendererOpenGLES20 && deviceRenderer != 10)
            return nullptr;
        // The tag "!!GLES" is six characters long, and the program receives only what follows it.
        return MIREL_NEW(GlslGpuProgramGLES20, kMemGfxDevice)(text.substr(6), subProgram);
    }
    if (HasPrefix(chars, "!!ATIfs1.0"))
    {
        PrintfConsole("@TODO: found ATIfs1.0 shader; those are not supported anymore\n");
        return nullptr;
    }
    for (const char* prefix : kOtherApiPrefixes)
        if (HasPrefix(chars, prefix))
            return nullptr;
    // This compares the whole text, not a prefix: "!!error" followed by anything else is reported
    // as unrecognized below.
    if (text == "!!error")
    {
        PrintfConsole("Shader had programs with errors, disabling subshader\n");
        return nullptr;
    }
    // Only the first ten characters are quoted, which keeps a long program out of the error list.
    if (!text.empty())
        errors.Add(Format("Unrecognized program string: %s ...", text.substr(0, 10).c_str()), -1, false);
    else
        errors.Add("Empty program string", -1, false);
    return nullptr;
}
