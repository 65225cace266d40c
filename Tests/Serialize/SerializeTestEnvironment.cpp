/*
 * Starts the object model once, before the first test runs, and hands it callbacks that register
 * the test classes and their transfer functions, so tests can produce and stream them by class ID.
 */
#include "Tests/Serialize/SerializeTestEnvironment.h"

#include <gtest/gtest.h>

#include "Runtime/Registration/ObjectModelStartup.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/Tags.h"
#include "Runtime/Serialize/TransferFunctionTable.h"
#include "Runtime/Utilities/Thread.h"
#include "Tests/TestSupport/LogCapture.h"

namespace
{
class SerializeEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        LogCapture capture;
        ObjectModelHost host;
        host.registerClasses = [] {
            MIREL_REGISTER_CLASS(TestFieldKinds);
            MIREL_REGISTER_CLASS(TestLinkObject);
            MIREL_REGISTER_CLASS(TestBlobObject);
        };
        host.registerTransfers = [] {
            RegisterObjectTransfer<TestFieldKinds>();
            RegisterObjectTransfer<TestLinkObject>();
            RegisterObjectTransfer<TestBlobObject>();
        };
        StartObjectModel(host);
    }
};

// Initialised before main, which registers the environment in time for the test run. GoogleTest
// owns and deletes the object.
const ::testing::Environment* const gEnvironment = ::testing::AddGlobalTestEnvironment(new SerializeEnvironment);
} // namespace
