// A quad textured from a PNG the data builder imported, and one textured from a render texture
// that a first pass filled, drawn on Mesa and compared with golden pictures.
#include "Tests/Materials/ShaderTestFixture.h"

#include "Runtime/Serialize/PathNamePersistentManager.h"
#include "Runtime/Textures/Assets/RenderTexture.h"
#include "Runtime/Textures/Assets/Texture2D.h"
#include "Runtime/Textures/Image.h"
#include "Tests/TestSupport/GoldenImage.h"

#include <filesystem>

namespace
{
const char* kUnlitShader = "Shader \"Test/Unlit\" { Properties { _MainTex (\"Base\", 2D) = \"white\" {} }"
                           " SubShader { Lighting Off Cull Off ZWrite Off ZTest Always"
                           " BindChannels { Bind \"vertex\", vertex Bind \"TexCoord\", texcoord }"
                           " Pass { SetTexture [_MainTex] { combine texture } } } }";

class TextureGoldenTest : public ShaderDeviceTest
{
protected:
    void SetUp() override
    {
        ShaderDeviceTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        const Matrix4x4f identity;
        m_Device->SetProjectionMatrix(identity.GetPtr());
        m_Device->SetViewMatrix(identity.GetPtr());
        m_Device->SetWorldMatrix(identity.GetPtr());
    }

    Texture2D* LoadFixtureTexture(int localID)
    {
        const std::string path = std::string(MIREL_TEST_DATA_DIR) + "/Textures/textures.assets";
        EXPECT_TRUE(std::filesystem::exists(path)) << path << " is written by `make data`";
        PathNamePersistentManager persistent;
        const int id = persistent.GetInstanceIDFromPathAndLocalID(path, localID);
        Texture2D* texture = PPtr<Texture2D>(id).Get();
        Adopt(texture);
        return texture;
    }

    // A point-sampled render texture of that size, destroyed after the test.
    RenderTexture* MakeTarget(int width, int height)
    {
        RenderTexture* texture = CreateTextureObject<RenderTexture>(kDefaultAwakeFromLoad, kMemTexture);
        Adopt(texture);
        texture->SetWidth(width);
        texture->SetHeight(height);
        texture->GetSettings().m_FilterMode = 0;
        texture->AwakeFromLoad(kDefaultAwakeFromLoad);
        return texture;
    }

    // Reads the bound target back into an RGBA32 picture.
    void ReadBack(Image& picture)
    {
        ASSERT_TRUE(m_Device->ReadbackImage(picture, 0, 0, picture.GetWidth(), picture.GetHeight(), 0, 0));
    }
};
} // namespace

TEST_F(TextureGoldenTest, QuadFromAnImportedPNG)
{
    Texture2D* texture = LoadFixtureTexture(1);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->GetImageWidth(), 8);
    EXPECT_TRUE(texture->IsUploaded());
    Material* material = MakeMaterial(MakeShader(kUnlitShader));
    material->SetTexture(ID("_MainTex"), texture->GetInstanceID());

    const int side = 16;
    RenderTexture* target = MakeTarget(side, side);
    RenderTexture::SetActive(target);
    ASSERT_EQ(RenderTexture::GetActive(), target);
    const float black[4] = {0, 0, 0, 1};
    m_Device->Clear(kGfxClearColor | kGfxClearDepth, black, 1.0f, 0);
    DrawTexturedQuad(*m_Device, *material);
    Image picture(side, side, kTexFormatRGBA32);
    ReadBack(picture);
    RenderTexture::SetActive(nullptr);

    // The PNG's top-left quadrant is red and lands top-left (rows are stored bottom first).
    auto at = [&](int x, int y) { return picture.GetImageData() + (y * side + x) * 4; };
    EXPECT_NEAR(at(2, 13)[0], 255, 2);
    EXPECT_NEAR(at(2, 13)[1], 0, 2);
    EXPECT_NEAR(at(13, 13)[1], 255, 2); // green, top-right
    EXPECT_NEAR(at(2, 2)[2], 255, 2);   // blue, bottom-left
    EXPECT_NEAR(at(13, 2)[0], 255, 2);  // white, bottom-right
    ExpectMatchesGolden(picture, "Gfx/TexturedQuad16.png", 2);
}

TEST_F(TextureGoldenTest, QuadFromARenderTextureAFirstPassFilled)
{
    Texture2D* checker = LoadFixtureTexture(2);
    ASSERT_NE(checker, nullptr);
    EXPECT_TRUE(checker->HasMipMaps());
    Material* first = MakeMaterial(MakeShader(kUnlitShader));
    first->SetTexture(ID("_MainTex"), checker->GetInstanceID());

    // First pass: the checker into a small render texture.
    RenderTexture* pass = MakeTarget(8, 8);
    RenderTexture::SetActive(pass);
    const float black[4] = {0, 0, 0, 1};
    m_Device->Clear(kGfxClearColor | kGfxClearDepth, black, 1.0f, 0);
    DrawTexturedQuad(*m_Device, *first);

    // Second pass: the render texture on a quad of the final target.
    Material* second = MakeMaterial(MakeShader(kUnlitShader));
    second->SetTexture(ID("_MainTex"), pass->GetInstanceID());
    const int side = 16;
    RenderTexture* final = MakeTarget(side, side);
    RenderTexture::SetActive(final);
    m_Device->Clear(kGfxClearColor | kGfxClearDepth, black, 1.0f, 0);
    DrawTexturedQuad(*m_Device, *second);
    Image picture(side, side, kTexFormatRGBA32);
    ReadBack(picture);
    RenderTexture::SetActive(nullptr);

    // The 16-pixel checker of 4-pixel cells went through 8 pixels and back: 4-pixel cells again,
    // yellow at the bottom-left cell, navy beside it.
    auto at = [&](int x, int y) { return picture.GetImageData() + (y * side + x) * 4; };
    EXPECT_NEAR(at(1, 1)[0], 255, 2);
    EXPECT_NEAR(at(1, 1)[1], 255, 2);
    EXPECT_NEAR(at(1, 1)[2], 0, 2);
    EXPECT_NEAR(at(5, 1)[2], 128, 2);
    EXPECT_NEAR(at(5, 1)[0], 0, 2);
    ExpectMatchesGolden(picture, "Gfx/RenderTextureQuad16.png", 2);
}
