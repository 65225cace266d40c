// Starts the object model once for the animation tests, so clips and game objects can be made;
// the Animator's test-only asset classes are registered with it.
#include <gtest/gtest.h>

#include "AnimatorTestAssets.h"
#include "Runtime/Registration/ObjectModelStartup.h"
#include "Tests/TestSupport/LogCapture.h"

namespace
{
class AnimationEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        LogCapture capture;
        ObjectModelHost host;
        host.registerClasses = &RegisterAnimatorTestClasses;
        StartObjectModel(host);
    }
};

const ::testing::Environment* const gEnvironment = ::testing::AddGlobalTestEnvironment(new AnimationEnvironment);
} // namespace
