// Lens flares ask physics whether anything stands between the camera and the light: a box collider
// on that line hides the flare; one on a layer the light ignores, or beside the line, does not.
#include "Tests/Physics/PhysicsTestEnvironment.h"

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/FlareManager.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/BaseClasses/TimeManager.h"
#include "Runtime/Physics/BoxCollider.h"
#include "Tests/TestSupport/ManualClock.h"

TEST_F(PhysicsTest, AColliderBetweenTheCameraAndTheLightHidesItsFlare)
{
    GetRenderManager().SetWindowRect(Rectf(0.0f, 0.0f, 100.0f, 100.0f));
    GameObject* viewer = NewObject("Viewer");
    Camera* camera = static_cast<Camera*>(AddComponentOfClass(*viewer, Camera::GetClassIDStatic()));
    camera->SetFov(90.0f);
    viewer->Activate();

    ManualClock clock;
    ASSERT_NE(nullptr, GetTimeManagerPtrIfExists());
    FlareManager manager;
    manager.AddCamera(*camera);
    const int flare = manager.AddFlare();
    // A point light 20 ahead (+z, the camera's forward), on layer 0 with the lights' ignore mask.
    manager.UpdateFlare(flare, nullptr, Vector3f(0.0f, 0.0f, 20.0f), false, 1.0f, ColorRGBAf(1, 1, 1, 1), 1u, 6);

    GameObject* wall = NewObject("Wall", Vector3f(0.0f, 0.0f, 10.0f));
    Add<BoxCollider>(*wall)->SetSize(Vector3f(2.0f, 2.0f, 0.5f));
    Step();

    const struct
    {
        const char* what;
        Vector3f wallAt;
        int wallLayer;
        bool hidden;
    } cases[] = {
        {"on the line", Vector3f(0, 0, 10), 0, true},
        {"on an ignored layer", Vector3f(0, 0, 10), 2, false},
        {"beside the line", Vector3f(5, 0, 10), 0, false},
        {"behind the light", Vector3f(0, 0, 30), 0, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        TransformOf(*wall).SetPosition(c.wallAt);
        wall->SetLayer(c.wallLayer);
        Step();
        // A second of frames settles the brightness at its target.
        for (int i = 0; i < 10; ++i)
        {
            clock.Advance(0.1);
            GetTimeManagerPtrIfExists()->Update();
            manager.UpdateVisibility(*camera);
        }
        EXPECT_FLOAT_EQ(c.hidden ? 0.0f : 1.0f, manager.GetBrightness(*camera, flare));
    }
    manager.RemoveCamera(*camera);
}
