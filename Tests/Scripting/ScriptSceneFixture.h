// Test fixture for scenes of C# behaviours: a time manager on a manual clock, the delayed-call
// manager, game objects with script components added as a game adds them, and whole frames of
// the real player loop. The C# scripts record what they see in MirelTests.EventLog.
#pragma once

#include "Tests/Scripting/ScriptingTestHost.h"
#include "Tests/TestSupport/ManualClock.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

class DelayedCallManager;
class GameObject;
class MonoBehaviour;
class MonoScript;
class TimeManager;

class ScriptSceneFixture : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    GameObject& NewGameObject(const char* name, bool active = true);
    // The run-time script of a test-script class (one per class for the whole program).
    MonoScript* ScriptFor(const char* className);
    // Adds the script component as AddComponent does; null (with a failed expectation) when refused.
    MonoBehaviour* AddScript(GameObject& gameObject, const char* className);
    // A LifeCycleRecorder whose events carry the tag.
    MonoBehaviour* AddRecorder(GameObject& gameObject, const char* tag);
    // One frame of the player loop after the clock moved by seconds of real time.
    void Frame(double seconds = 0.02);
    void Frames(int count, double seconds = 0.02);
    // The events recorded since the last call, joined by ",".
    std::string Events();
    // Calls a public instance method of the behaviour's script with up to two arguments.
    MonoObject* CallScript(MonoBehaviour* behaviour, const char* method, void** arguments = nullptr);
    void Destroy(GameObject& gameObject);

    ManualClock m_Clock;
    TimeManager* m_Time = nullptr;
    DelayedCallManager* m_Calls = nullptr;
    std::vector<int> m_GameObjects;
    std::map<std::string, int> m_Scripts;
};

// Registers the internal calls of the life-cycle test scripts (called by the host's start-up).
void RegisterLifeCycleTestInternalCalls();
