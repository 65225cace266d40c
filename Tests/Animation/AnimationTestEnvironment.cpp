// Starts the object model once for the animation tests, so clips and game objects can be made.
#include <gtest/gtest.h>

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Utilities/Thread.h"
#include "Tests/TestSupport/LogCapture.h"

namespace
{
class AnimationEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        Thread::InitializeMainThreadID();
        LogCapture capture;
        RegisterAllClasses();
        InitializeAllClasses();
        CreateMessageHandlers();
        InitializeGameManagerTable();
        CallPostInitializeClassCallbacks();
        CallInitializeGraphicsClassCallbacks();
        BuildMessageHandlerTables();
    }
};

const ::testing::Environment* const gEnvironment = ::testing::AddGlobalTestEnvironment(new AnimationEnvironment);
} // namespace
