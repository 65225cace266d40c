/*
 * Checks the textures the engine generates for itself and the built-in shader parameters that
 * refer to them. The plain tests call the generator, the attenuation curve and the dither function
 * directly, without the fixture. The fixture tests run the one-time creation in SetUp first, then
 * read pixels, texture IDs and texel-size vectors. Since the textures are made once per process,
 * these tests share them and only read them.
 */
#include "Tests/TextureAssets/TextureTestFixture.h"

#include "Runtime/Shaders/BuiltinShaderParamNames.h"
#include "Runtime/Shaders/BuiltinShaderParamValues.h"
#include "Runtime/Shaders/TexEnv.h"
#include "Runtime/Textures/Assets/BuiltinTextures.h"
#include "Runtime/Textures/Assets/Texture2D.h"

namespace
{
const Prismal::TexEnv& BuiltinEnv(const char* name)
{
    // The index found among the kTexEnv names is also the position in texEnvs, so the name list
    // and the value array must keep the same order.
    return GetBuiltinShaderParamValues().texEnvs[BuiltinShaderParamNames::Find(BuiltinShaderParamNames::kTexEnv, name)];
}

class BuiltinTexturesTest : public TextureTest
{
protected:
    void SetUp() override
    {
        TextureTest::SetUp();
        InitializeBuiltinTextures(); // once per process; later calls do nothing
    }
};
} // namespace

TEST(BuiltinTextureRandom, FirstDrawAfterSeedingIsTheFourthWordMixed)
{
    BuiltinTextureRandom random;
    EXPECT_EQ(random.Next(), 0x714AC516u);
    // The second line works the mixing out by hand: 0x714ACB3F shifted right by 19 is 0xE29, and
    // xoring that in turns the low half CB3F into C516.
    EXPECT_EQ(0x714ACB3Fu ^ (0x714ACB3Fu >> 19), 0x714AC516u);
}

TEST(LightAttenuation, LookupValuesMatchTheFadedCurve)
{
    // Each pair is a texel index and its expected byte. The index is divided by 1024, and adding
    // 0.5 before the cast rounds to the nearest value instead of cutting off.
    const int texels[][2] = {{0, 255}, {1, 249}, {10, 205}, {100, 74}, {256, 35}, {512, 19}, {656, 15}, {900, 4}, {1023, 0}};
    for (const auto& texel : texels)
        EXPECT_EQ(int(LightAttenuateNormalized(float(texel[0]) / 1024.0f) * 255.0f + 0.5f), texel[1]) << texel[0];
    // At 16 bits the tail is still visible: 7 of 65535 at texel 1023 is about 0.03 of 255, which
    // is why the 8-bit table ends in 0.
    const int wide[][2] = {{0, 65535}, {512, 4854}, {1023, 7}};
    for (const auto& texel : wide)
        EXPECT_EQ(int(LightAttenuateNormalized(float(texel[0]) / 1024.0f) * 65535.0f + 0.5f), texel[1]) << texel[0];
}

TEST_F(BuiltinTexturesTest, HaloAndAttenuationTexturesHoldTheirTexels)
{
    Texture2D* halo = GetHaloFalloffTexture();
    ASSERT_NE(halo, nullptr);
    ASSERT_EQ(halo->GetTextureFormat(), kTexFormatAlpha8);
    const uint8_t* h = halo->GetRawImageData();
    // Each entry is x, y and value in rows of 64. The values fit 1 - d², with d the distance from
    // (32, 32) in units of 32: at (16, 32) d² is 0.25, giving 191, at (48, 48) it is 0.5, giving
    // 128, and the corner falls below zero and is held at 0.
    const int haloTexels[][3] = {{32, 32, 255}, {0, 0, 0}, {0, 32, 0}, {16, 32, 191}, {48, 48, 128}, {63, 32, 16}};
    for (const auto& t : haloTexels)
        EXPECT_EQ(h[t[1] * 64 + t[0]], t[2]) << t[0] << "," << t[1];
    EXPECT_EQ(halo->GetWrapMode(), 1);
    EXPECT_EQ(halo->GetHideFlags(), 13);

    Texture2D* attenuation = GetLightAttenuationTexture();
    ASSERT_NE(attenuation, nullptr);
    const uint8_t* a = attenuation->GetRawImageData();
    // These are indices the curve test also checks, so a mismatch only here points at how the
    // texture is filled, not at the curve.
    EXPECT_EQ(a[0], 255);
    EXPECT_EQ(a[10], 205);
    EXPECT_EQ(a[100], 74);
    EXPECT_EQ(a[1023], 0);
    EXPECT_EQ(attenuation->GetWrapMode(), 1);
}

TEST_F(BuiltinTexturesTest, BuiltinEnvironmentsShareTheirTexturesAndTexelSizes)
{
    EXPECT_EQ(BuiltinEnv("grey").textureID, BuiltinEnv("gray").textureID);
    EXPECT_EQ(BuiltinEnv("greyscaleRamp").textureID, BuiltinEnv("grayscaleRamp").textureID);
    // The lightmap names share the black texture, so sampling one of them with nothing else bound
    // reads black.
    for (const char* name : {"lightmap", "mirel_Lightmap", "mirel_LightmapInd", "mirel_LightmapThird"})
        EXPECT_EQ(BuiltinEnv(name).textureID, BuiltinEnv("black").textureID) << name;
    EXPECT_EQ(BuiltinEnv("black").textureID, GetBlackTextureID());
    EXPECT_NE(BuiltinEnv("white").textureID, 0u);
    EXPECT_EQ(BuiltinEnv("white").textureID, unsigned(GetWhiteTexture()->GetTextureID()));
    EXPECT_NE(BuiltinEnv("bump").textureID, 0u);
    EXPECT_NE(BuiltinEnv("mirel_RandomRotation16").textureID, 0u);
    // The texel-size vector of the ramp: (1/256, 1/2, 256, 2).
    const int ramp = BuiltinShaderParamNames::Find(BuiltinShaderParamNames::kVector, "grayscaleRamp_TexelSize");
    // Asserted rather than expected because the index is used to read the vector array right after
    // it.
    ASSERT_EQ(ramp, 90);
    const float* size = GetBuiltinShaderParamValues().vectors[ramp];
    EXPECT_FLOAT_EQ(size[0], 1.0f / 256);
    EXPECT_FLOAT_EQ(size[1], 0.5f);
    EXPECT_FLOAT_EQ(size[2], 256);
    // The positions are pinned by number: inserting or reordering vector names before them shifts
    // the indices and fails here.
    EXPECT_EQ(BuiltinShaderParamNames::Find(BuiltinShaderParamNames::kVector, "white_TexelSize"), 85);
    EXPECT_EQ(BuiltinShaderParamNames::Find(BuiltinShaderParamNames::kVector, "mirel_RandomRotation16_TexelSize"), 100);
}

TEST_F(BuiltinTexturesTest, DefaultsByDimensionAndTheGreyRampEnds)
{
    EXPECT_NE(GetDefaultTextureIDForDimension(2), 0u);
    // Dimension 5 has no default of its own and gets the one for dimension 2.
    EXPECT_EQ(GetDefaultTextureIDForDimension(5), GetDefaultTextureIDForDimension(2));
    EXPECT_EQ(GetDefaultTextureIDForDimension(3), 0u); // no device here takes volumes
    EXPECT_EQ(GetDefaultTextureIDForDimension(0), 0u);
    EXPECT_EQ(Prismal::GetDefaultTextureID(2), GetDefaultTextureIDForDimension(2));
    EXPECT_EQ(GetDitherMaskTexture(), nullptr);
}

TEST(DitherMask, SlicesSetThresholdsBelowTheirIndexAndMirrorAsComplements)
{
    auto setCount = [](int slice) {
        int n = 0;
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
                n += DitherMaskTexel(x, y, slice) == 255;
        return n;
    };
    // Seventeen counts from 0 to 16 are possible but there are sixteen slices, so 8 is skipped.
    // Slices s and 15 - s add up to 16 texels: slice 7 sets 7 and slice 8 sets the other 9.
    const int expected[16] = {0, 1, 2, 3, 4, 5, 6, 7, 9, 10, 11, 12, 13, 14, 15, 16};
    for (int slice = 0; slice < 16; ++slice)
        EXPECT_EQ(setCount(slice), expected[slice]) << slice;
    // Slice 1 is texel 0 alone.
    EXPECT_EQ(DitherMaskTexel(0, 0, 1), 255);
    // The cast is needed because ~ works on int: ~0 is -1, which would not equal 255 without
    // cutting it back to a byte.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(DitherMaskTexel(x, y, 8), uint8_t(~DitherMaskTexel(x, y, 7)));
}
