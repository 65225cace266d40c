// Light halos and lens flares over the object model and a recording device: halo records and
// handles, the fan of 21 vertices and its fade near the camera, the 3120-halo cap; flare entries and
// per-camera brightness, the ignored layers, the fade timing, the viewport test, the quads of the
// elements and their image rectangles, and reading a flare from its description.
#include "CameraTestSupport.h"
#include "LightingTestSupport.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/TimeManager.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/FlareLayer.h"
#include "Runtime/Camera/FlareManager.h"
#include "Runtime/Camera/HaloManager.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Mono/TextAsset.h"
#include "Runtime/Shaders/Assets/Material.h"
#include "Runtime/Shaders/Assets/Shader.h"
#include "Tests/TestSupport/LogCapture.h"
#include "Tests/TestSupport/ManualClock.h"
#include "Tests/TestSupport/RecordingGfxDevice.h"

#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <cstring>

namespace
{
// The texture stage outputs the vertex colour alone, so the effects can be drawn without any
// texture.
const char* const kEffectShader = R"(Shader "Hidden/EffectTest" {
    SubShader { Pass { ZWrite Off SetTexture [_MainTex] { combine primary } } }
})";

template<class T>
T* NewObject(int classID)
{
    return static_cast<T*>(Object::Produce(classID, 0, kMemBaseObject, kCreateObjectDefault));
}

// Builds the material on first use and shares it for the rest of the process, so tests must not
// destroy it. Fixed function is switched on before the shader text is parsed, because the pass is
// made of a SetTexture command.
Material* EffectMaterial()
{
    static Material* material = nullptr;
    if (material == nullptr)
    {
        GetGraphicsCaps().hasFixedFunction = true;
        Shader* shader = NewObject<Shader>(Shader::GetClassIDStatic());
        EXPECT_TRUE(shader->SetText(kEffectShader));
        material = Material::CreateMaterial(shader, 0);
    }
    return material;
}

// A halo record built directly, without a manager, for the tests that call the vertex builder on
// their own.
HaloManager::Halo HaloAt(const Vector3f& position, float size, ColorRGBA32 color = ColorRGBA32(200, 100, 50, 255))
{
    HaloManager::Halo halo;
    halo.position = position;
    halo.size = size;
    halo.color = color;
    return halo;
}
} // namespace

TEST(HaloManager, HandlesFollowTheLastRecordAndDeletionKeepsTheOrder)
{
    HaloManager* manager = NewObject<HaloManager>(HaloManager::GetClassIDStatic());
    EXPECT_EQ(1, manager->AddHalo());
    EXPECT_EQ(2, manager->AddHalo());
    EXPECT_EQ(3, manager->AddHalo());
    // Updating goes by handle and not by position. The values chosen differ from the defaults, so
    // the survivor can be recognised after the deletion.
    manager->UpdateHalo(2, Vector3f(1, 2, 3), ColorRGBA32(1, 2, 3, 4), 5.0f, 8);
    manager->UpdateHalo(42, Vector3f(9, 9, 9), ColorRGBA32(9, 9, 9, 9), 9.0f, 9); // no such halo: nothing
    // Deleting the first record moves the others up without reordering them: handles 2, 3 remain,
    // now at positions 0 and 1. An unknown handle is ignored by update and delete alike.
    manager->DeleteHalo(1);
    manager->DeleteHalo(42);
    ASSERT_EQ(2u, manager->GetHalos().size());
    EXPECT_EQ(2, manager->GetHalos()[0].handle);
    EXPECT_EQ(3, manager->GetHalos()[1].handle);
    EXPECT_FLOAT_EQ(5.0f, manager->GetHalos()[0].size);
    EXPECT_EQ(8u, manager->GetHalos()[0].layerMask);
    // A fresh record: black, opaque, size 1, layer 0.
    EXPECT_EQ(ColorRGBA32(0, 0, 0, 255).GetUInt32(), manager->GetHalos()[1].color.GetUInt32());
    EXPECT_FLOAT_EQ(1.0f, manager->GetHalos()[1].size);
    EXPECT_EQ(1u, manager->GetHalos()[1].layerMask);
    // Deleting the last record hands its number out again.
    manager->DeleteHalo(3);
    // A new handle is the last record's plus one. With handle 2 left at the end the next is 3
    // again, so a stale copy of a deleted last handle may later name another halo.
    EXPECT_EQ(3, manager->AddHalo());
    DestroySingleObject(manager);
}

TEST(HaloManager, AHaloFadesInBetweenOneAndTwoSizesInFrontOfTheCamera)
{
    // k = int(255 (d / size - 1) + 0.5) + 1 for a distance d in front; each channel becomes c k / 256.
    struct Case
    {
        float distance;
        bool drawn;
        int k; // 256: unchanged
    };
    const float size = 2.0f;
    // With size 2 the fade runs from distance 2 to 4. At 3, k = int(127.5 + 0.5) + 1 = 129 and red
    // becomes 200 x 129 / 256 = 100. At exactly 2 the halo still counts as drawn, though with k =
    // 1 its colour is almost nothing. A negative distance puts it behind the camera.
    const Case cases[] = {
        {1.9f, false, 0}, {2.0f, true, 1}, {3.0f, true, int(255.0f * 0.5f + 0.5f) + 1}, {3.99f, true, 255},
        {4.0f, true, 256}, {10.0f, true, 256}, {-5.0f, false, 0},
    };
    const ColorRGBA32 color(200, 100, 50, 255);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.distance);
        HaloManager::Vertex vertices[HaloManager::kVerticesPerHalo];
        // The builder works in camera space, where the view looks down -z, so a distance in front
        // is a negative z. The identity matrix makes world and camera space the same.
        const bool drawn =
            HaloManager::BuildHaloVertices(HaloAt(Vector3f(0.5f, -1.0f, -c.distance), size, color), Matrix4x4f::identity, ~0u, vertices);
        ASSERT_EQ(c.drawn, drawn);
        if (!drawn)
            continue;
        const ColorRGBA32 got = vertices[0].color;
        // Integer division truncates here, and all four channels are scaled, alpha included.
        EXPECT_EQ(200 * c.k / 256, got.r);
        EXPECT_EQ(100 * c.k / 256, got.g);
        EXPECT_EQ(50 * c.k / 256, got.b);
        EXPECT_EQ(255 * c.k / 256, got.a);
    }
}

TEST(HaloManager, TheFanHasItsCentreInFrontOfTheRimAndDoubledAtBothEnds)
{
    HaloManager::Vertex v[HaloManager::kVerticesPerHalo];
    const float s = 1.5f;
    ASSERT_TRUE(HaloManager::BuildHaloVertices(HaloAt(Vector3f(1.0f, 2.0f, -10.0f), s), Matrix4x4f::identity, ~0u, v));
    // The centre is moved towards the camera by a third of the size: -10 + 0.4995 = -9.5005.
    const Vector3f centre(1.0f, 2.0f, -10.0f + 0.333f * s);
    // Odd positions and both ends hold the centre, even ones from 2 to 18 the rim. Drawn as a
    // strip, each rim, centre, rim triple gives one of the eight real triangles; the triples with
    // a repeated centre have no area. The doubled ends let one halo follow another in the same
    // strip without a visible triangle between them.
    const int centres[] = {0, 1, 3, 5, 7, 9, 11, 13, 15, 17, 19, 20};
    for (int i : centres)
    {
        SCOPED_TRACE(i);
        EXPECT_NEAR(0.0f, Magnitude(v[i].position - centre), 1e-5f);
        EXPECT_FLOAT_EQ(0.5f, v[i].u);
        EXPECT_FLOAT_EQ(0.5f, v[i].v);
    }
    // The rim, counter-clockwise from the left, at the halo's own depth with uv = its corner.
    const float rim[9][4] = {{-s, 0, 0, 0.5f}, {-s, -s, 0, 0}, {0, -s, 0.5f, 0}, {s, -s, 1, 0}, {s, 0, 1, 0.5f},
                             {s, s, 1, 1},     {0, s, 0.5f, 1}, {-s, s, 0, 1},    {-s, 0, 0, 0.5f}};
    // Nine rim vertices for eight corners and edge middles: the last repeats the first to close
    // the fan.
    const int rimIndex[9] = {2, 4, 6, 8, 10, 12, 14, 16, 18};
    for (int i = 0; i < 9; ++i)
    {
        SCOPED_TRACE(rimIndex[i]);
        const HaloManager::Vertex& r = v[rimIndex[i]];
        EXPECT_NEAR(1.0f + rim[i][0], r.position.x, 1e-5f);
        EXPECT_NEAR(2.0f + rim[i][1], r.position.y, 1e-5f);
        EXPECT_FLOAT_EQ(-10.0f, r.position.z);
        EXPECT_FLOAT_EQ(rim[i][2], r.u);
        EXPECT_FLOAT_EQ(rim[i][3], r.v);
    }
    // In camera space: a camera moved by +5 in x sees the halo 5 to the left; layers it does not
    // draw hide the halo.
    Matrix4x4f view;
    // The matrix takes world to camera space, so the halo's x becomes 1 - 5 = -4.
    view.SetTranslate(Vector3f(-5.0f, 0.0f, 0.0f));
    ASSERT_TRUE(HaloManager::BuildHaloVertices(HaloAt(Vector3f(1.0f, 2.0f, -10.0f), s), view, ~0u, v));
    EXPECT_NEAR(-4.0f, v[0].position.x, 1e-5f);
    HaloManager::Halo layered = HaloAt(Vector3f(1.0f, 2.0f, -10.0f), s);
    layered.layerMask = 1u << 4;
    // The camera mask has every bit except the halo's own, so the two share none. Distance does
    // not matter here: at 10 the same halo was drawn above.
    EXPECT_FALSE(HaloManager::BuildHaloVertices(layered, view, ~(1u << 4), v));
}

namespace
{
// Adds a real camera on a recording device to the renderer scene, for the code that needs a
// current camera or its viewport.
class LightEffectsTest : public RendererSceneFixture
{
protected:
    void SetUp() override
    {
        RendererSceneFixture::SetUp();
        // A square window gives an aspect ratio of 1. With the 90 degree field of view set below,
        // the view at depth z then spans -z to +z in both x and y, which keeps the border cases
        // simple to work out.
        GetRenderManager().SetWindowRect(Rectf(0.0f, 0.0f, 100.0f, 100.0f));
        m_Holder = NewObject<GameObject>(GameObject::GetClassIDStatic());
        m_Holder->Reset();
        AddComponent(*m_Holder, Transform::GetClassIDStatic());
        m_Camera = static_cast<Camera*>(AddComponent(*m_Holder, Camera::GetClassIDStatic()));
        m_Camera->SetFov(90.0f);
        m_Camera->SetNear(0.5f);
        m_Camera->SetFar(100.0f);
        // The camera at the origin looks down +z (the engine's forward).
        m_Holder->Activate();
    }
    void TearDown() override
    {
        // The camera goes while the scene made by the base fixture still exists.
        DestroyObjectHighLevel(m_Holder, true);
        RendererSceneFixture::TearDown();
    }
    ScopedRecordingGfxDevice m_Gfx;
    GameObject* m_Holder = nullptr;
    Camera* m_Camera = nullptr;
};
} // namespace

TEST_F(LightEffectsTest, AtMost3120HalosGoIntoOneStripChunkForTheCurrentCamera)
{
    HaloManager* manager = NewObject<HaloManager>(HaloManager::GetClassIDStatic());
    manager->SetHaloMaterial(EffectMaterial());
    // Halo vertices are built in the space of the current camera, so it has to be set before
    // rendering.
    GetRenderManager().SetCurrentCamera(m_Camera);
    // One halo more than the cap. Each is 20 ahead with size 1, far beyond the fading range, so
    // the missing one can be due to the cap alone.
    for (int i = 0; i < 3121; ++i)
        manager->UpdateHalo(manager->AddHalo(), Vector3f(0.0f, 0.0f, 20.0f), ColorRGBA32(255, 255, 255, 255), 1.0f, 1);
    auto& drawn = m_Gfx.device.dynamicVBO.drawn;
    drawn.clear();
    manager->RenderRenderable(false);
    ASSERT_EQ(1u, drawn.size());
    EXPECT_EQ(int(DynamicVBO::kDrawTriangleStrip), drawn[0].renderMode);
    // The product is 65520. One more halo would need 65541 vertices, past the 65536 that a 16-bit
    // index can address.
    EXPECT_EQ(3120u * 21u, drawn[0].vertexCount);

    // With a replacement shader, nothing.
    drawn.clear();
    // The list was cleared just before, so anything found in it would come from this call.
    manager->RenderRenderable(true);
    EXPECT_TRUE(drawn.empty());
    DestroySingleObject(manager);
}

TEST_F(LightEffectsTest, FlareEntriesAreReusedAndEveryCameraKeepsABrightnessPerEntry)
{
    FlareManager manager;
    EXPECT_EQ(0, manager.AddFlare());
    EXPECT_EQ(1, manager.AddFlare());
    // Added after two flares: the camera starts with a brightness of zero for the entries that
    // already exist.
    manager.AddCamera(*m_Camera);
    EXPECT_FLOAT_EQ(0.0f, manager.GetBrightness(*m_Camera, 1));
    // A freed entry is reused, so the numbers of the other flares stay valid; with 0 taken again
    // the next new number is 2.
    manager.DeleteFlare(0);
    EXPECT_EQ(0, manager.AddFlare()) << "a free entry is used first";
    EXPECT_EQ(2, manager.AddFlare());
    EXPECT_FLOAT_EQ(0.0f, manager.GetBrightness(*m_Camera, 2)) << "the camera's array grows with the entries";
    manager.RemoveCamera(*m_Camera);
    // For a camera that is not registered the answer is -1, which cannot be mistaken for a real
    // brightness, since those start at 0.
    EXPECT_FLOAT_EQ(-1.0f, manager.GetBrightness(*m_Camera, 0));
}

TEST_F(LightEffectsTest, FlaresFadeInWithinAThirdAndOutWithinTwoThirdsOfASecondAndIgnoredLayersNeverShow)
{
    FlareManager manager;
    manager.AddCamera(*m_Camera);
    const int ahead = manager.AddFlare();
    const int onIgnoredLayer = manager.AddFlare();
    const int onBorder = manager.AddFlare();
    const int behind = manager.AddFlare();
    const ColorRGBAf white(1, 1, 1, 1);
    // Lights set the layers 1 and 2 as ignored (mask 6).
    manager.UpdateFlare(ahead, nullptr, Vector3f(1.0f, 1.0f, 10.0f), false, 1.0f, white, 1u << 0, 6);
    // Layer bit 2 has the value 4, which is part of the ignore mask 6. The position equals that of
    // the visible flare, so the layer alone makes the difference.
    manager.UpdateFlare(onIgnoredLayer, nullptr, Vector3f(1.0f, 1.0f, 10.0f), false, 1.0f, white, 1u << 2, 6);
    // 90 degrees: x = z is on the right border of the viewport (x = 1): outside.
    manager.UpdateFlare(onBorder, nullptr, Vector3f(10.0f, 0.0f, 10.0f), false, 1.0f, white, 1u << 0, 6);
    // Same layer as the visible one but behind the camera, so it has to fail the visibility test
    // by position.
    manager.UpdateFlare(behind, nullptr, Vector3f(0.0f, 0.0f, -10.0f), false, 1.0f, white, 1u << 0, 6);

    // Each frame moves the brightness in by 3 dt, out by half that.
    ManualClock clock;
    TimeManager& time = *GetTimeManagerPtrIfExists();
    // Frames count from the manual clock, whatever an earlier test in this process set the
    // time to (a test that sets the time directly leaves the zero time on the host clock).
    time.ResetTime();
    // One frame: the clock moves, the time manager takes over the new time, and then the flares
    // use its delta. In another order the fade would run on the previous frame's delta.
    auto frame = [&] {
        clock.Advance(0.02);
        time.Update();
        manager.UpdateVisibility(*m_Camera);
    };
    frame();
    // Read back from the time manager instead of assuming 0.02, so that the expectations use the
    // same value as the fade.
    const float dt = time.GetDeltaTime();
    ASSERT_GT(dt, 0.0f);
    float seconds = dt;
    int frames = 1;
    // One frame has already run, so the count starts at 1. With dt = 0.02 the brightness grows by
    // 0.06 per frame and reaches 1 in frame 17, at 0.34 s. The limit of 1000 frames keeps a fade
    // that never ends from hanging the test.
    for (; manager.GetBrightness(*m_Camera, ahead) < 1.0f && frames < 1000; ++frames, seconds += dt)
    {
        EXPECT_NEAR(std::min(1.0f, 3.0f * dt * frames), manager.GetBrightness(*m_Camera, ahead), 1e-4f);
        EXPECT_FLOAT_EQ(0.0f, manager.GetBrightness(*m_Camera, onIgnoredLayer));
        EXPECT_FLOAT_EQ(0.0f, manager.GetBrightness(*m_Camera, onBorder)) << "the viewport border counts as outside";
        EXPECT_FLOAT_EQ(0.0f, manager.GetBrightness(*m_Camera, behind));
        frame();
    }
    EXPECT_LE(seconds, 1.0f / 3.0f + dt) << "in within a third of a second";
    // The upper limit alone would also accept a flare that appears at once; the two together pin
    // the duration to within one frame.
    EXPECT_GT(seconds, 1.0f / 3.0f - dt);
    // The light goes behind the camera: out within two thirds of a second.
    manager.UpdateFlare(ahead, nullptr, Vector3f(1.0f, 1.0f, -10.0f), false, 1.0f, white, 1u << 0, 6);
    seconds = 0.0f;
    // Fading out goes by 0.03 per frame at the same dt: 34 frames, or 0.68 s, which lies within
    // one frame of two thirds of a second.
    for (frames = 0; manager.GetBrightness(*m_Camera, ahead) > 0.0f && frames < 1000; ++frames, seconds += dt)
        frame();
    EXPECT_LE(seconds, 2.0f / 3.0f + dt) << "out within two thirds of a second";
    EXPECT_GT(seconds, 2.0f / 3.0f - dt);
}

TEST(FlareDescription, ReadsElementsAndRefusesBadLinesWithTheirNumber)
{
    Flare flare;
    std::string error;
    // Covers a comment line, every statement and, over the two elements, all four flag letters: l
    // for the light's colour, z for zoom, r for rotation and f for fading.
    ASSERT_TRUE(flare.Parse("# a test flare\ntexture Sun\nlayout 3\nfog 1\nelement 0 0 20 1 0.5 0.25 1 lz\n"
                            "element 3 1.5 8 1 1 1 1 rf\n",
                            error))
        << error;
    EXPECT_EQ("Sun", flare.textureName);
    EXPECT_EQ(3, flare.textureLayout);
    EXPECT_TRUE(flare.useFog);
    ASSERT_EQ(2u, flare.elements.size());
    EXPECT_TRUE(flare.elements[0].useLightColor && flare.elements[0].zoom);
    EXPECT_FALSE(flare.elements[0].rotate || flare.elements[0].fade);
    EXPECT_FLOAT_EQ(1.5f, flare.elements[1].position);
    EXPECT_TRUE(flare.elements[1].rotate && flare.elements[1].fade);

    // Lines are counted from 1, and the message names the statement. The cases are an unknown word
    // after a good line, an element with too few numbers, an unknown flag letter and a negative
    // layout.
    const struct
    {
        const char* text;
        const char* error;
    } bad[] = {
        {"layout 1\nshine 3\n", "line 2: unknown statement 'shine'"},
        {"element 0 0 20 1 1\n", "line 1: bad values for 'element'"},
        {"element 0 0 20 1 1 1 1 q\n", "line 1: bad values for 'element'"},
        {"layout -2\n", "line 1: bad values for 'layout'"},
    };
    for (const auto& c : bad)
    {
        SCOPED_TRACE(c.text);
        // A fresh copy of the parsed flare for each case, so that its two elements can show
        // whether a failed parse touched it.
        Flare kept = flare;
        EXPECT_FALSE(kept.Parse(c.text, error));
        EXPECT_EQ(c.error, error);
        EXPECT_EQ(2u, kept.elements.size()) << "a refused description changes nothing";
    }
}

TEST(FlareDescription, ImageRectanglesFollowTheTextureLayout)
{
    // Layout 0 gives image 0 the lower half in v and divides the upper half into a 2 x 2 grid for
    // images 1 to 4. Layout 1 keeps the large image, stacks 1 and 2 on the left and puts the small
    // ones from 3 on in two columns on the right: image 10 is the eighth, column 1, row 3, so v
    // starts at 0.5 + 3 x 0.125 = 0.875. Layouts 3 and 4 are even grids of 2 x 2 and 3 x 3.
    const struct
    {
        int layout, index;
        float uMin, uMax, vMin, vMax;
    } cases[] = {
        {0, 0, 0, 1, 0, 0.5f},       {0, 1, 0, 0.5f, 0.5f, 0.75f},    {0, 4, 0.5f, 1, 0.75f, 1},
        {1, 0, 0, 1, 0, 0.5f},       {1, 2, 0, 0.5f, 0.75f, 1},       {1, 3, 0.5f, 0.75f, 0.5f, 0.625f},
        {1, 10, 0.75f, 1, 0.875f, 1}, {3, 3, 0.5f, 1, 0.5f, 1},       {4, 4, 1 / 3.0f, 2 / 3.0f, 1 / 3.0f, 2 / 3.0f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.layout << " " << c.index);
        float uMin, uMax, vMin, vMax;
        GetFlareImageRect(c.layout, c.index, 0, 0, uMin, uMax, vMin, vMax);
        EXPECT_NEAR(c.uMin, uMin, 1e-6f);
        EXPECT_NEAR(c.uMax, uMax, 1e-6f);
        EXPECT_NEAR(c.vMin, vMin, 1e-6f);
        EXPECT_NEAR(c.vMax, vMax, 1e-6f);
    }
}

TEST(FlareDescription, ElementQuadsLieOnTheLineThroughTheScreenCentreAndRotatedOnesFaceAlongIt)
{
    Flare flare;
    FlareElement plain;
    // Position 0 puts an element on the light itself, and 2 puts it just as far on the other side
    // of the screen centre.
    plain.position = 0.0f;
    plain.size = 10.0f;
    plain.color = ColorRGBAf(1.0f, 0.5f, 0.25f, 1.0f);
    FlareElement mirrored = plain;
    mirrored.position = 2.0f;
    mirrored.rotate = true;
    // Four vertices per element in list order: the plain quad is v[0] to v[3], the mirrored one
    // v[4] to v[7].
    flare.elements = {plain, mirrored};
    FlareManager::FlareEntry entry;
    const Vector3f p(3.0f, 4.0f, 20.0f);
    FlareManager::Vertex v[8];
    ASSERT_EQ(8, FlareManager::BuildFlareVertices(flare, p, 0.5f, entry, 0.0f, v));
    // The size counts in hundredths of the depth, so a flare keeps its size on screen at any
    // distance. Here half the side is 2, and the plain quad starts at (1, 2).
    const float h = 10.0f * 20.0f * 0.01f;
    EXPECT_NEAR(3.0f - h, v[0].position.x, 1e-5f);
    EXPECT_NEAR(4.0f - h, v[0].position.y, 1e-5f);
    EXPECT_FLOAT_EQ(20.0f, v[0].position.z);
    EXPECT_EQ(ColorRGBA32(ColorRGBAf(0.5f, 0.25f, 0.125f, 0.5f)).GetUInt32(), v[0].color.GetUInt32())
        << "without the light's colour the element colour is scaled by the intensity";
    // Mirrored through the centre: c = -p; rotated by the direction d = p / |p| = (0.6, 0.8).
    const float a = 0.8f * h * 1.4f, b = 0.6f * h * 1.4f;
    // With a = 2.24 and b = 1.68 the first corner is (-4.68, -6.24), offset by -2.8 d. The rotated
    // quad therefore stands on a corner, with one diagonal along the line through the centre. The
    // factor 1.4 is close to the square root of 2, which keeps it about as large as the unrotated
    // quad.
    EXPECT_NEAR(-3.0f - b, v[4].position.x, 1e-5f);
    EXPECT_NEAR(-4.0f - a, v[4].position.y, 1e-5f);
    EXPECT_NEAR(-3.0f + a, v[5].position.x, 1e-5f);
    EXPECT_NEAR(-4.0f - b, v[5].position.y, 1e-5f);
    // A light straight ahead uses the direction (1, 0).
    ASSERT_EQ(8, FlareManager::BuildFlareVertices(flare, Vector3f(0, 0, 20), 0.5f, entry, 0.0f, v));
    // At x = y = 0 the direction p / |p| would divide by zero, hence the fixed one. The mirrored
    // centre is then the screen centre, and the first corner lies 2.8 to its left.
    EXPECT_NEAR(-h * 1.4f, v[4].position.x, 1e-5f);
    EXPECT_NEAR(0.0f, v[4].position.y, 1e-5f);
}

TEST(FlareDescription, AFlareOfMoreElementsThanTheQuadTableHoldsIsCut)
{
    Flare flare;
    flare.elements.resize(FlareManager::kMaxElementQuads + 10);
    // The buffer has room for all the elements, ten more than the limit, so the returned count
    // alone shows the cut and a builder that ignored the limit would still write inside it.
    std::vector<FlareManager::Vertex> v((FlareManager::kMaxElementQuads + 10) * 4);
    EXPECT_EQ(FlareManager::kMaxElementQuads * 4,
              FlareManager::BuildFlareVertices(flare, Vector3f(1, 1, 5), 1.0f, FlareManager::FlareEntry(), 0.0f, v.data()));
}
