// The fixture package's checker and gradient outputs feed a two-texture material that a quad is
// drawn with on Mesa; the picture matches a golden one, and a changed input shows on a later frame.
#include "Tests/Materials/ShaderTestFixture.h"

#include "Platform/ProceduralKit/ProceduralKit.h"
#include "Runtime/Mono/TextAsset.h"
#include "Runtime/Serialize/PathNamePersistentManager.h"
#include "Runtime/Textures/Assets/RenderTexture.h"
#include "Runtime/Textures/Image.h"
#include "Runtime/Textures/PVRTCDecompressor.h"
#include "Runtime/Textures/Procedural/ProceduralMaterial.h"
#include "Runtime/Textures/Procedural/ProceduralMaterialSystem.h"
#include "Tests/TestSupport/GoldenImage.h"

#include <array>
#include <chrono>
#include <filesystem>
#include <thread>

namespace
{
// The second stage multiplies the first stage's result by _Detail with lighting off, so a pixel is
// the plain product of both textures. The expected values in the tests rely on that.
const char* kTwoTextureShader = "Shader \"Test/ProceduralDiffuse\" { Properties { _MainTex (\"Base\", 2D) = \"white\" {}"
                                " _Detail (\"Detail\", 2D) = \"white\" {} }"
                                " SubShader { Lighting Off Cull Off ZWrite Off ZTest Always"
                                " BindChannels { Bind \"vertex\", vertex Bind \"TexCoord\", texcoord }"
                                " Pass { SetTexture [_MainTex] { combine texture }"
                                " SetTexture [_Detail] { combine previous * texture } } } }";

// Draws with a real device and a running worker thread. A test loads the package, builds the
// material, runs frames until both textures hold generated images, then renders into a square
// target and compares the pixels read back.
class ProceduralGoldenTest : public ShaderDeviceTest
{
protected:
    void SetUp() override
    {
        ShaderDeviceTest::SetUp();
        // A fatal failure or a skip in the base SetUp only returns from that function, so it has
        // to be checked before m_Device is used.
        if (IsSkipped() || HasFatalFailure())
            return;
        const Matrix4x4f identity;
        m_Device->SetProjectionMatrix(identity.GetPtr());
        m_Device->SetViewMatrix(identity.GetPtr());
        m_Device->SetWorldMatrix(identity.GetPtr());
        m_System = ProceduralMaterialSystem::CreateForTesting(true);
        ASSERT_NE(m_System, nullptr);
    }
    // GoogleTest calls this even when SetUp skipped or failed, so the members may still be null or
    // empty. The material goes before the textures and package it refers to, and the system goes
    // last because a dying material still unregisters from it.
    void TearDown() override
    {
        if (m_Material)
            DestroySingleObject(m_Material);
        for (ProceduralTexture* texture : m_Textures)
            DestroySingleObject(texture);
        if (m_Package)
            DestroySingleObject(m_Package);
        ProceduralMaterialSystem::DestroyForTesting();
        ShaderDeviceTest::TearDown();
    }

    // The fixture package the data builder compiled into a text asset.
    void LoadPackage()
    {
        const std::string path = std::string(MIREL_TEST_DATA_DIR) + "/Procedural/procedural.assets";
        ASSERT_TRUE(std::filesystem::exists(path)) << path << " is written by `make data`";
        PathNamePersistentManager persistent;
        TextAsset* asset = PPtr<TextAsset>(persistent.GetInstanceIDFromPathAndLocalID(path, 1)).Get();
        ASSERT_NE(asset, nullptr);
        // The bytes are copied out first, since the asset holding them is destroyed on the next
        // line.
        const std::string bytes = asset->GetScript();
        DestroySingleObject(asset);
        m_Package = static_cast<SubstanceArchive*>(ProduceObjectOfClass<SubstanceArchive>(kMemTexture, kCreateObjectDefault));
        Object::AssignRuntimeInstanceID(m_Package);
        m_Package->SetPackageData(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    }

    ProceduralTexture* MakeOutput(uint32_t packageUID, int format)
    {
        ProceduralTexture* texture = CreateProceduralTexture(kDefaultAwakeFromLoad, kMemTexture);
        // The package UID occupies the upper 32 bits of the full UID, and the lower half stays
        // zero.
        texture->SetFullSubstanceTextureUID(uint64_t(packageUID) << 32);
        texture->SetFormat(format);
        texture->GetSettings().m_FilterMode = 0;
        texture->AwakeFromLoadThreaded();
        // TearDown destroys what is listed here. The order matters too: MakeMaterial creates the
        // checker first and the gradient second, and the tests index them as 0 and 1.
        m_Textures.push_back(texture);
        return texture;
    }

    // Format 1 is uncompressed, 0 compressed.
    void MakeMaterial(Shader* shader, int format = 1)
    {
        m_Material = static_cast<ProceduralMaterial*>(ProduceObjectOfClass<ProceduralMaterial>(kMemShader, kCreateObjectDefault));
        Object::AssignRuntimeInstanceID(m_Material);
        m_Material->Reset();
        m_Material->SetShader(shader);
        m_Material->SetSubstancePackage(m_Package);
        // 11 is the checker output and 12 the gradient.
        for (uint32_t uid : {11u, 12u})
            m_Material->GetTextureReferences().push_back(PPtr<ProceduralTexture>(MakeOutput(uid, format)));
        const char* names[4] = {"$outputsize", "$randomseed", "cells", "$time"};
        const int types[4] = {kSubstanceInteger2, kSubstanceInteger1, kSubstanceFloat1, kSubstanceFloat1};
        for (int i = 0; i < 4; ++i)
        {
            SubstanceInput input;
            input.name = names[i];
            input.internalType = types[i];
            input.internalIndex = uint32_t(i);
            m_Material->GetInputs().push_back(input);
        }
        // The size is given as a power of two, so 4 means 2^4 = 16. FindInput's result is used
        // unchecked because the loop above has just added these names.
        m_Material->FindInput("$outputsize")->value.scalar[0] = 4; // 16 x 16
        m_Material->FindInput("$outputsize")->value.scalar[1] = 4;
        m_Material->FindInput("cells")->value.scalar[0] = 2;
        // Waking comes after the package, textures and inputs are set, because it queues the
        // material for linking with what it holds by then.
        m_Material->AwakeFromLoad(kDefaultAwakeFromLoad);
        m_Material->SetTexture(ID("_MainTex"), m_Textures[0]->GetInstanceID());
        m_Material->SetTexture(ID("_Detail"), m_Textures[1]->GetInstanceID());
    }

    // Frames of the main thread's procedural step until the condition holds (ten seconds at most).
    template<class Condition>
    bool RunFramesUntil(Condition condition)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        for (;;)
        {
            // Updating before testing the condition means that every call runs at least one frame,
            // and that a condition met by the last frame still counts even if the deadline has
            // passed.
            m_System->Update(false);
            if (condition())
                return true;
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    // Draws the material over a fresh square target and reads it into the picture, whose width
    // sets the side. The picture must therefore be square and already allocated.
    void Render(Image& picture)
    {
        const int side = picture.GetWidth();
        RenderTexture* target = CreateTextureObject<RenderTexture>(kDefaultAwakeFromLoad, kMemTexture);
        Adopt(target);
        target->SetWidth(side);
        target->SetHeight(side);
        target->GetSettings().m_FilterMode = 0;
        target->AwakeFromLoad(kDefaultAwakeFromLoad);
        RenderTexture::SetActive(target);
        const float black[4] = {0, 0, 0, 1};
        m_Device->Clear(kGfxClearColor | kGfxClearDepth, black, 1.0f, 0);
        DrawTexturedQuad(*m_Device, *m_Material);
        // The pixels are read while the target is still active; the next line detaches it.
        ASSERT_TRUE(m_Device->ReadbackImage(picture, 0, 0, side, side, 0, 0));
        RenderTexture::SetActive(nullptr);
    }

    ProceduralMaterialSystem* m_System = nullptr;
    // Stays null when LoadPackage fails, since a fatal assertion there only leaves that helper.
    // Tests check it before going on.
    SubstanceArchive* m_Package = nullptr;
    ProceduralMaterial* m_Material = nullptr;
    std::vector<ProceduralTexture*> m_Textures;
};

uint8_t Byte(float v)
{
    return uint8_t(std::lround(std::min(std::max(v, 0.0f), 1.0f) * 255.0f));
}
} // namespace

TEST_F(ProceduralGoldenTest, ACheckerTimesAGradientRendersAndAChangedInputRegenerates)
{
    LoadPackage();
    ASSERT_NE(m_Package, nullptr);
    MakeMaterial(MakeShader(kTwoTextureShader));
    auto generated = [&] {
        return m_Textures[0]->GetUploadState() == ProceduralTexture::kGeneratedImage &&
               m_Textures[1]->GetUploadState() == ProceduralTexture::kGeneratedImage;
    };
    // Linking, generation on the worker and the upload in Update all have to finish before the
    // quad shows the outputs, and that can take several frames.
    ASSERT_TRUE(RunFramesUntil(generated));
    ASSERT_FALSE(m_Material->IsBroken());

    const int side = 16;
    Image picture(side, side, kTexFormatRGBA32);
    Render(picture);
    // Four bytes a pixel, row by row: texel (5, 1) starts at byte (16 + 5) * 4 = 84.
    auto at = [&](const Image& image, int x, int y) { return image.GetImageData() + (y * side + x) * 4; };
    // Checker of two cells (white and grey 0.25) times the orange-to-azure ramp.
    for (int x : {1, 6, 9, 14})
        for (int y : {1, 14})
        {
            SCOPED_TRACE(testing::Message() << x << "," << y);
            const float u = (x + 0.5f) / side;
            // Cells are 8 texels wide, and an even sum of the cell indices is white. Texel (9, 1)
            // has 1 + 0 = 1 and is grey.
            const float cell = ((x / 8) + (y / 8)) % 2 == 0 ? 1.0f : 0.25f;
            const float red = 1 - u, green = 0.5f, blue = u;
            // Each factor is rounded to a byte before multiplying, as the textures store bytes. At
            // (9, 1) red is 0.40625, or 104, and grey is 64, so about 26 is expected.
            EXPECT_NEAR(at(picture, x, y)[0], Byte(cell) * Byte(red) / 255.0, 2);
            EXPECT_NEAR(at(picture, x, y)[1], Byte(cell) * Byte(green) / 255.0, 2);
            EXPECT_NEAR(at(picture, x, y)[2], Byte(cell) * Byte(blue) / 255.0, 2);
        }
    ExpectMatchesGolden(picture, "Gfx/ProceduralQuad16.png", 2);

    // Four cells: texel (5, 1) moves from a white cell into a grey one, on a later frame.
    const std::array<uint8_t, 4> before = {at(picture, 5, 1)[0], at(picture, 5, 1)[1], at(picture, 5, 1)[2], 255};
    // The value is only queued here. The check below still finds 2, and a later Update brings in
    // the 4.
    m_Material->QueueFloatInput("cells", 4);
    m_Material->RebuildTextures();
    EXPECT_FLOAT_EQ(m_Material->FindInput("cells")->value.scalar[0], 2) << "nothing changes within the frame";
    // The generated condition from above would hold at once, as both textures keep that state from
    // the first run. Waiting for the new value and an idle system ensures that the regeneration is
    // over.
    ASSERT_TRUE(RunFramesUntil([&] { return m_Material->FindInput("cells")->value.scalar[0] == 4 && m_System->IsIdle(); }));
    Image changed(side, side, kTexFormatRGBA32);
    Render(changed);
    // With cells of 16 / 4 = 4 texels, x = 5 falls into cell 1 and turns grey, so red drops from
    // about 167 to a quarter, about 42.
    EXPECT_NEAR(at(changed, 5, 1)[0], before[0] / 4.0, 3);
    EXPECT_NEAR(at(changed, 1, 1)[0], Byte(1 - 1.5f / side), 2) << "the first cell stays white";
}

TEST_F(ProceduralGoldenTest, CompressedOutputsShowInTheMaterialAsTheirDecodedBlocks)
{
    // Both outputs in the compressed format: Mesa has no PVRTC, so the device decodes the kit's
    // blocks on the CPU, and the quad shows the product of the two decoded images.
    LoadPackage();
    ASSERT_NE(m_Package, nullptr);
    MakeMaterial(MakeShader(kTwoTextureShader), 0);
    ASSERT_EQ(m_Textures[0]->GetUploadFormat(), kTexFormatPVRTC_RGBA4);
    auto generated = [&] {
        return m_Textures[0]->GetUploadState() == ProceduralTexture::kGeneratedImage &&
               m_Textures[1]->GetUploadState() == ProceduralTexture::kGeneratedImage;
    };
    ASSERT_TRUE(RunFramesUntil(generated));
    ASSERT_FALSE(m_Material->IsBroken());
    // The handle is used directly below to render the outputs a second time as a reference.
    ASSERT_NE(m_Material->GetSubstanceHandle(), nullptr);

    const int side = 16;
    std::vector<uint8_t> decoded[2];
    for (int i = 0; i < 2; ++i)
    {
        // At 4 bits a pixel, 16 x 16 texels take 128 bytes of blocks.
        std::vector<uint8_t> blocks(CalculateImageSize(side, side, kTexFormatPVRTC_RGBA4));
        // Renders the same output at the same size as the material's texture, so the reference
        // carries the same compression losses as the picture. A result of 0 means success.
        ASSERT_EQ(substanceHandleRender(m_Material->GetSubstanceHandle(), m_Textures[size_t(i)]->GetLinkedUID(), side,
                                        side, blocks.data()),
                  0);
        decoded[i].resize(size_t(side) * side * 4);
        ASSERT_TRUE(DecompressPVRTC(kTexFormatPVRTC_RGBA4, side, side, blocks.data(), decoded[i].data()));
    }
    Image picture(side, side, kTexFormatRGBA32);
    Render(picture);
    auto at = [&](const uint8_t* image, int x, int y) { return image + (y * side + x) * 4; };
    int worstFromFormula = 0;
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            for (int c = 0; c < 3; ++c)
            {
                SCOPED_TRACE(testing::Message() << x << "," << y << " channel " << c);
                // The reference is the product of the two decoded images rather than the ideal
                // colours, so compression error cancels out and a tolerance of 2 is enough.
                const double product = at(decoded[0].data(), x, y)[c] * at(decoded[1].data(), x, y)[c] / 255.0;
                EXPECT_NEAR(at(picture.GetImageData(), x, y)[c], product, 2);
                // Inside the cells and away from the wrapped edges, close to the closed form too.
                const bool insideACell = x % 8 >= 2 && x % 8 < 6 && y % 8 >= 2 && y % 8 < 6;
                // Only the middle 4 x 4 texels of each 8 x 8 cell are compared with the formula,
                // since PVRTC blends colours between neighbouring blocks and smears the checker's
                // edges.
                if (insideACell)
                {
                    const float u = (x + 0.5f) / side;
                    const float cell = ((x / 8) + (y / 8)) % 2 == 0 ? 1.0f : 0.25f;
                    const float ramp[3] = {1 - u, 0.5f, u};
                    // Adding 0.5 before the cast rounds to nearest. At (10, 2) red is 0.34375, or
                    // 88, and the cell is 64, so 22.09 becomes 22.
                    const int expected = int(Byte(cell) * Byte(ramp[c]) / 255.0 + 0.5);
                    worstFromFormula = std::max(worstFromFormula, std::abs(at(picture.GetImageData(), x, y)[c] - expected));
                }
            }
    // This wider bound is for the loss of the compression itself, and it catches the case where
    // picture and reference agree but both show the wrong image.
    EXPECT_LE(worstFromFormula, 24);
}
