/*
 * Checks the bookkeeping that sits between the engine and the GL driver: texture ID numbering, the
 * record of per-draw shader parameters, the memory of values already uploaded, and device state
 * such as draw statistics, fog and blend references. The first three tests work on plain objects,
 * while those after the alias run against m_Device from the ES 2.0 fixture. The NeedsUpload calls
 * both answer and remember, so each such expectation depends on the calls made before it. The
 * sheet test at the end follows values from a property sheet, through literal or reference
 * arguments, into the device's own state.
 */
#include "Runtime/GfxDevice/BuiltinShaderParamIndices.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"

#include "GLES20DeviceFixture.h"

#include "External/prismal/Library/PropertyRefValue.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/PropertySheet.h"

#include <gtest/gtest.h>

TEST(GfxDeviceTextureID, IDsGrowFromElevenAndNeverComeBack)
{
    // Other tests in this process may have taken IDs already: only growth and order are global.
    const TextureID first = GfxDevice::CreateTextureID();
    EXPECT_GE(first, 11);
    GfxDevice::FreeTextureID(first);
    const TextureID second = GfxDevice::CreateTextureID();
    // The free comes before the second request on purpose: an allocator that recycled IDs would
    // hand back first here instead of first + 1.
    EXPECT_EQ(second, first + 1);
}

TEST(BuiltinShaderParamIndices, RecordsOnlyPerDrawNames)
{
    BuiltinShaderParamIndices indices;
    // An index of -1 marks a parameter that no program has claimed yet, and it must hold for every
    // slot before the first Check call.
    for (const auto& entry : indices.mat)
        EXPECT_EQ(entry.gpuIndex, -1);
    EXPECT_EQ(indices.vec.gpuIndex, -1);

    EXPECT_TRUE(indices.CheckMatrixParam("glstate_matrix_mvp", 3, 4, 4));
    EXPECT_EQ(indices.mat[kShaderInstanceMatMVP].gpuIndex, 3);
    EXPECT_EQ(indices.mat[kShaderInstanceMatMVP].rows, 4);
    // The digit at the end of the name selects the slot, so texture7 lands at
    // kShaderInstanceMatTexture0 + 7. The texture matrix constants therefore have to stay
    // consecutive.
    EXPECT_TRUE(indices.CheckMatrixParam("glstate_matrix_texture7", 9, 4, 4));
    EXPECT_EQ(indices.mat[kShaderInstanceMatTexture0 + 7].gpuIndex, 9);
    EXPECT_TRUE(indices.CheckMatrixParam("_glesNormalMatrix", 5, 3, 3));
    EXPECT_EQ(indices.mat[kShaderInstanceMatNormalMatrix].cols, 3);

    EXPECT_FALSE(indices.CheckMatrixParam("mirel_MatrixV", 7, 4, 4)); // a device matrix, not per draw
    // A known matrix name is refused when it arrives as a vector. The false result tells the
    // caller that the parameter was not taken as a per-draw one.
    EXPECT_FALSE(indices.CheckVectorParam("glstate_matrix_mvp", 7, 4));
    EXPECT_TRUE(indices.CheckVectorParam("mirel_Scale", 2, 4));
    EXPECT_EQ(indices.vec.gpuIndex, 2);
    EXPECT_EQ(indices.vec.dim, 4);
}

// What a program holds: a value is sent again only when some bit of it differs, or when the
// program may hold something else (a link, another setter, a change of the parameter list).
TEST(UploadedValueMemory, SendsAValueOnlyWhenSomeBitDiffers)
{
    // one and same hold equal floats at different addresses, so skipping same proves that contents
    // are compared and not pointers. zero and negativeZero are equal under == and differ in the
    // sign bit of the last float alone.
    const float one[4] = {1, 2, 3, 4}, same[4] = {1, 2, 3, 4}, negativeZero[4] = {1, 2, 3, -0.0f},
                zero[4] = {1, 2, 3, 0.0f};
    BuiltinShaderParamIndices indices;
    // A true answer also stores the value as the one the program now holds, which is why the next
    // call with equal floats returns false.
    EXPECT_TRUE(indices.VectorNeedsUpload(one, 4)) << "nothing is known before the first";
    EXPECT_FALSE(indices.VectorNeedsUpload(same, 4));
    EXPECT_TRUE(indices.VectorNeedsUpload(zero, 4));
    EXPECT_TRUE(indices.VectorNeedsUpload(negativeZero, 4)) << "-0 and +0 differ in a bit";
    float matrix[16] = {};
    // Elements 0, 5, 10 and 15 are the diagonal of a 4x4 matrix, so this is the identity.
    matrix[0] = matrix[5] = matrix[10] = matrix[15] = 1.0f;
    EXPECT_TRUE(indices.MatrixNeedsUpload(kShaderInstanceMatMVP, matrix, 16));
    EXPECT_FALSE(indices.MatrixNeedsUpload(kShaderInstanceMatMVP, matrix, 16));
    EXPECT_TRUE(indices.MatrixNeedsUpload(kShaderInstanceMatM, matrix, 16)) << "each matrix has its own memory";
    matrix[12] = 0.5f;
    EXPECT_TRUE(indices.MatrixNeedsUpload(kShaderInstanceMatMVP, matrix, 16));
    // The first use of this slot, hence true. The count of 9 limits both what is remembered and
    // what is compared later.
    EXPECT_TRUE(indices.MatrixNeedsUpload(kShaderInstanceMatNormalMatrix, matrix, 9));
    matrix[12] = 0.75f; // past the nine floats of a 3x3 matrix
    EXPECT_FALSE(indices.MatrixNeedsUpload(kShaderInstanceMatNormalMatrix, matrix, 9));
    indices.ForgetUploadedValues();
    EXPECT_TRUE(indices.MatrixNeedsUpload(kShaderInstanceMatMVP, matrix, 16));
    // negativeZero was the last vector remembered, so this can be true only because the memory was
    // cleared.
    EXPECT_TRUE(indices.VectorNeedsUpload(negativeZero, 4));

    GpuProgramParameters parameters;
    parameters.AddVectorParam(4, 4, "_UploadTestColor");
    parameters.AddVectorParam(5, 1, "_UploadTestScale");
    parameters.MakeReady();
    // The first argument is a position in the parameter list, not the GPU index: positions 0 and 1
    // here, against GPU indices 4 and 5.
    EXPECT_TRUE(parameters.ValueNeedsUpload(0, one, 4));
    EXPECT_TRUE(parameters.ValueNeedsUpload(1, one, 1)) << "each parameter has its own memory";
    EXPECT_FALSE(parameters.ValueNeedsUpload(0, same, 4));
    // one and zero differ in their fourth float, 4 against 0, but both begin with 1, and a
    // one-float parameter looks no further.
    EXPECT_FALSE(parameters.ValueNeedsUpload(1, zero, 1)) << "only the parameter's own floats count";
    // Forgetting a single parameter must leave its neighbour's memory intact: position 0 is sent
    // again below while position 1 is still skipped.
    parameters.ForgetUploadedValue(parameters.GetValueParams()[0]);
    EXPECT_TRUE(parameters.ValueNeedsUpload(0, one, 4));
    EXPECT_FALSE(parameters.ValueNeedsUpload(1, one, 1));
    // A parameter added moves the positions: nothing is known any more.
    parameters.AddVectorParam(6, 4, "_UploadTestTint");
    parameters.MakeReady();
    // Positions 0 and 1 were given this same array just before, so a true answer for them shows
    // that the old memory did not survive the new parameter.
    for (size_t position = 0; position < parameters.GetValueParams().size(); ++position)
        EXPECT_TRUE(parameters.ValueNeedsUpload(position, one, 4)) << position;
    // The result is ignored because the call is made for its side effect: it fills the built-in
    // vector's memory, so that the last expectation would fail if the forgetting stopped at the
    // value parameters.
    parameters.GetBuiltinParams().VectorNeedsUpload(one, 4);
    parameters.ForgetUploadedValues();
    EXPECT_TRUE(parameters.ValueNeedsUpload(0, one, 4));
    EXPECT_TRUE(parameters.GetBuiltinParams().VectorNeedsUpload(one, 4)) << "a link forgets the built-ins too";
}

using GfxDeviceBase = GLES20DeviceTest;

TEST_F(GfxDeviceBase, RestoreDrawStatsBringsBackTheSavedCountersButNotMemory)
{
    GfxDeviceStats& stats = m_Device->GetFrameStats();
    stats.AddDrawCall(10, 30);
    // The 4 and 12 of the batch do not join the plain draw totals, which stay at 10 and 30 instead
    // of becoming 14 and 42. The batch shows up as one batch holding two draw calls.
    m_Device->AddBatchingStats(4, 12, 2);
    m_Device->SaveDrawStats();
    // Without the restore this would leave 2 draw calls, 15 triangles and 45 vertices.
    stats.AddDrawCall(5, 15);
    stats.GetMemory().renderTextureBytes = 4096;
    m_Device->RestoreDrawStats();
    EXPECT_EQ(stats.GetDraw().drawCalls, 1);
    EXPECT_EQ(stats.GetDraw().triangles, 10);
    EXPECT_EQ(stats.GetDraw().vertices, 30);
    EXPECT_EQ(stats.GetDraw().batches, 1);
    EXPECT_EQ(stats.GetDraw().batchedDrawCalls, 2);
    EXPECT_EQ(stats.GetMemory().renderTextureBytes, 4096);
    m_Device->ResetFrameStats();
    // stats is a reference taken before the reset, so the device has to clear the counters in
    // place and not swap in another object.
    EXPECT_EQ(stats.GetDraw().drawCalls, 0);
    EXPECT_EQ(stats.GetMemory().screenBytes, 49152);
}

TEST_F(GfxDeviceBase, RenderTextureSizeLimitIsInclusive)
{
    const int maximum = GetGraphicsCaps().maxRenderTextureSize;
    EXPECT_TRUE(m_Device->CheckRenderTextureSize(maximum, maximum));
    // Each side goes over the limit in turn while the other is 1, so a check of one side alone, or
    // of the area, would be caught.
    EXPECT_FALSE(m_Device->CheckRenderTextureSize(maximum + 1, 1));
    EXPECT_FALSE(m_Device->CheckRenderTextureSize(1, maximum + 1));
}

TEST_F(GfxDeviceBase, InverseScaleFillsThePerDrawVector)
{
    m_Device->SetInverseScale(0.25f);
    const Vector4f& scale = m_Device->GetInstanceVectorParam();
    EXPECT_EQ(scale.x, 0.0f);
    EXPECT_EQ(scale.z, 0.0f);
    // 0.25 has an exact binary form, so plain equality is enough.
    EXPECT_EQ(scale.w, 0.25f);
}

TEST_F(GfxDeviceBase, DeviceReportsItsKindAndFixedAnswers)
{
    EXPECT_EQ(m_Device->GetRenderer(), kGfxRendererOpenGLES20);
    EXPECT_TRUE(m_Device->UsesOpenGLTextureCoords());
    EXPECT_FALSE(m_Device->UsesHalfTexelOffset());
    EXPECT_FALSE(m_Device->GetSRGBWrite());
    EXPECT_FALSE(m_Device->GetInvertProjectionMatrix());
    EXPECT_TRUE(m_Device->IsValidState());
    EXPECT_TRUE(m_Device->HandleInvalidState());
    m_Device->BeginFrame();
    EXPECT_TRUE(m_Device->IsInsideFrame());
    m_Device->EndFrame();
    EXPECT_FALSE(m_Device->IsInsideFrame());
    // Invalidation marks the fog parameters unknown.
    EXPECT_EQ(m_Device->GetFogParams().mode, -1);
    EXPECT_EQ(m_Device->GetBuiltinVector(kShaderVecFFColor).w, 1.0f);
    // The device writes the storage that property sheets read.
    EXPECT_EQ(&m_Device->GetBuiltinParamValues(), &GetBuiltinShaderParamValues());
    EXPECT_EQ(GetBuiltinShaderParamValues().vectors[kShaderVecFFMatDiffuse][2], 1.0f);
}

TEST_F(GfxDeviceBase, DisableFogClearsModeAndDensityOnly)
{
    GfxFogParams fog;
    fog.mode = kFogExp2;
    fog.density = 0.5f;
    // A start other than zero is needed to show that DisableFog leaves it alone.
    fog.start = 2.0f;
    m_Device->EnableFog(fog);
    EXPECT_EQ(m_Device->GetFogParams().mode, kFogExp2);
    m_Device->DisableFog();
    const GfxFogParams& after = m_Device->GetFogParams();
    EXPECT_EQ(after.mode, kFogDisabled);
    EXPECT_EQ(after.density, 0.0f);
    EXPECT_EQ(after.start, 2.0f);
}

TEST_F(GfxDeviceBase, SheetFormsResolveLiteralsAndProperties)
{
    Prismal::PropertySheet sheet;
    // The sheet and the references both identify a property by this index, so the value set under
    // it below is the one a Reference finds.
    const int cutoff = FastPropertyName("_Cutoff").index;
    const int fogColor = FastPropertyName("_FogTint").index;
    const int fogEnd = FastPropertyName("_FogFar").index;
    sheet.SetFloat(cutoff, 0.3f);
    sheet.SetFloat(fogEnd, 40.0f);
    sheet.SetVector(fogColor, 0.1f, 0.2f, 0.3f, 1.0f);

    const DeviceBlendState* blend = m_Device->CreateBlendState(GfxBlendState());
    m_Device->SetBlendStateFromSheet(blend, Prismal::PropertyRefValue::Reference(cutoff), &sheet);
    EXPECT_FLOAT_EQ(m_Device->GetState().alphaValue, 0.3f);
    // The sheet still holds 0.3 for the cutoff. A literal ignores it, and the blend state object
    // is the same as before, so the reference value has to be taken over even when the state does
    // not change.
    m_Device->SetBlendStateFromSheet(blend, Prismal::PropertyRefValue::Literal(0.7f), &sheet);
    EXPECT_FLOAT_EQ(m_Device->GetState().alphaValue, 0.7f);

    // The values go in as mode, start, end, density and colour. The mode is passed as a number
    // like the rest and becomes the enum value again in the fog parameters.
    m_Device->ApplyFogFromSheet(Prismal::PropertyRefValue::Literal(kFogLinear), Prismal::PropertyRefValue::Literal(2.0f),
                                Prismal::PropertyRefValue::Reference(fogEnd), Prismal::PropertyRefValue::Literal(0.0f),
                                Prismal::VectorRefValue::WholeVector(fogColor), &sheet);
    const GfxFogParams& fog = m_Device->GetFogParams();
    EXPECT_EQ(fog.mode, kFogLinear);
    EXPECT_FLOAT_EQ(fog.start, 2.0f);
    EXPECT_FLOAT_EQ(fog.end, 40.0f);
    EXPECT_FLOAT_EQ(fog.color[1], 0.2f);

    // Component-wise colours mix literals and float properties.
    Prismal::VectorRefValue mixed = Prismal::VectorRefValue::Literal(1.0f, 0.0f, 0.5f, 1.0f);
    // Replacing y alone gives a colour that resolves to (1.0, 0.3, 0.5, 1.0), with the second
    // component read from the sheet.
    mixed.y = Prismal::PropertyRefValue::Reference(cutoff);
    m_Device->ApplyFogFromSheet(Prismal::PropertyRefValue::Literal(kFogExp), Prismal::PropertyRefValue::Literal(0.0f),
                                Prismal::PropertyRefValue::Literal(0.0f), Prismal::PropertyRefValue::Literal(0.1f),
                                mixed, &sheet);
    EXPECT_FLOAT_EQ(m_Device->GetFogParams().color[1], 0.3f);
    EXPECT_FLOAT_EQ(m_Device->GetFogParams().color[2], 0.5f);
    EXPECT_FLOAT_EQ(m_Device->GetFogParams().density, 0.1f);
}
