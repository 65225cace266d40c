// Starts the object model once for the animation tests, so clips and game objects can be made.
#include <gtest/gtest.h>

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
        StartObjectModel();
    }
};

const ::testing::Environment* const gEnvironment = ::testing::AddGlobalTestEnvironment(new AnimationEnvironment);
} // namespace
