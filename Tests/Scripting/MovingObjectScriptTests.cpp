// The MovingObject scene's C# script in real player-loop frames: each Update moves and turns its
// object through the Transform calls and re-parents a rider; the positions it logs must trace the
// unit square and the rider's world position below it.
#include "Tests/Scripting/ScriptSceneFixture.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Scripting/ScriptingObjectHelpers.h"
#include "Tests/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace
{
struct LoggedPosition
{
    std::string what;
    float x, y, z;
};

// "MovingObject <what> <x> <y> <z>" lines, in log order; <what> may be two words ("rider 3").
std::vector<LoggedPosition> PositionsLogged(const LogCapture& log)
{
    std::vector<LoggedPosition> positions;
    for (const LogCapture::Entry& entry : log.Entries())
    {
        std::istringstream line(entry.message);
        std::string tag, what;
        line >> tag >> what;
        if (tag != "MovingObject")
            continue;
        if (what == "rider")
        {
            std::string frame;
            line >> frame;
            what += " " + frame;
        }
        LoggedPosition position{what, 0.0f, 0.0f, 0.0f};
        line >> position.x >> position.y >> position.z;
        positions.push_back(position);
    }
    return positions;
}

class MovingObjectScriptTest : public ScriptSceneFixture
{
};

TEST_F(MovingObjectScriptTest, WalksAUnitSquareInItsOwnAxesAndCarriesItsRider)
{
    GameObject& mover = NewGameObject("Mover");
    GameObject& rider = NewGameObject("Rider");
    rider.QueryComponent<Transform>()->SetLocalPosition(Vector3f(5.0f, 0.0f, 5.0f));
    MonoBehaviour* script = AddScript(mover, "MovingObjectScript");
    ASSERT_NE(nullptr, script);
    MonoObject* instance = script->GetInstance();
    MonoClassField* riderField = mono_class_get_field_from_name(mono_object_get_class(instance), "rider");
    ASSERT_NE(nullptr, riderField);
    mono_field_set_value(instance, riderField, ObjectToScriptingObject(rider.QueryComponent<Transform>()));

    LogCapture log;
    Frames(5);

    const LoggedPosition expected[] = {
        {"start", 0, 0, 0},
        {"1", 0, 0, 1}, {"rider 1", 5, 0, 5},
        {"2", 1, 0, 1}, {"rider 2", 5, 0, 5},
        {"3", 1, 0, 0}, {"rider 3", 1, 2, 0},
        {"4", 0, 0, 0}, {"rider 4", 0, 2, 0},
        {"5", 0, 0, 1}, {"rider 5", 0, 2, 1},
    };
    const std::vector<LoggedPosition> logged = PositionsLogged(log);
    ASSERT_EQ(std::size(expected), logged.size());
    for (size_t i = 0; i < logged.size(); ++i)
    {
        SCOPED_TRACE(expected[i].what);
        EXPECT_EQ(expected[i].what, logged[i].what);
        EXPECT_NEAR(expected[i].x, logged[i].x, 1e-3f);
        EXPECT_NEAR(expected[i].y, logged[i].y, 1e-3f);
        EXPECT_NEAR(expected[i].z, logged[i].z, 1e-3f);
    }
    // What the script logged is what the engine holds.
    const Vector3f riderPosition = rider.QueryComponent<Transform>()->GetPosition();
    EXPECT_NEAR(1.0f, riderPosition.z, 1e-4f);
    EXPECT_EQ(mover.QueryComponent<Transform>(), rider.QueryComponent<Transform>()->GetParent());
}
} // namespace
