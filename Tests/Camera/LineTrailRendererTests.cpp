// The line and trail renderers over the object model: scene membership by point count, local and
// world positions, bounds, the drawn ribbon under the device's camera, and the trail's recording,
// expiry, head pinning and autodestruction.
#include "CameraTestSupport.h"

#include "Runtime/BaseClasses/DelayedCallManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/TimeManager.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Camera/LineRenderer.h"
#include "Runtime/Camera/TrailRenderer.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Tests/TestSupport/RecordingGfxDevice.h"

#include <cstring>
#include <vector>

namespace
{
// Gives each test a recording device, so that drawn chunks can be read back as vertices, and keeps
// track of the objects it creates. They are remembered by instance ID, not by pointer, since a
// test may have them destroyed before the teardown, which then skips them.
class LineTrailTest : public RendererSceneFixture
{
protected:
    // Takes things down in dependency order: first the objects, whose renderers leave the scene,
    // then the delayed calls still queued, which could otherwise run in a later test, and last the
    // scene fixture itself.
    void TearDown() override
    {
        for (int id : m_Created)
            if (Object* object = FindObjectInIDMap(id))
                DestroyObjectHighLevel(object, true);
        m_Created.clear();
        if (DelayedCallManager* calls = static_cast<DelayedCallManager*>(GetDelayedCallManagerIfExists()))
            calls->ClearAll();
        RendererSceneFixture::TearDown();
    }

    // Builds a GameObject with a Transform and adds a T to it. The position is set before the
    // component exists, so a trail begins at that position instead of recording a move from the
    // origin. A failed add is reported with EXPECT and yields null, because the ASSERT macros
    // cannot be used in a function that returns a value.
    template<class T>
    T* NewRendererObject(const Vector3f& position)
    {
        GameObject* gameObject = static_cast<GameObject*>(
            Object::Produce(GameObject::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
        gameObject->Reset();
        gameObject->SetName("Ribbon");
        AddComponent(*gameObject, Transform::GetClassIDStatic());
        gameObject->QueryComponent<Transform>()->SetPosition(position);
        gameObject->Activate();
        // Remembered before the component is added, so the object is cleaned up even if the add
        // fails.
        m_Created.push_back(gameObject->GetInstanceID());
        std::string error;
        Component* component = AddComponent(*gameObject, T::GetClassIDStatic(), nullptr, &error);
        EXPECT_NE(nullptr, component) << error;
        return static_cast<T*>(component);
    }

    // The vertices of the last drawn chunk.
    std::vector<LineVertex> LastDrawnVertices()
    {
        const auto& drawn = m_Gfx.device.dynamicVBO.drawn;
        if (drawn.empty())
            return {};
        std::vector<LineVertex> vertices(drawn.back().vertexCount);
        std::memcpy(vertices.data(), drawn.back().bytes.data(), vertices.size() * sizeof(LineVertex));
        return vertices;
    }
    size_t DrawCount() const { return m_Gfx.device.dynamicVBO.drawn.size(); }

    // Sets the engine clock. TrailRenderer has a SetTime of its own, which sets how long a point
    // lives.
    static void SetTime(double seconds) { GetTimeManager().SetTime(seconds); }

    ScopedRecordingGfxDevice m_Gfx;
    ChannelAssigns m_Channels;
    std::vector<int> m_Created;
};

void ExpectNear(const Vector3f& expected, const Vector3f& actual, float tolerance = 1e-4f)
{
    EXPECT_NEAR(expected.x, actual.x, tolerance);
    EXPECT_NEAR(expected.y, actual.y, tolerance);
    EXPECT_NEAR(expected.z, actual.z, tolerance);
}
} // namespace

// Leaving the scene happens inside SetVertexCount, whereas joining it waits for the next
// ProcessUpdateList.
TEST_F(LineTrailTest, ALineJoinsTheSceneOnlyWithTwoPositionsAndDrawsAStripOfTwiceAsManyVertices)
{
    LineRenderer* line = NewRendererObject<LineRenderer>(Vector3f(0, 0, 0));
    ASSERT_EQ(2u, line->GetPositions().size()) << "a new line runs from the origin to (0,0,1)";
    Renderer::ProcessUpdateList();
    EXPECT_TRUE(line->IsInScene());

    line->SetVertexCount(1);
    EXPECT_FALSE(line->IsInScene()) << "one position leaves the scene at once";
    line->Render(0, m_Channels);
    EXPECT_EQ(0u, DrawCount()) << "and draws nothing";

    line->SetVertexCount(3);
    Renderer::ProcessUpdateList();
    EXPECT_TRUE(line->IsInScene());
    line->Render(0, m_Channels);
    ASSERT_EQ(1u, DrawCount());
    const auto& chunk = m_Gfx.device.dynamicVBO.drawn.back();
    EXPECT_EQ(6u, chunk.vertexCount);
    EXPECT_EQ(int(DynamicVBO::kDrawTriangleStrip), chunk.renderMode);
    EXPECT_EQ(uint32_t(kLineVertexChannels), chunk.channelMask);
}

// The view moves world points by -5 in z, so z = -2 becomes -7 in the vertices. The matrix set for
// the draw must undo this, and the origin of view space accordingly lands at the camera, (0, 0,
// 5).
TEST_F(LineTrailTest, TheRibbonIsBuiltInViewSpaceAndDrawnWithTheCameraToWorldMatrix)
{
    LineRenderer* line = NewRendererObject<LineRenderer>(Vector3f(0, 0, 0));
    line->SetPosition(0, Vector3f(0, 0, -2));
    line->SetPosition(1, Vector3f(3, 0, -2));
    Matrix4x4f view;
    view.SetTranslate(Vector3f(0, 0, -5)); // a camera at z = 5 looking down -z
    m_Gfx.device.SetViewMatrix(view.GetPtr());

    line->Render(0, m_Channels);
    const std::vector<LineVertex> vertices = LastDrawnVertices();
    ASSERT_EQ(4u, vertices.size());
    ExpectNear(Vector3f(0, -0.5f, -7), vertices[0].position);
    ExpectNear(Vector3f(3, 0.5f, -7), vertices[3].position);
    const Matrix4x4f& world = m_Gfx.device.dynamicVBO.drawn.back().worldMatrix;
    {
        SCOPED_TRACE("camera to world");
        ExpectNear(Vector3f(0, 0, 5), world.MultiplyPoint3(Vector3f(0, 0, 0)));
    }
}

// Scale and position act on the points alone: local (1, 0, 0) becomes (2, 0, -10), while the
// vertex beside it is still half of the unscaled width away, at y = -0.5. The box follows the
// transformed points and spans x from 0 to 2.
TEST_F(LineTrailTest, LocalPositionsFollowTheTransformIncludingItsScale)
{
    LineRenderer* line = NewRendererObject<LineRenderer>(Vector3f(0, 0, -10));
    line->SetUseWorldSpace(false);
    line->SetPosition(0, Vector3f(0, 0, 0));
    line->SetPosition(1, Vector3f(1, 0, 0));
    line->QueryComponent<Transform>()->SetLocalScale(Vector3f(2, 2, 2));

    line->Render(0, m_Channels);
    const std::vector<LineVertex> vertices = LastDrawnVertices();
    ASSERT_EQ(4u, vertices.size());
    {
        SCOPED_TRACE("the width itself is not scaled");
        ExpectNear(Vector3f(2, -0.5f, -10), vertices[2].position);
    }

    const AABB& box = line->GetWorldAABB();
    ExpectNear(Vector3f(1, 0, -10), box.GetCenter());
    ExpectNear(Vector3f(1, 0, 0), box.GetExtent());
}

// The points span (-1, 2, -3) to (3, 2, 0), which gives the centre (1, 2, -1.5) and the extent (2,
// 0, 1.5). Had the width of 4 been counted, the extent in y would not be 0.
TEST_F(LineTrailTest, TheBoundsHoldThePointsButNotTheWidth)
{
    LineRenderer* line = NewRendererObject<LineRenderer>(Vector3f(5, 5, 5));
    line->SetWidth(4, 4);
    line->SetVertexCount(3);
    line->SetPosition(0, Vector3f(-1, 2, -3));
    line->SetPosition(1, Vector3f(1, 2, 0));
    line->SetPosition(2, Vector3f(3, 2, -1));
    const AABB& box = line->GetWorldAABB();
    {
        SCOPED_TRACE("world positions ignore the Transform");
        ExpectNear(Vector3f(1, 2, -1.5f), box.GetCenter());
    }
    {
        SCOPED_TRACE("a line along a plane has a flat box");
        ExpectNear(Vector3f(2, 0, 1.5f), box.GetExtent());
    }
}

TEST_F(LineTrailTest, LongLinesAndRefusedChunksAreHandled)
{
    LineRenderer* line = NewRendererObject<LineRenderer>(Vector3f(0, 0, 0));
    const int count = 400; // beyond the stack scratch of 165 points
    line->SetVertexCount(count);
    for (int i = 0; i < count; ++i)
        line->SetPosition(i, Vector3f(float(i), 0, -10));
    line->Render(0, m_Channels);
    const std::vector<LineVertex> vertices = LastDrawnVertices();
    ASSERT_EQ(size_t(2 * count), vertices.size());
    ExpectNear(Vector3f(float(count - 1), 0.5f, -10), vertices.back().position);

    // The draw count stays at the 1 left by the first render, so a refused chunk must end the
    // render without a draw.
    m_Gfx.device.dynamicVBO.refuseChunks = true;
    line->Render(0, m_Channels);
    EXPECT_EQ(1u, DrawCount()) << "no chunk, no draw";
}

// The clock advances by 0.1 a frame, so it is the missing movement, not a standing clock, that
// keeps the trail at one point. One point makes no ribbon.
TEST_F(LineTrailTest, ATrailThatNeverMovesRecordsOnePointAndDrawsNothing)
{
    SetTime(1.0);
    TrailRenderer* trail = NewRendererObject<TrailRenderer>(Vector3f(1, 2, 3));
    for (int frame = 0; frame < 3; ++frame)
    {
        SetTime(1.0 + 0.1 * frame);
        Renderer::ProcessUpdateList();
    }
    ASSERT_EQ(1u, trail->GetPoints().size());
    ExpectNear(Vector3f(1, 2, 3), trail->GetPoints().front());
    trail->Render(0, m_Channels);
    EXPECT_EQ(0u, DrawCount());
}

// The move of 1 is recorded and the further one of 0.05 is not, yet at the render the newest point
// is placed at the Transform's position, x = 1.05.
TEST_F(LineTrailTest, ATrailRecordsOnlyMovesBeyondTheMinimumDistanceButItsHeadFollowsTheObject)
{
    SetTime(0.0);
    TrailRenderer* trail = NewRendererObject<TrailRenderer>(Vector3f(0, 0, -10));
    Transform* transform = trail->QueryComponent<Transform>();
    Renderer::ProcessUpdateList();
    transform->SetPosition(Vector3f(1, 0, -10));
    Renderer::ProcessUpdateList();
    ASSERT_EQ(2u, trail->GetPoints().size());

    transform->SetPosition(Vector3f(1.05f, 0, -10)); // under the 0.1 default
    Renderer::ProcessUpdateList();
    EXPECT_EQ(2u, trail->GetPoints().size());

    trail->Render(0, m_Channels);
    const std::vector<LineVertex> vertices = LastDrawnVertices();
    ASSERT_EQ(4u, vertices.size());
    EXPECT_NEAR(1.05f, vertices[0].position.x, 1e-5f) << "the head is the current position";
    EXPECT_NEAR(0.0f, vertices[2].position.x, 1e-5f) << "newest first: the tail is the oldest point";
    EXPECT_EQ(ColorRGBA32(255, 255, 255, 255).GetUInt32(), vertices[0].color) << "the head takes key 0";
    // The gradient blend stops one step in 256 short of its last key, so the alpha may be slightly
    // above 0.
    EXPECT_LT(ColorRGBA32(vertices[2].color).a, 2) << "the tail approaches key 4, alpha 0";
}

TEST_F(LineTrailTest, TrailPointsExpireAfterTheirLifetime)
{
    SetTime(10.0);
    TrailRenderer* trail = NewRendererObject<TrailRenderer>(Vector3f(0, 0, 0));
    // The lifetime of a point in seconds, not the clock.
    trail->SetTime(0.5f);
    Renderer::ProcessUpdateList();
    ASSERT_EQ(1u, trail->GetPoints().size());
    struct Step
    {
        double time;
        size_t points;
    };
    // A point is dropped only when it is older than the lifetime. At 10.5 its age is exactly 0.5,
    // a value without rounding error here, and it stays; at 10.51 it goes, and the object, not
    // having moved, gets no new point in that update.
    const Step steps[] = {{10.25, 1}, {10.5, 1}, {10.51, 0}};
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.time);
        SetTime(step.time);
        Renderer::ProcessUpdateList();
        EXPECT_EQ(step.points, trail->GetPoints().size());
    }
}

// Both trails run dry, but only the one that once held two points destroys its object. The
// destruction goes through the delayed calls, so they have to be run by hand, and the outcome is
// looked up by instance ID because a pointer may be dangling by then.
TEST_F(LineTrailTest, AnAutodestructTrailDestroysItsObjectOnlyAfterItHasDrawn)
{
    DelayedCallManager* calls = static_cast<DelayedCallManager*>(GetDelayedCallManagerIfExists());
    ASSERT_NE(nullptr, calls);

    SetTime(20.0);
    TrailRenderer* still = NewRendererObject<TrailRenderer>(Vector3f(0, 0, 0));
    still->SetAutodestruct(true);
    still->SetTime(0.5f);
    TrailRenderer* moving = NewRendererObject<TrailRenderer>(Vector3f(5, 0, 0));
    moving->SetAutodestruct(true);
    moving->SetTime(0.5f);
    const int stillID = still->GetGameObject()->GetInstanceID();
    const int movingID = moving->GetGameObject()->GetInstanceID();

    Renderer::ProcessUpdateList();
    moving->QueryComponent<Transform>()->SetPosition(Vector3f(6, 0, 0));
    SetTime(20.1);
    Renderer::ProcessUpdateList();
    ASSERT_EQ(2u, moving->GetPoints().size());

    SetTime(21.0); // every point has expired
    Renderer::ProcessUpdateList();
    calls->Update(DelayedCallManager::kRunDynamicFrameRate);
    EXPECT_EQ(nullptr, FindObjectInIDMap(movingID)) << "the trail ran out after drawing";
    EXPECT_NE(nullptr, FindObjectInIDMap(stillID)) << "a trail that never had two points stays";
}

// While points are being added the box only grows, and it may hold more than the trail: it still
// contains x = 0, where no point was recorded. The render rebuilds it from the points, 4 - 1 = 3
// to 6 + 1 = 7; both ends are widened by half the start width of 2, although the end width is 0.
TEST_F(LineTrailTest, TheTrailBoundsGrowWithNewPointsAndAreMadeExactAtTheRender)
{
    SetTime(0.0);
    TrailRenderer* trail = NewRendererObject<TrailRenderer>(Vector3f(4, 0, 0));
    trail->SetWidths(2, 0);
    Renderer::ProcessUpdateList();
    trail->QueryComponent<Transform>()->SetPosition(Vector3f(6, 0, 0));
    Renderer::ProcessUpdateList();
    EXPECT_EQ(0.0f, trail->GetTrailBounds().GetMin().x) << "grown from the single point at the origin it started as";
    EXPECT_EQ(7.0f, trail->GetTrailBounds().GetMax().x);

    trail->Render(0, m_Channels);
    EXPECT_EQ(3.0f, trail->GetTrailBounds().GetMin().x) << "the points 4 and 6, widened by 1";
    EXPECT_EQ(7.0f, trail->GetTrailBounds().GetMax().x);
    EXPECT_FLOAT_EQ(5.0f, trail->GetWorldAABB().GetCenter().x);
}
