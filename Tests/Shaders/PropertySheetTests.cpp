/*
 * Exercises the property sheet that holds a shader's floats, vectors, arrays and textures by
 * property id. A lookup goes from the sheet to the global sheet, then to the built-in values and a
 * default, and reports where it ended. The fixture puts a sheet of its own in GlobalProperties, so
 * what a lookup finds there is what the test stored. The built-in values are shared and are not
 * put back, so a test writes the entries it is about to read. Sheets are reference counted and
 * start with one reference, which their creator must release.
 */
#include "Runtime/Shaders/BuiltinShaderParamValues.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Tests/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

namespace
{
using namespace Prismal;

int ID(const char* name)
{
    return FastPropertyName::GetID(name);
}

void ExpectVector(const Vector4f& v, float x, float y, float z, float w)
{
    EXPECT_FLOAT_EQ(x, v.x);
    EXPECT_FLOAT_EQ(y, v.y);
    EXPECT_FLOAT_EQ(z, v.z);
    EXPECT_FLOAT_EQ(w, v.w);
}

// A fresh sheet, and a global sheet installed for the duration of the test.
class PropertySheetTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Previous = GlobalProperties;
        m_Global = MIREL_NEW(PropertySheet, kMemShader)();
        GlobalProperties = m_Global;
        m_Sheet = MIREL_NEW(PropertySheet, kMemShader)();
    }
    void TearDown() override
    {
        m_Sheet->Release();
        // The old global sheet is back in place before this one is released, so GlobalProperties
        // does not point at a freed sheet.
        GlobalProperties = m_Previous;
        m_Global->Release();
    }

    TextureDescription Texture(int dimension, int size, unsigned int textureID = 42)
    {
        TextureDescription texture;
        // Keeps the instance id apart from the texture id: texture 42 has instance 1042, so a
        // mix-up of the two shows.
        texture.instanceID = 1000 + static_cast<int>(textureID);
        texture.textureID = textureID;
        texture.dimension = dimension;
        texture.width = size;
        // Half the width, so that swapped axes show: size 256 gives a height of 128 and texels of
        // 1/256 by 2/256.
        texture.height = size / 2;
        texture.texelWidth = 1.0f / static_cast<float>(size);
        texture.texelHeight = 2.0f / static_cast<float>(size);
        return texture;
    }

    PropertySheet* m_Sheet = nullptr;
    PropertySheet* m_Global = nullptr;
    PropertySheet* m_Previous = nullptr;
};

TEST_F(PropertySheetTest, LookupsFallBackFromSheetToGlobalToBuiltinToDefault)
{
    const int own = ID("_SheetTestOwn");
    const int global = ID("_SheetTestGlobal");
    const int missing = ID("_SheetTestMissing");
    m_Sheet->SetFloat(own, 2.0f);
    // The same id in both sheets with different values: reading 2 and not 9 proves that the sheet
    // goes first.
    m_Global->SetFloat(own, 9.0f);
    m_Global->SetFloat(global, 3.0f);
    // The id already has a float, and both are read back below, so floats and vectors are kept
    // apart even under one id.
    m_Global->SetVector(global, 1, 2, 3, 4);
    // 63 is the index part of the id of _Time.
    GetBuiltinShaderParamValues().vectors[63][0] = 7.5f; // _Time

    struct Case
    {
        int id;
        float value;
        int source;
    };
    // Each row falls through one step further, except -1, which is reported as uninitialised and
    // not as a missing property.
    const Case cases[] = {{own, 2.0f, kSourceSheet},
                          {global, 3.0f, kSourceGlobal},
                          {ID("_Time"), 7.5f, kSourceBuiltin},
                          {-1, 0.0f, kSourceUninitialized},
                          {missing, 0.0f, kSourceDefault}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(FastPropertyName::GetName(c.id));
        // No expected source is -7, so a lookup that leaves the output unwritten fails.
        int source = -7;
        EXPECT_FLOAT_EQ(c.value, m_Sheet->GetFloat(c.id, &source));
        EXPECT_EQ(c.source, source);
    }
    int source = -7;
    ExpectVector(m_Sheet->GetVector(global, &source), 1, 2, 3, 4);
    EXPECT_EQ(kSourceGlobal, source);
    ExpectVector(m_Sheet->GetVector(missing, &source), 0, 0, 0, 0);
    EXPECT_EQ(kSourceDefault, source);
    EXPECT_TRUE(m_Sheet->HasProperty(own));
    // HasProperty asks this sheet alone and does not fall back to the global one.
    EXPECT_FALSE(m_Sheet->HasProperty(global));
}

TEST_F(PropertySheetTest, VectorComponentsAndColorTags)
{
    const int id = ID("_SheetTestComponent");
    // Setting one component of a vector that does not exist yet creates it with the others at
    // zero.
    m_Sheet->SetVectorComponent(id, 2, 5.0f);
    ExpectVector(m_Sheet->GetVector(id), 0, 0, 5, 0);
    m_Sheet->SetVectorComponent(id, 0, 1.0f);
    ExpectVector(m_Sheet->GetVector(id), 1, 0, 5, 0);
    {
        LogCapture capture;
        // Components run from 0 to 3. Index 4 logs one error with the property's name and leaves
        // the vector as it was.
        m_Sheet->SetVectorComponent(id, 4, 1.0f);
        EXPECT_TRUE(capture.ExactlyOneError("_SheetTestComponent"));
    }
    ExpectVector(m_Sheet->GetVector(id), 1, 0, 5, 0);
    m_Sheet->AddColorTag(id);
    EXPECT_TRUE(m_Sheet->IsColorTag(id));
    EXPECT_FALSE(m_Sheet->IsColorTag(ID("_SheetTestOther")));
}

TEST_F(PropertySheetTest, ArraysGrowToTheEndAndShrinkInPlace)
{
    const int first = ID("_SheetTestArrayA");
    const int second = ID("_SheetTestArrayB");
    float values[16];
    for (int i = 0; i < 16; ++i)
        values[i] = static_cast<float>(i);
    // Arrays lie one after another in the same float storage: 4 floats for the first, then 2 for
    // the second, hence a + 4 below.
    m_Sheet->SetArray(first, 4, values);
    m_Sheet->SetArray(second, 2, values + 10);
    int count = 0;
    const float* a = m_Sheet->FindArray(first, &count);
    ASSERT_NE(nullptr, a);
    EXPECT_EQ(4, count);
    const float* b = m_Sheet->FindArray(second, &count);
    EXPECT_EQ(a + 4, b);

    m_Sheet->SetArray(first, 16, values);
    // Both pointers are asked for again, since growing an array may move the storage and leave a
    // and b stale.
    const float* grown = m_Sheet->FindArray(first, &count);
    EXPECT_EQ(16, count);
    EXPECT_EQ(2, grown - m_Sheet->FindArray(second, nullptr)); // moved to the end, right after the second
    EXPECT_FLOAT_EQ(15.0f, grown[15]);
    EXPECT_FLOAT_EQ(10.0f, m_Sheet->FindArray(second, &count)[0]);

    // 4 floats fit in the room for 16, so the array keeps its address and only its count and
    // values change.
    m_Sheet->SetArray(first, 4, values + 12);
    const float* shrunk = m_Sheet->FindArray(first, &count);
    EXPECT_EQ(grown, shrunk);
    EXPECT_EQ(4, count);
    EXPECT_FLOAT_EQ(12.0f, shrunk[0]);
}

TEST_F(PropertySheetTest, GetArrayFallsBackToTheIdentityMatrix)
{
    int count = 0;
    int source = -7;
    // Nobody set this property, so a request for 16 floats gets the identity matrix. Its ones are
    // at 0, 5, 10 and 15, the multiples of 5.
    const float* identity = m_Sheet->GetArray(ID("_SheetTestNoMatrix"), 16, &count, &source);
    EXPECT_EQ(16, count);
    EXPECT_EQ(kSourceDefault, source);
    for (int i = 0; i < 16; ++i)
        EXPECT_FLOAT_EQ(i % 5 == 0 ? 1.0f : 0.0f, identity[i]);

    const int short4 = ID("_SheetTestShort");
    float four[4] = {1, 2, 3, 4};
    m_Sheet->SetArray(short4, 4, four);
    m_Global->SetArray(short4, 4, four);
    // A request for 16 floats is one for a matrix and needs all of them, so the 4 held in either
    // sheet are passed over.
    m_Sheet->GetArray(short4, 16, &count, &source);
    EXPECT_EQ(kSourceDefault, source); // too short for a matrix, in both sheets
    // Other sizes take what is there, up to the size asked for: 3 gives 3 of the 4 floats, and 40
    // gives the 4 that are held.
    const float* held = m_Sheet->GetArray(short4, 3, &count, &source);
    EXPECT_EQ(kSourceSheet, source);
    EXPECT_EQ(3, count);
    EXPECT_FLOAT_EQ(1.0f, held[0]);
    m_Sheet->GetArray(short4, 40, &count, &source);
    EXPECT_EQ(kSourceSheet, source);
    EXPECT_EQ(4, count);

    // Matrix 0 is the one mirel_MatrixV names, as its id has index 0.
    GetBuiltinShaderParamValues().matrices[0][5] = 3.0f;
    const float* view = m_Sheet->GetArray(ID("mirel_MatrixV"), 16, &count, &source);
    EXPECT_EQ(kSourceBuiltin, source);
    EXPECT_FLOAT_EQ(3.0f, view[5]);
    // An uninitialised id still reports the requested count, here 9.
    m_Sheet->GetArray(-1, 9, &count, &source);
    EXPECT_EQ(kSourceUninitialized, source);
    EXPECT_EQ(9, count);
}

TEST_F(PropertySheetTest, TextureCreatesItsCompanionsAndFillsThem)
{
    const int mainTex = ID("_MainTex");
    const TextureDescription texture = Texture(2, 256);
    m_Sheet->SetTexture(mainTex, &texture);
    ASSERT_TRUE(m_Sheet->HasProperty(ID("_MainTex_ST")));
    // The companion holds the scale in x and y and the offset in z and w, and starts at scale 1
    // and offset 0.
    ExpectVector(m_Sheet->GetVector(ID("_MainTex_ST")), 1, 1, 0, 0);
    // Texel width and height come first, then the size in pixels.
    ExpectVector(m_Sheet->GetVector(ID("_MainTex_TexelSize")), 1.0f / 256, 2.0f / 256, 256, 128);
    TexEnv* env = m_Sheet->FindTexEnv(mainTex);
    ASSERT_NE(nullptr, env);
    EXPECT_EQ(42u, env->textureID);
    EXPECT_EQ(1042, env->textureInstanceID);

    m_Sheet->SetTextureScale(mainTex, 2, 3);
    m_Sheet->SetTextureOffset(mainTex, 0.5f, 0.25f);
    ExpectVector(m_Sheet->GetVector(ID("_MainTex_ST")), 2, 3, 0.5f, 0.25f);
    // Component 1 is the y scale, which goes from 3 to 4. Component 5 lands in pivot[1] of the
    // environment and leaves the companion vector alone.
    m_Sheet->SetTextureComponent(mainTex, 1, 4.0f);
    m_Sheet->SetTextureComponent(mainTex, 5, 9.0f); // pivot: no companion component
    ExpectVector(m_Sheet->GetVector(ID("_MainTex_ST")), 2, 4, 0.5f, 0.25f);
    EXPECT_FLOAT_EQ(9.0f, env->pivot[1]);

    // Taking the texture away keeps the environment, so env stays usable; its texture id becomes 0
    // and the texel size falls back to ones.
    m_Sheet->SetTexture(mainTex, nullptr);
    EXPECT_EQ(0u, env->textureID);
    ExpectVector(m_Sheet->GetVector(ID("_MainTex_TexelSize")), 1, 1, 1, 1);
}

TEST_F(PropertySheetTest, CopyKeepsCompanionValuesAndRebindsThem)
{
    const int mainTex = ID("_MainTex");
    const TextureDescription texture = Texture(2, 64);
    m_Sheet->SetTexture(mainTex, &texture);
    m_Sheet->SetTextureScale(mainTex, 2, 2);
    // The copy takes the values but not the bookkeeping: it starts with one reference and no owner
    // of its own, and its environments name the copy as their owner.
    PropertySheet* copy = MIREL_NEW(PropertySheet, kMemShader)(*m_Sheet);
    ExpectVector(copy->GetVector(ID("_MainTex_ST")), 2, 2, 0, 0);
    EXPECT_EQ(1, copy->GetRefCount());
    EXPECT_EQ(nullptr, copy->GetOwner());
    EXPECT_EQ(42u, copy->FindTexEnv(mainTex)->textureID);
    EXPECT_EQ(copy, copy->FindTexEnv(mainTex)->owner);

    // The copy's companions point into the copy: changing one leaves the other alone.
    copy->SetTextureOffset(mainTex, 1, 1);
    ExpectVector(copy->GetVector(ID("_MainTex_ST")), 2, 2, 1, 1);
    ExpectVector(m_Sheet->GetVector(ID("_MainTex_ST")), 2, 2, 0, 0);
    copy->Release();
}

TEST_F(PropertySheetTest, WrongTextureDimensionIsLoggedAndAssigned)
{
    const int id = ID("_SheetTestCube");
    // 2 stands for a 2D texture and 4 for a cubemap, as the messages below show; -1 means that
    // there is no default texture.
    m_Sheet->CreateTextureProperty(id, 2, -1, 0);
    const TextureDescription cube = Texture(4, 32);
    {
        // The environment reports the mismatch, and the sheet again with the property's name.
        LogCapture capture;
        m_Sheet->SetTexture(id, &cube);
        // The two messages differ in the quoted name before the colon, so each pattern matches
        // just one of them.
        EXPECT_EQ(2u, capture.Count());
        EXPECT_EQ(1u, capture.CountMatching(kLogTypeError, "Error assigning cubemap texture to 2D texture property "
                                                           "'_SheetTestCube': Dimensions must match"));
        EXPECT_EQ(1u, capture.CountMatching(kLogTypeError,
                                            "Error assigning cubemap texture to 2D texture property: Dimensions must match"));
    }
    // The mismatch is reported but does not stop the assignment.
    EXPECT_EQ(4, m_Sheet->FindTexEnv(id)->dimension);

    const int any = ID("_SheetTestAny");
    // A property of dimension 5 takes a texture of another dimension without a message.
    m_Sheet->CreateTextureProperty(any, 5, -1, 0);
    LogCapture capture;
    m_Sheet->SetTexture(any, &cube);
    EXPECT_TRUE(capture.NothingLogged());
}

TEST_F(PropertySheetTest, GetTexEnvTakesTheFirstUsableEnvironment)
{
    const int id = ID("_SheetTestTex");
    int source = -7;
    TexEnv* fallback = m_Sheet->GetTexEnv(id, 2, &source);
    EXPECT_EQ(kSourceDefault, source);
    // The fallback is the shared default environment of the dimension asked for, compared by
    // address, with texture id 0.
    EXPECT_EQ(&GetDefaultTexEnv(2), fallback);
    EXPECT_EQ(0u, fallback->textureID);

    const TextureDescription globalTexture = Texture(2, 16, 77);
    m_Global->SetTexture(id, &globalTexture);
    EXPECT_EQ(77u, m_Sheet->GetTexEnv(id, 2, &source)->textureID);
    EXPECT_EQ(kSourceGlobal, source);
    // The global sheet has a 2D texture, so a request for a cubemap skips it and gets the cubemap
    // default; the request with 5 on the next line accepts it.
    EXPECT_EQ(&GetDefaultTexEnv(4), m_Sheet->GetTexEnv(id, 4, &source)); // wrong dimension
    EXPECT_EQ(77u, m_Sheet->GetTexEnv(id, 5, &source)->textureID);       // any dimension

    const TextureDescription own = Texture(2, 16, 78);
    m_Sheet->SetTexture(id, &own);
    EXPECT_EQ(78u, m_Sheet->GetTexEnv(id, 2, &source)->textureID);
    EXPECT_EQ(kSourceSheet, source);

    // An unusable environment of the sheet tries its default texture first.
    const int defaulted = ID("_SheetTestDefaulted");
    // The third argument names the built-in texture to use while the property has none. "white" is
    // texture index 0, hence texEnvs[0] below.
    m_Sheet->CreateTextureProperty(defaulted, 2, ID("white"), 0);
    GetBuiltinShaderParamValues().texEnvs[0].textureID = 5;
    GetBuiltinShaderParamValues().texEnvs[0].dimension = 2;
    EXPECT_EQ(&GetBuiltinShaderParamValues().texEnvs[0], m_Sheet->GetTexEnv(defaulted, 2, &source));
    EXPECT_EQ(kSourceBuiltin, source);

    int dimension = 0, texGen = 0;
    // Without an environment both outputs are set to -1, overwriting the zeros they start with.
    m_Sheet->GetTexEnvKind(ID("_SheetTestNone"), &dimension, &texGen);
    EXPECT_EQ(-1, dimension);
    EXPECT_EQ(-1, texGen);
    m_Sheet->GetTexEnvKind(id, &dimension, &texGen);
    EXPECT_EQ(2, dimension);
    EXPECT_EQ(0, texGen);
}

TEST_F(PropertySheetTest, MemorySizeCountsEntriesAndArrayFloats)
{
    const size_t empty = m_Sheet->GetMemorySize();
    float values[8] = {};
    m_Sheet->SetArray(ID("_SheetTestSizeArray"), 8, values);
    m_Sheet->SetFloat(ID("_SheetTestSizeFloat"), 1);
    // A lower bound, because the containers' own overhead is not fixed: the least growth is the 8
    // array floats plus the single one.
    EXPECT_GE(m_Sheet->GetMemorySize(), empty + 8 * sizeof(float) + sizeof(float));
}

TEST(ThreadSharedObject, LastReleaseDeletesOnce)
{
    PropertySheet* sheet = MIREL_NEW(PropertySheet, kMemShader)();
    EXPECT_EQ(1, sheet->GetRefCount());
    sheet->AddRef();
    EXPECT_EQ(2, sheet->GetRefCount());
    // The first release only lowers the count, so the sheet may still be read on the next line;
    // after the second one it must not be touched.
    sheet->Release();
    EXPECT_EQ(1, sheet->GetRefCount());
    sheet->Release(); // freed here; AddressSanitizer builds catch a double free or leak
}
} // namespace
