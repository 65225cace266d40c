// Engine start-up: a failing step makes its phase report failure instead of success, and the
// graphics phase runs once.
#include <gtest/gtest.h>

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Serialize/BuiltinResourceManager.h"
#include "Runtime/Serialize/EngineInitialization.h"
#include "Runtime/Serialize/PathNamePersistentManager.h"
#include "Runtime/Utilities/JobScheduler.h"
#include "Tests/TestSupport/LogCapture.h"

namespace
{
int gCalls = 0;
bool Succeeds()
{
    ++gCalls;
    return true;
}
bool Fails()
{
    ++gCalls;
    return false;
}
} // namespace

// One test: the engine starts once per process.
TEST(EngineStartup, FailedStepsAreReportedAndTheGraphicsPhaseRunsOnce)
{
    PathNamePersistentManager persistent;
    {
        EngineInitializationSteps steps;
        steps.createTemporaryRenderTexturePool = &Succeeds;
        steps.createScreenManager = &Fails;
        steps.initGUIManager = &Succeeds;
        SetEngineInitializationSteps(steps);
        LogCapture capture;
        EXPECT_FALSE(InitializeEngine());
        EXPECT_TRUE(capture.ExactlyOneError("InitializeEngine: CreateScreenManager failed"));
        EXPECT_EQ(2, gCalls); // the GUI manager is not started after the failure
        EXPECT_NE(-1, GetGameManagerTable().m_ManagerClassIDs[kTimeManager]);
    }
    {
        EngineInitializationSteps steps;
        steps.createDefaultShader = &Fails;
        SetEngineInitializationSteps(steps);
        LogCapture capture;
        EXPECT_FALSE(InitializeEngineGraphics());
        EXPECT_EQ(1u, capture.CountMatching(kLogTypeError, "InitializeEngineGraphics: CreateDefaultShader failed"));
        EXPECT_FALSE(IsEngineGraphicsInitialized());
    }
    JobScheduler* scheduler = GetJobScheduler();
    ASSERT_NE(nullptr, scheduler);
    SetEngineInitializationSteps(EngineInitializationSteps());
    EXPECT_TRUE(InitializeEngineGraphics());
    EXPECT_TRUE(IsEngineGraphicsInitialized());
    EXPECT_EQ(scheduler, GetJobScheduler()); // the retry kept the scheduler
    EXPECT_EQ(115u, GetBuiltinResourceManager().GetResources().size());
    EXPECT_EQ("Library/mirel default resources",
              persistent.GetPathName(persistent.InsertPathName("library/mirel default resources", false)));

    {
        EngineInitializationSteps steps;
        steps.initializeShaderGlobals = &Fails;
        SetEngineInitializationSteps(steps);
        LogCapture capture;
        EXPECT_TRUE(InitializeEngineGraphics()); // once started, a second call does nothing
        EXPECT_TRUE(capture.NothingLogged());
    }
    SetEngineInitializationSteps(EngineInitializationSteps());
    CleanupEngine();
    EXPECT_FALSE(IsEngineGraphicsInitialized());
    EXPECT_EQ(nullptr, GetJobScheduler());
}
