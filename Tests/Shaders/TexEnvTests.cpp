/*
 * Checks how a TexEnv turns pivot, scale, rotation and offset into a matrix, and how PrepareData
 * copies the texture and that matrix into a TexEnvBinding record. The identity flag is followed
 * all the way, from the environment to the record. The binding tests call InitializeShaderGlobals
 * before using property names or builtin values, and the last one changes a shared builtin texture
 * that it has to put back.
 */
#include "Runtime/Shaders/BuiltinShaderParamValues.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/TexEnv.h"

#include <gtest/gtest.h>

using namespace Prismal;

namespace
{
// (u, v) through the environment's matrix (column-major; u' is row 0, v' row 1).
void Map(const float* m, float u, float v, float* out)
{
    // The point is taken as (u, v, 0, 1), so the third column drops out and m[12] and m[13] are
    // added unscaled.
    out[0] = m[0] * u + m[4] * v + m[12];
    out[1] = m[1] * u + m[5] * v + m[13];
}
} // namespace

TEST(TexEnvPlacement, RotationScaleAndOffsetMoveCoordinatesAboutThePivot)
{
    struct Case
    {
        const char* name;
        void (*place)(TexEnv&);
        float u, v, expectedU, expectedV;
    };
    // Scaling works outward from the pivot: 0.5 + 2 * (1 - 0.5) = 1.5. The 90 degree turn takes
    // (1, 0.5), which is 0.5 to the right of the pivot, to (0.5, 0), which is 0.5 below it in v.
    // Components 4 and 5 set the pivot and 0 and 1 the scale, matching the setters.
    const Case cases[] = {
        {"rotation 90 about the centre", [](TexEnv& e) { e.SetPivot(0.5f, 0.5f); e.SetRotation(90); }, 1, 0.5f, 0.5f, 0},
        {"scale 2 keeps the pivot", [](TexEnv& e) { e.SetPivot(0.5f, 0.5f); e.SetScale(2, 2); }, 0.5f, 0.5f, 0.5f, 0.5f},
        {"scale 2 by SetScale", [](TexEnv& e) { e.SetPivot(0.5f, 0.5f); e.SetScale(2, 2); }, 1, 1, 1.5f, 1.5f},
        {"scale 2 by SetComponent", [](TexEnv& e) { e.SetComponent(4, 0.5f); e.SetComponent(5, 0.5f); e.SetComponent(0, 2); e.SetComponent(1, 2); }, 1, 1, 1.5f, 1.5f},
        {"offset", [](TexEnv& e) { e.SetOffset(0.25f, -0.5f); }, 0, 0, 0.25f, -0.5f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TexEnv env;
        c.place(env);
        float out[2];
        Map(env.matrix, c.u, c.v, out);
        EXPECT_NEAR(c.expectedU, out[0], 1e-5f);
        EXPECT_NEAR(c.expectedV, out[1], 1e-5f);
        // The flag describes the matrix, not the point: the case whose point stays on the pivot is
        // no identity either.
        EXPECT_FALSE(env.identity);
    }
}

TEST(TexEnvPlacement, NearIdentityValuesKeepTheIdentityFlag)
{
    TexEnv nearly;
    // As a float this is still slightly above 1, so an exact comparison would clear the flag; a
    // scale of 1.001 is past the tolerance.
    nearly.SetScale(1.0000001f, 1);
    nearly.SetOffset(0.0000001f, 0);
    nearly.SetPivot(0.5f, 0.5f); // a pivot alone moves nothing
    EXPECT_TRUE(nearly.identity);
    TexEnv scaled;
    scaled.SetScale(1.001f, 1);
    EXPECT_FALSE(scaled.identity);
    scaled.ResetMatrix();
    EXPECT_TRUE(scaled.identity);
    EXPECT_FLOAT_EQ(1.0f, scaled.matrix[0]);
}

TEST(TexEnvBindingRecord, UVScaleAndMatrixPropertyReachTheRecord)
{
    InitializeShaderGlobals();
    TexEnv env;
    TextureDescription texture;
    texture.textureID = 17;
    texture.uvScaleX = 0.5f;
    env.SetTextureInfo(texture.textureID, 2, &texture, nullptr);
    TexEnvBinding record;
    env.PrepareData(3, nullptr, record);
    EXPECT_EQ(17u, record.textureID);
    EXPECT_EQ(3, record.unit);
    EXPECT_EQ(2, record.Dimension());
    EXPECT_FALSE(record.IsIdentity());
    // Only uvScaleX was changed, so the v scale in matrix[5] stays 1.
    EXPECT_FLOAT_EQ(0.5f, record.matrix[0]); // u halved
    EXPECT_FLOAT_EQ(1.0f, record.matrix[5]);

    // A matrix property is read from the sheet at draw time.
    PropertySheet* sheet = MIREL_NEW(PropertySheet, kMemShader)();
    const int matrixID = FastPropertyName::GetID("_TexEnvTestMatrix");
    float scaled[16] = {3, 0, 0, 0, 0, 3, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    sheet->SetArray(matrixID, 16, scaled);
    TexEnv byProperty(2, -1, matrixID, 0);
    byProperty.SetRawTexture(5, 1, 1);
    // The record still holds the halved matrix of the first call, so the 3 proves it was
    // overwritten.
    byProperty.PrepareData(0, sheet, record);
    EXPECT_FLOAT_EQ(3.0f, record.matrix[0]);
    EXPECT_FALSE(record.IsIdentity());
    sheet->Release();
}

TEST(TexEnvBindingRecord, MissingTextureDrawsTheDefaultTextureName)
{
    InitializeShaderGlobals();
    const int white = FastPropertyName::GetID("white");
    ASSERT_TRUE(FastPropertyName::IsBuiltin(white));
    // The masked name ID is the index into the builtin environments. This is a reference to shared
    // state, hence the saved ID and the restore at the end.
    TexEnv& builtinWhite = GetBuiltinShaderParamValues().texEnvs[white & FastPropertyName::kIndexMask];
    const unsigned int saved = builtinWhite.effectiveTextureID;
    builtinWhite.SetRawTexture(99, 1, 1);
    // No texture is ever set on this one, so PrepareData has to fall back to the texture named by
    // its default, 99.
    TexEnv declared(2, white, -1, 0);
    TexEnvBinding record;
    declared.PrepareData(0, nullptr, record);
    EXPECT_EQ(99u, record.textureID);
    EXPECT_TRUE(record.IsIdentity());
    builtinWhite.effectiveTextureID = builtinWhite.textureID = saved;
}
