/*
 * Checks which program texts each renderer kind accepts, and how a parameter record takes in
 * uniforms. The record keeps the per-draw built-ins apart from the ordinary values, and the values
 * are later looked up by property ID. A lookup works on a sorted list, so adding marks the record
 * as changed and the first lookup or MakeReady puts it in order. The console text passes through a
 * callback into one shared string, which a test must clear before use and whose callback it must
 * detach afterwards.
 */
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/Shaders/FastPropertyName.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <string>

namespace
{
std::string g_Printed;
void Capture(int, const char* format, va_list arguments)
{
    // Text beyond 255 characters is cut, since vsnprintf keeps the last place for the terminator.
    // The result is appended, so a message printed in several pieces still compares as one.
    char buffer[256];
    std::vsnprintf(buffer, sizeof(buffer), format, arguments);
    g_Printed += buffer;
}
} // namespace

TEST(CheckGpuProgramUsable, PrefixTable)
{
    struct Case
    {
        const char* text;
        int renderer;
        bool usable;
    } cases[] = {
        {"!!GLES\n#ifdef VERTEX", kGfxRendererOpenGLES20, true},
        {"!!GLES\n#ifdef VERTEX", kGfxRendererOpenGLES, false}, // ES 1.1: neither usable nor reported
        {"!!GLES", 10, true},
        {"!!ARBvp1.0 MOV", kGfxRendererOpenGLES20, false},
        {"3.0-!!ARBvp1.0 MOV", kGfxRendererOpenGLES20, false},
        {"3.0-!!ARBfp1.0", kGfxRendererOpenGLES20, false},
        {"!!GLSL", kGfxRendererOpenGLES20, false},
        {"vs_2_0 dcl", kGfxRendererOpenGLES20, false},
        {"ps_4_0_level_9", kGfxRendererOpenGLES20, false},
        {"agal_ps", kGfxRendererOpenGLES20, false},
        {"!!error", kGfxRendererOpenGLES20, true}, // usable, so that creation reports it
        {"", kGfxRendererOpenGLES20, true},
        {"!!ARBvp1.0", 4, true}, // device kind 4 takes everything
        {"!!GLE", kGfxRendererOpenGLES20, true}, // prefixes compare over their own length only
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << '"' << c.text << "\" on kind " << c.renderer);
        EXPECT_EQ(CheckGpuProgramUsable(c.text, c.renderer), c.usable);
    }
}

TEST(CheckGpuProgramUsable, ObsoleteFragmentShadersArePrinted)
{
    g_Printed.clear();
    SetConsoleOutputCallback(&Capture);
    EXPECT_FALSE(CheckGpuProgramUsable("!!ATIfs1.0 x", kGfxRendererOpenGLES20));
    // Detached before the comparison, so that output from later tests does not run into g_Printed.
    SetConsoleOutputCallback(nullptr);
    EXPECT_EQ(g_Printed, "@TODO: found ATIfs1.0 shader; those are not supported anymore\n");
}

TEST(GpuProgramParameters, PerDrawBuiltinsAreRecordedApartFromValues)
{
    GpuProgramParameters params;
    params.AddVectorParam(4, 4, "mirel_Scale");
    params.AddMatrixParam(7, "glstate_matrix_mvp", 4, 4);
    // Both names were recognised as built-ins, so they take no room among the values and the
    // status stays new.
    EXPECT_TRUE(params.GetValueParams().empty());
    EXPECT_EQ(params.GetValuesSize(), 0);
    EXPECT_EQ(params.GetStatus(), GpuProgramParameters::kStatusNew);
    EXPECT_EQ(params.GetBuiltinParams().vec.gpuIndex, 4);
    EXPECT_EQ(params.GetBuiltinParams().mat[kShaderInstanceMatMVP].gpuIndex, 7);

    params.AddVectorParam(1, 3, "_Color");
    params.AddMatrixParam(2, "_MyMatrix", 3, 3);
    params.AddTextureParam(0, -1, "_MainTex", kTexDim2D);
    params.AddBufferParam(5, "_Buffer");
    // The four ordinary parameters come to 168; the two built-ins above add nothing.
    EXPECT_EQ(params.GetValuesSize(), 16 + 68 + 80 + 4);
    EXPECT_EQ(params.GetStatus(), GpuProgramParameters::kStatusChanged);
    // This lookup sorts the changed list first, which is why the status below reads sorted.
    const GpuProgramParameters::ValueParameter* matrix = params.FindParam(FastPropertyName("_MyMatrix").index);
    ASSERT_NE(matrix, nullptr);
    // The index is the one given to AddMatrixParam, not the entry's place in the sorted list.
    EXPECT_EQ(matrix->m_Index, 2);
    EXPECT_EQ(matrix->m_RowCount, 3);
    EXPECT_EQ(params.GetStatus(), GpuProgramParameters::kStatusSorted);
    EXPECT_EQ(params.FindParam(FastPropertyName("_NotThere").index), nullptr);
}

TEST(GpuProgramParameters, SortsByIDAndKeepsDuplicates)
{
    GpuProgramParameters params;
    const char* names[] = {"_Zeta", "_Alpha", "_Mid", "_Alpha"};
    for (int i = 0; i < 4; ++i)
        params.AddVectorParam(i, 4, names[i]);
    params.MakeReady();
    const auto& values = params.GetValueParams();
    ASSERT_EQ(values.size(), 4u);
    // The order is by property ID, not alphabetical, and equal neighbours are allowed because both
    // _Alpha entries share one ID.
    for (size_t i = 1; i < values.size(); ++i)
        EXPECT_LE(values[i - 1].m_Name, values[i].m_Name);
    const GpuProgramParameters::ValueParameter* alpha = params.FindParam(FastPropertyName("_Alpha").index);
    ASSERT_NE(alpha, nullptr);
    // Either duplicate may be found: sorting does not promise which of the two entries, added with
    // 1 and 3, the search meets.
    EXPECT_TRUE(alpha->m_Index == 1 || alpha->m_Index == 3);
    const GpuProgramParameters::ValueParameter* zeta = params.FindParam(FastPropertyName("_Zeta").index);
    ASSERT_NE(zeta, nullptr);
    EXPECT_EQ(zeta->m_Index, 0);
}
