// Image filters on a recording device: component order, the ping-pong between the scene texture
// and one spare, the HDR-to-LDR switch, the opaque-then-post chain, every pooled texture back by
// the end pass, and the blit's pass choice and flip.
#include "CameraTestSupport.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Camera/ImageFilters.h"
#include "Runtime/Camera/LineRenderer.h"
#include "Runtime/Camera/TrailRenderer.h"
#include "Runtime/Filters/MeshFilter.h"
#include "Runtime/GfxDevice/VertexBufferData.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Shaders/Assets/Material.h"
#include "Runtime/Shaders/Assets/ScriptMapper.h"
#include "Runtime/Shaders/Assets/Shader.h"
#include "Runtime/Textures/Assets/RenderTexture.h"
#include "Runtime/Textures/Assets/TemporaryRenderTexturePool.h"
#include "Tests/TestSupport/LogCapture.h"
#include "Tests/TestSupport/RecordingGfxDevice.h"
#include "Tests/TestSupport/ScopedSlot.h"

#include <memory>
#include <vector>

namespace
{
// One call of the recording callback, in the order it happened; a null destination stands for the
// final target.
struct FilterCall
{
    Component* component;
    RenderTexture* source;
    RenderTexture* destination;
};
// The filter callback is a plain function pointer without user data, so the record has to be
// global. SetUp clears it, and so does a test that renders several chains.
std::vector<FilterCall> g_Calls;

// Notes its arguments and draws nothing, so the tests see how textures are routed and not what is
// in them.
void RecordFilter(Component* component, RenderTexture* source, RenderTexture* destination)
{
    g_Calls.push_back({component, source, destination});
}

// Stands in for the current camera's pixel size. Width and height differ, so swapping them would
// show in the size of the scene texture.
bool CameraSize(float& width, float& height)
{
    width = 64;
    height = 48;
    return true;
}

// Gives each test an empty texture pool, a fixed camera size and one game object with three
// components that serve as filter owners.
class ImageFiltersTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_Calls.clear();
        CreateTemporaryRenderTexturePool();
        // Installed before any filter chain asks for a target, and held by pointer so that
        // TearDown can put the previous query back at a chosen moment.
        m_PixelSize.reset(new ScopedSlot(&GetCurrentCameraPixelSizeQuery, &SetCurrentCameraPixelSizeQuery, &CameraSize));
        m_Holder = static_cast<GameObject*>(
            Object::Produce(GameObject::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
        m_Holder->Reset();
        AddComponent(*m_Holder, Transform::GetClassIDStatic());
        // Their order on the game object is what the sorting test relies on. Three different
        // component types are used just as identities; their own behaviour plays no part.
        m_First = AddComponent(*m_Holder, LineRenderer::GetClassIDStatic());
        m_Second = AddComponent(*m_Holder, TrailRenderer::GetClassIDStatic());
        m_Third = AddComponent(*m_Holder, MeshFilter::GetClassIDStatic());
    }
    void TearDown() override
    {
        DestroyObjectHighLevel(m_Holder, true);
        m_PixelSize.reset();
        // Free textures are dropped before the pool object itself goes away.
        Pool().Cleanup();
        DestroyTemporaryRenderTexturePool();
    }
    std::unique_ptr<ScopedSlot> m_PixelSize;
    static TemporaryRenderTexturePool& Pool() { return *GetTemporaryRenderTexturePool(); }
    // Builds a filter around the recording callback. The two flags choose the list it joins and
    // whether its output leaves HDR.
    static ImageFilter Filter(Component* component, bool afterOpaque = false, bool toLDR = false)
    {
        ImageFilter filter;
        filter.component = component;
        filter.callback = &RecordFilter;
        filter.afterOpaque = afterOpaque;
        filter.transformsToLDR = toLDR;
        return filter;
    }

    ScopedRecordingGfxDevice m_Gfx;
    GameObject* m_Holder = nullptr;
    Component* m_First = nullptr;
    Component* m_Second = nullptr;
    Component* m_Third = nullptr;
};
} // namespace

TEST_F(ImageFiltersTest, FiltersRunInTheOrderOfTheirComponentsWhateverTheOrderOfAdding)
{
    ImageFilters filters;
    filters.AddImageFilter(Filter(m_Third));
    filters.AddImageFilter(Filter(m_First));
    filters.AddImageFilter(Filter(m_Second));
    // The same component and callback as an earlier entry, but with the after-opaque flag: it
    // lands in the opaque list and leaves the post list at three.
    filters.AddImageFilter(Filter(m_First, true));
    ASSERT_EQ(3u, filters.GetPostFilters().size());
    EXPECT_EQ(m_First, filters.GetPostFilters()[0].component);
    EXPECT_EQ(m_Second, filters.GetPostFilters()[1].component);
    EXPECT_EQ(m_Third, filters.GetPostFilters()[2].component);
    ASSERT_EQ(1u, filters.GetOpaqueFilters().size()) << "the after-opaque flag picks the other list";

    // Removal matches component and callback, not the flag, so both entries of the first component
    // go with one call.
    filters.RemoveImageFilter(m_First, &RecordFilter);
    EXPECT_EQ(2u, filters.GetPostFilters().size());
    EXPECT_TRUE(filters.GetOpaqueFilters().empty()) << "removal covers both lists";
}

TEST_F(ImageFiltersTest, PostFilterChainsPingPongAndGiveEveryTextureBack)
{
    struct Case
    {
        int filterCount;
        size_t texturesDuringRender; // first and second target, plus a spare when chained
    };
    // One filter reads the scene and writes the final target, yet the second target is still
    // allocated, hence two textures. From two filters on a spare joins them, and it is the same
    // single spare however long the chain: three textures for four filters as for two.
    const Case cases[] = {{1, 2}, {2, 3}, {3, 3}, {4, 3}};
    // The fourth filter repeats the third component with the same callback. Both entries are kept,
    // as the count of four calls shows.
    Component* const components[] = {m_First, m_Second, m_Third, m_Third};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.filterCount);
        g_Calls.clear();
        ImageFilters filters;
        for (int i = 0; i < c.filterCount; ++i)
            filters.AddImageFilter(Filter(components[i]));
        // Support is checked before the targets are asked for; when the check fails there are
        // none.
        filters.CheckSupport(false, false);
        RenderTexture* scene = filters.GetSceneTarget(false, false);
        ASSERT_NE(nullptr, scene);
        EXPECT_EQ(scene, filters.GetFirstTarget()) << "without opaque filters the scene is the first target";
        EXPECT_EQ(64, scene->GetWidth());
        EXPECT_EQ(48, scene->GetHeight());

        RenderTexture::SetActive(nullptr);
        // A null final target and the third argument false: this is the end pass, which runs the
        // post filters and gives the textures back.
        filters.DoRender(nullptr, false, false, false, false);
        ASSERT_EQ(size_t(c.filterCount), g_Calls.size());
        EXPECT_EQ(scene, g_Calls.front().source);
        EXPECT_EQ(nullptr, g_Calls.back().destination) << "the last filter writes the final target";
        for (size_t i = 1; i < g_Calls.size(); ++i)
            EXPECT_EQ(g_Calls[i - 1].destination, g_Calls[i].source) << "each reads what the one before wrote";
        // With scene A and spare B, four filters run A to B, B to A, A to B, B to the final
        // target. The third call thus reads A again, like the first. Chains of one or two filters
        // do not enter this loop.
        for (size_t i = 2; i < g_Calls.size(); ++i)
            EXPECT_EQ(g_Calls[i - 2].source, g_Calls[i].source) << "two textures alternate";
        EXPECT_EQ(0u, Pool().GetTakenCount()) << "every pooled texture is back after the end pass";
        // Nothing is taken any more, so the free count is the number of textures the chain used in
        // total.
        EXPECT_EQ(c.texturesDuringRender, Pool().GetFreeCount());
        EXPECT_EQ(nullptr, filters.GetFirstTarget());
        // Empties the pool so that the next case counts its own textures and not those left by
        // this one.
        Pool().Cleanup();
    }
}

TEST_F(ImageFiltersTest, AFilterThatTransformsToLDRWritesAnLDRTextureAndFreesItsHDRSource)
{
    ImageFilters filters;
    filters.AddImageFilter(Filter(m_First, false, true));
    filters.AddImageFilter(Filter(m_Second));
    // The second argument asks for HDR, and the last argument of the render call below has to
    // agree with it.
    filters.CheckSupport(false, true);
    RenderTexture* scene = filters.GetFirstTarget();
    ASSERT_NE(nullptr, scene);
    // The formats are read from the device, so the test holds whatever formats it prefers.
    const int hdrFormat = m_Gfx.device.GetDefaultHDRRTFormat();
    const int ldrFormat = m_Gfx.device.GetDefaultRTFormat();
    EXPECT_EQ(hdrFormat, scene->GetColorFormat());

    filters.DoRender(nullptr, false, false, false, true);
    ASSERT_EQ(2u, g_Calls.size());
    ASSERT_NE(nullptr, g_Calls[0].destination);
    EXPECT_EQ(ldrFormat, g_Calls[0].destination->GetColorFormat());
    // The second filter has no LDR flag of its own; it simply reads the LDR texture its
    // predecessor wrote.
    EXPECT_EQ(g_Calls[0].destination, g_Calls[1].source);
    EXPECT_EQ(0u, Pool().GetTakenCount());
}

TEST_F(ImageFiltersTest, OpaqueFiltersHandTheirPictureToThePostFilters)
{
    ImageFilters filters;
    filters.AddImageFilter(Filter(m_First, true));
    filters.AddImageFilter(Filter(m_Second));
    filters.CheckSupport(false, false);
    RenderTexture* first = filters.GetFirstTarget();
    RenderTexture* scene = filters.GetSceneTarget(false, false);
    ASSERT_NE(first, scene) << "the post filters read the opaque filters' output";

    // The third argument selects the opaque filters. They read the first target and write the
    // scene target, and nothing is given back yet, because the post filters still need that
    // result.
    filters.DoRender(nullptr, false, true, false, false);
    ASSERT_EQ(1u, g_Calls.size());
    EXPECT_EQ(first, g_Calls[0].source);
    EXPECT_EQ(scene, g_Calls[0].destination);
    EXPECT_EQ(2u, Pool().GetTakenCount()) << "the targets live until the end pass";

    // The second call is the end pass: it picks up the scene target the opaque pass wrote, writes
    // the final target and releases both textures.
    filters.DoRender(nullptr, false, false, false, false);
    ASSERT_EQ(2u, g_Calls.size());
    EXPECT_EQ(scene, g_Calls[1].source);
    EXPECT_EQ(nullptr, g_Calls[1].destination);
    EXPECT_EQ(0u, Pool().GetTakenCount());
}

TEST_F(ImageFiltersTest, WithoutRenderTexturesThereAreNoTargetsAndOneError)
{
    GetGraphicsCaps().hasRenderToTexture = false;
    ImageFilters filters;
    filters.AddImageFilter(Filter(m_First));
    LogCapture log;
    filters.CheckSupport(false, false);
    // The second check is deliberate: the error is reported once, not on every call.
    filters.CheckSupport(false, false);
    EXPECT_TRUE(log.ExactlyOneError(
        "can't use image filters (npot-RT are not supported or RT are disabled completely)"));
    EXPECT_EQ(nullptr, filters.GetFirstTarget());
    // Rendering after a failed check is allowed and does nothing.
    filters.DoRender(nullptr, false, false, false, false);
    EXPECT_TRUE(g_Calls.empty()) << "the filters do not run";
}

namespace
{
// Both passes are identical, because the test tells them apart by the number of quads drawn and
// not by their output.
const char* const kTwoPassShader = R"(Shader "Hidden/TwoPassTest" {
    Properties { _MainTex ("Texture", 2D) = "white" {} }
    SubShader {
        Pass { ZTest Always Cull Off ZWrite Off SetTexture [_MainTex] { combine texture } }
        Pass { ZTest Always Cull Off ZWrite Off SetTexture [_MainTex] { combine texture } }
    }
})";
}

TEST_F(ImageFiltersTest, BlitDrawsTheChosenPassesAsUnitQuadsAndRefusesOtherPassNumbers)
{
    Shader* shader = static_cast<Shader*>(Object::Produce(Shader::GetClassIDStatic(), 0, kMemShader, kCreateObjectDefault));
    // Set before the text is parsed, since the passes consist of fixed-function SetTexture
    // commands.
    GetGraphicsCaps().hasFixedFunction = true;
    ASSERT_TRUE(shader->SetText(kTwoPassShader));
    Material* material = Material::CreateMaterial(shader, 0);
    ASSERT_EQ(2, material->GetPassCount());
    RenderTexture* source = Pool().GetTemporary(32, 32, 0, 0);
    ASSERT_NE(nullptr, source);
    std::vector<RecordingGfxDevice::ImmediateDraw>& draws = m_Gfx.device.immediateDraws;

    struct Case
    {
        int pass;
        size_t quads;
        bool error;
    };
    // Pass -1 draws every pass, here two quads; 0 and 1 draw one each. With two passes, 2 is the
    // first number past the end, and -2 shows that -1 is the one negative number accepted. A
    // refused number draws nothing and logs one error.
    const Case cases[] = {{-1, 2, false}, {0, 1, false}, {1, 1, false}, {2, 0, true}, {5, 0, true}, {-2, 0, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pass);
        draws.clear();
        LogCapture log;
        ImageFilters::BlitWithMaterial(source, nullptr, material, c.pass, true);
        EXPECT_EQ(c.quads, draws.size());
        if (c.error)
            EXPECT_TRUE(log.ExactlyOneError("Invalid pass number for Graphics.Blit"));
        else
            EXPECT_EQ(0u, log.Count());
    }
    // The blit hands its source to the shader through the material's _MainTex, and the material
    // still holds it afterwards.
    EXPECT_EQ(source->GetInstanceID(), material->GetTextureInstanceID(FastPropertyName::GetID("_MainTex")));

    // Unflipped: (0,0)->v 0, (0,1)->v 1, (1,1)->v 1, (1,0)->v 0; a negative texel height reverses v.
    for (bool flipped : {false, true})
    {
        SCOPED_TRACE(flipped);
        // True gives a positive vertical texel size and false a negative one, which is how a
        // source says that it is upside down.
        source->CorrectVerticalTexelSize(!flipped);
        draws.clear();
        ImageFilters::BlitWithMaterial(source, nullptr, material, 0, true);
        ASSERT_EQ(1u, draws.size());
        const auto& vertices = draws[0].vertices;
        ASSERT_EQ(4u, vertices.size());
        EXPECT_EQ(int(kPrimitiveQuads), draws[0].primitive);
        // In vertex order; the flipped blit turns this into 1, 0, 0, 1 while u stays as it is.
        const float expectedV[4] = {0, 1, 1, 0};
        for (int i = 0; i < 4; ++i)
        {
            EXPECT_EQ(vertices[i].position.x, vertices[i].uv.x) << "u equals x";
            // Exact comparison is fine here, since the coordinates are plain zeros and ones.
            EXPECT_EQ(flipped ? 1.0f - expectedV[i] : expectedV[i], vertices[i].uv.y);
            EXPECT_FLOAT_EQ(0.1f, vertices[i].position.z);
        }
    }
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(Matrix4x4f::identity.GetPtr()[i], m_Gfx.device.projectionMatrix.GetPtr()[i])
            << "the device matrices are restored";
    // The source goes back before TearDown empties the pool, and the material is destroyed before
    // the shader it uses.
    Pool().ReleaseTemporary(source);
    DestroySingleObject(material);
    DestroySingleObject(shader);
}
