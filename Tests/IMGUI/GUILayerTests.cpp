// The GUI layer: which registered elements a camera draws, in what order, and which one a screen
// point hits; registry changes queue until the next layer render and stay bounded without one.
#include "Tests/IMGUI/GUIElementTestSupport.h"

#include "Runtime/BaseClasses/Transform.h"

#include <algorithm>
#include <cstring>

namespace
{
// Adds whole-camera elements, a colour read-back and a hit test to the base fixture. Tests compare
// what was drawn, bottom first, with the element that a point finds.
class GUILayerTest : public GUIElementTest
{
protected:
    // A texture element covering the whole camera, tinted so that its quads can be told apart.
    GUITexture& FullScreen(const char* name, float depth, float red, int layer = 0)
    {
        // Position (0.5, 0.5) is the centre of the camera and scale 1 its full size; z is the
        // depth. Each call makes a texture of its own, because neighbours sharing one would be
        // merged into a single draw and DrawnReds would then see only the first of them.
        GUITexture& element = NewTexture(name, Vector3f(0.5f, 0.5f, depth), Vector3f(1, 1, 1), &NewTexture2D(4, 4), layer);
        element.SetColor(ColorRGBAf(red, 0, 0, 1));
        return element;
    }
    // The red byte of every quad drawn, in drawing order.
    std::vector<int> DrawnReds() const
    {
        std::vector<int> reds;
        // Reads the first vertex of each draw, so the result has one entry per draw. Red sits in
        // the lowest byte of the colour: a tint of 0.2 comes back as 51.
        for (size_t i = 0; i < m_Device->dynamicVBO.drawn.size(); ++i)
            reds.push_back(int(DrawnVertices(i).at(0).color & 0xff));
        return reds;
    }
    // The point is in window pixels, so (240, 160) is the middle of the 480 x 320 window that
    // SetUp sets.
    GUIElement* Hit(Camera& camera, float x, float y) { return GUILayer::HitTest(LayerOf(camera), Vector2f(x, y)); }
};
} // namespace

TEST_F(GUILayerTest, HelloWorldAnElementIsDrawnAndHitAfterTheFirstRender)
{
    Camera& camera = NewGUICamera();
    GUITexture& element = FullScreen("Hello", 0, 1);
    // The element is already enabled here, but its joining is still queued, so the same point that
    // hits after the render finds nothing yet.
    EXPECT_EQ(nullptr, Hit(camera, 100, 100)) << "joining waits for the next layer render";
    RenderLayer(camera);
    ASSERT_EQ(1u, m_Device->dynamicVBO.drawn.size());
    EXPECT_EQ(&element, Hit(camera, 100, 100));
}

TEST_F(GUILayerTest, CullingMaskAndLayerTwoDecideDrawingAndHitting)
{
    const struct
    {
        int layer;
        // Bit n admits layer n, so ~(1u << 5) admits everything but layer 5, and 1u << 31 admits
        // the highest layer alone.
        uint32_t mask;
        bool drawn, hit;
    } cases[] = {
        {0, 0xffffffffu, true, true},
        {5, ~(1u << 5), false, false},  // outside the mask: neither drawn nor hit
        {2, 0xffffffffu, true, false},  // layer 2: drawn, never hit
        {2, ~(1u << 2), false, false},
        {31, 1u << 31, true, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "layer " << c.layer << " mask " << std::hex << c.mask);
        Camera& camera = NewGUICamera(c.mask);
        GUITexture& element = FullScreen("Element", 0, 1, c.layer);
        RenderLayer(camera);
        EXPECT_EQ(c.drawn ? 1u : 0u, m_Device->dynamicVBO.drawn.size());
        EXPECT_EQ(c.hit ? &element : nullptr, Hit(camera, 240, 160));
        // The pair is destroyed inside the loop so that the next case starts with one element
        // again; TearDown no longer finds their IDs and passes over them.
        DestroyObjectHighLevel(element.GetGameObject(), true);
        DestroyObjectHighLevel(camera.GetGameObject(), true);
        // The removal is queued like any other registry change. A render through a new camera
        // applies it before the next case begins.
        RenderLayer(NewGUICamera());
    }
}

TEST_F(GUILayerTest, PointsOutsideTheViewportHitNothing)
{
    Camera& camera = NewGUICamera();
    // Bounds the hits to x from 0 up to 240 and y from 0 up to 320.
    camera.SetNormalizedViewportRect(Rectf(0, 0, 0.5f, 1));  // 240 x 320 of the 480 x 320 window
    // Far wider than the camera: its rectangle would contain every point below.
    GUITexture& element = NewTexture("Wide", Vector3f(0.5f, 0.5f, 0), Vector3f(4, 4, 1), &NewTexture2D(4, 4));
    RenderLayer(camera);
    // The cases pin the edges: 239 and 319 still hit, while 240 and 320 already miss, so the upper
    // edges are exclusive. Points just below zero miss too.
    const struct
    {
        float x, y;
        bool hit;
    } cases[] = {{10, 10, true}, {239, 319, true}, {240, 100, false}, {300, 100, false}, {-1, 100, false},
                 {100, 320, false}, {100, -0.5f, false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "(" << c.x << ", " << c.y << ")");
        EXPECT_EQ(c.hit ? &element : nullptr, Hit(camera, c.x, c.y));
    }
}

TEST_F(GUILayerTest, LargerDepthDrawsLastAndIsHitAndEqualDepthsFollowInstanceIDs)
{
    const struct
    {
        // The pairs cover rising, falling, negative and equal depths. For (-3, -2) the second
        // element is on top, since -2 is the larger.
        float firstDepth, secondDepth;
    } cases[] = {{1, 5}, {5, 1}, {-3, -2}, {2, 2}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.firstDepth << " then " << c.secondDepth);
        Camera& camera = NewGUICamera();
        GUITexture& first = FullScreen("First", c.firstDepth, 0.2f);   // red 51
        GUITexture& second = FullScreen("Second", c.secondDepth, 0.8f); // red 204
        // Equal depths: the larger instance ID on top (run-time IDs count down, so the first made).
        const bool secondOnTop = c.secondDepth > c.firstDepth ||
                                 (c.secondDepth == c.firstDepth && second.GetInstanceID() > first.GetInstanceID());
        RenderLayer(camera);
        // Bottom element first. For depths 5 and 1 the second is drawn first, which gives 204 and
        // then 51.
        const std::vector<int> expected = secondOnTop ? std::vector<int>{51, 204} : std::vector<int>{204, 51};
        EXPECT_EQ(expected, DrawnReds());
        EXPECT_EQ(secondOnTop ? &second : &first, Hit(camera, 240, 160)) << "the element drawn on top is hit";
        // No render follows here: the queued removals are applied by the next round's RenderLayer,
        // ahead of its drawing, so the old elements do not show up in its reds.
        DestroyObjectHighLevel(first.GetGameObject(), true);
        DestroyObjectHighLevel(second.GetGameObject(), true);
        DestroyObjectHighLevel(camera.GetGameObject(), true);
    }
}

TEST_F(GUILayerTest, RegistryChangesTakeEffectAtTheNextRender)
{
    Camera& camera = NewGUICamera();
    // This first render empties the queue, so what happens afterwards comes from the new element
    // alone.
    RenderLayer(camera);
    GUITexture& element = FullScreen("Late", 0, 1);
    EXPECT_EQ(nullptr, Hit(camera, 240, 160)) << "enabled after the last render";
    RenderLayer(camera);
    EXPECT_EQ(&element, Hit(camera, 240, 160));
    // Disabling is queued as well: the hit test goes on answering from the registry of the last
    // render, and the element is found until the next one.
    element.SetEnabled(false);
    EXPECT_EQ(&element, Hit(camera, 240, 160)) << "leaving also waits for the render";
    RenderLayer(camera);
    EXPECT_EQ(nullptr, Hit(camera, 240, 160));
    EXPECT_TRUE(m_Device->dynamicVBO.drawn.empty());
}

TEST_F(GUILayerTest, EnablingAndDisablingWithinOneFrameLeavesTheElementOut)
{
    Camera& camera = NewGUICamera();
    RenderLayer(camera);
    // Taken after a render, when no change is pending, so it is the settled count to compare with.
    const size_t before = GUILayer::GetRegisteredElementCount();
    GUITexture& element = FullScreen("Blink", 0, 1);
    // Cancels the joining that is still waiting from the element's creation, so the following
    // render has nothing to add.
    element.SetEnabled(false);
    RenderLayer(camera);
    EXPECT_EQ(before, GUILayer::GetRegisteredElementCount());
    EXPECT_TRUE(m_Device->dynamicVBO.drawn.empty());
    EXPECT_EQ(nullptr, Hit(camera, 240, 160));
}

TEST_F(GUILayerTest, PendingChangesStayBoundedWithoutAGUILayerCamera)
{
    GUITexture& element = FullScreen("Toggled", 0, 1);
    // The element's joining is still queued at this point and no render follows in the loop, so
    // this count must not move.
    const size_t registered = GUILayer::GetRegisteredElementCount();
    for (int cycle = 0; cycle < 1000; ++cycle)
    {
        // Disabling takes back the queued joining and enabling queues it again, so the pending
        // count stays within 0 and 1 however many rounds run. A queue that appended each change
        // would reach 2 in the first round.
        element.SetEnabled(false);
        element.SetEnabled(true);
        ASSERT_LE(GUILayer::GetPendingChangeCount(), 1u) << "cycle " << cycle;
    }
    element.SetEnabled(false);
    EXPECT_EQ(0u, GUILayer::GetPendingChangeCount()) << "never registered: nothing left to change";
    EXPECT_EQ(registered, GUILayer::GetRegisteredElementCount());
    // The element ends up enabled after about a thousand reversals; the render must apply that
    // final state and not an earlier one.
    element.SetEnabled(true);
    Camera& camera = NewGUICamera();
    RenderLayer(camera);
    EXPECT_EQ(&element, Hit(camera, 240, 160)) << "the last change is the one applied";
}

TEST_F(GUILayerTest, TenThousandElementsRegister)
{
    Camera& camera = NewGUICamera();
    // One texture for all the elements is what allows their quads to share draws; a texture each
    // would give a draw each.
    Texture2D& texture = NewTexture2D(4, 4);
    GUITexture* top = nullptr;
    for (int i = 0; i < 10000; ++i)
    {
        // Each covers one pixel column of the window's left half; the last one lies deepest on top.
        top = &NewTexture("Many", Vector3f((float(i % 240) + 0.5f) / 480.0f, 0.5f, float(i)),
                          Vector3f(1.0f / 480.0f, 1, 1), &texture);
    }
    // The first render after the loop, so it registers the whole queue and draws it in one go.
    RenderLayer(camera);
    EXPECT_EQ(10000u, GUILayer::GetRegisteredElementCount());
    // One texture: the quads share draws, as many in each as 16-bit indices reach (4096 of 16 vertices).
    const auto& drawn = m_Device->dynamicVBO.drawn;
    ASSERT_EQ(3u, drawn.size());
    // 4096 quads of 16 vertices make 65536, whose highest index, 65535, is the last that 16 bits
    // can hold. Two such draws leave 10000 - 8192 = 1808 quads for the third.
    const uint32_t quads[3] = {4096, 4096, 10000 - 2 * 4096};
    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(quads[i] * 16, drawn[i].vertexCount) << "draw " << i;
        // A quad is cut into nine parts of two triangles, so it needs 9 * 2 * 3 = 54 indices.
        ASSERT_EQ(size_t(quads[i]) * 54, drawn[i].indices.size()) << "draw " << i;
        EXPECT_EQ(quads[i] * 16 - 1, *std::max_element(drawn[i].indices.begin(), drawn[i].indices.end())) << "draw " << i;
    }
    // The last element is number 9999, and 9999 % 240 is 159, so x = 159.5 is the middle of its
    // column. Others share that column at smaller depths, and the hit must pick the deepest value.
    EXPECT_EQ(top, Hit(camera, float(9999 % 240) + 0.5f, 160));
}

TEST_F(GUILayerTest, NeighbouringImagesOfOneTextureShareADrawThatMatchesDrawingEachAlone)
{
    Camera& camera = NewGUICamera();
    Texture2D& shared = NewTexture2D(8, 8);
    Texture2D& other = NewTexture2D(8, 8);
    // By depth: two of the shared texture, one of another, one more of the shared texture.
    GUITexture* images[4] = {
        &NewTexture("A", Vector3f(0.25f, 0.25f, 0), Vector3f(0.2f, 0.3f, 1), &shared),
        &NewTexture("B", Vector3f(0.6f, 0.4f, 1), Vector3f(0.1f, 0.1f, 1), &shared),
        &NewTexture("C", Vector3f(0.5f, 0.5f, 2), Vector3f(0.5f, 0.5f, 1), &other),
        &NewTexture("D", Vector3f(0.7f, 0.8f, 3), Vector3f(0.3f, 0.2f, 1), &shared),
    };
    // Borders differ between A and B while the texture is the same, which shows that borders do
    // not split a draw.
    images[1]->SetBorders(2, 1, 3, 2);
    for (int i = 0; i < 4; ++i)
        images[i]->SetColor(ColorRGBAf(float(i + 1) * 0.2f, 0, 0, 1));
    RenderLayer(camera);
    // A copy, because the loop below clears the device's record before each single draw.
    const std::vector<RecordingGfxDevice::RecordingDynamicVBO::Chunk> batched = m_Device->dynamicVBO.drawn;
    ASSERT_EQ(3u, batched.size()) << "A and B together, then C, then D: the drawing order holds";
    // Two quads of 16 vertices. D has the same texture but cannot join them, since C lies between
    // them in depth.
    EXPECT_EQ(32u, batched[0].vertexCount);
    EXPECT_EQ(16u, batched[1].vertexCount);
    EXPECT_EQ(16u, batched[2].vertexCount);

    // Each drawn alone, as an element draws itself.
    const Rectf cameraRect = camera.GetScreenViewportRect();
    // One chunk per image, in the order of the images array, for comparison with the shared draws.
    std::vector<RecordingGfxDevice::RecordingDynamicVBO::Chunk> alone;
    for (GUITexture* image : images)
    {
        m_Device->dynamicVBO.drawn.clear();
        image->DrawElement(cameraRect);
        ASSERT_EQ(1u, m_Device->dynamicVBO.drawn.size());
        alone.push_back(m_Device->dynamicVBO.drawn[0]);
    }
    const size_t quadBytes = 16 * sizeof(QuadVertex);
    // Compares quad number `quad` of a shared draw with the same image drawn alone: equal vertex
    // bytes, equal matrices, and indices moved by 16 for each quad ahead of it. Index 5 of B drawn
    // alone must therefore be 21 in the shared draw.
    const auto sameQuad = [&](const RecordingGfxDevice::RecordingDynamicVBO::Chunk& chunk, size_t quad,
                              const RecordingGfxDevice::RecordingDynamicVBO::Chunk& single) {
        EXPECT_EQ(0, std::memcmp(chunk.bytes.data() + quad * quadBytes, single.bytes.data(), quadBytes));
        for (size_t i = 0; i < 54; ++i)
            EXPECT_EQ(single.indices[i] + 16 * quad, chunk.indices[quad * 54 + i]);
        EXPECT_EQ(0, std::memcmp(single.viewMatrix.GetPtr(), chunk.viewMatrix.GetPtr(), 16 * sizeof(float)));
        EXPECT_EQ(0, std::memcmp(single.projectionMatrix.GetPtr(), chunk.projectionMatrix.GetPtr(), 16 * sizeof(float)));
        EXPECT_EQ(0, std::memcmp(single.worldMatrix.GetPtr(), chunk.worldMatrix.GetPtr(), 16 * sizeof(float)));
    };
    sameQuad(batched[0], 0, alone[0]);
    sameQuad(batched[0], 1, alone[1]);
    sameQuad(batched[1], 0, alone[2]);
    sameQuad(batched[2], 0, alone[3]);
    // B's borders split its quad into nine: its columns lie 2 and 1 pixels inside its edges.
    QuadVertex v[16];
    // B is the second quad of the first draw, so its vertices start 16 * 24 = 384 bytes in.
    std::memcpy(v, batched[0].bytes.data() + quadBytes, quadBytes);
    // Vertices 0 to 3 form one row of the 4 x 4 grid: the first gap is the left border and the
    // last gap the right one.
    EXPECT_FLOAT_EQ(v[1].x - v[0].x, 2.0f);
    EXPECT_FLOAT_EQ(v[3].x - v[2].x, 1.0f);
    EXPECT_EQ(int(0.4f * 255 + 0.5f), int(v[0].color & 0xff)) << "B's tint";
}

TEST_F(GUILayerTest, CamerasDrawTheirEnabledLayerThroughTheRenderHook)
{
    Camera& camera = NewGUICamera();
    FullScreen("Element", 0, 1);
    // Cleared by hand, because this test goes through Camera::RenderGUILayer and the hook that
    // SetUp installed, not through RenderLayer.
    m_Device->dynamicVBO.drawn.clear();
    Camera::RenderGUILayer(camera);
    EXPECT_EQ(1u, m_Device->dynamicVBO.drawn.size());
    // Disabling the layer counts in the very next render, whereas an element's change is queued in
    // the registry.
    LayerOf(camera).SetEnabled(false);
    m_Device->dynamicVBO.drawn.clear();
    Camera::RenderGUILayer(camera);
    EXPECT_TRUE(m_Device->dynamicVBO.drawn.empty()) << "a disabled layer draws nothing";
}
