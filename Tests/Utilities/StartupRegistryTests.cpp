/*
 * Checks the order in which a StartupRegistry runs its pairs of initialiser and clean-up, and what
 * it does when full. The registered functions are plain function pointers without a context
 * argument, so they record their calls in one shared string, and the tests compare that string
 * with the expected order. The fixture clears it before each test and points the shared registry
 * pointer at its own fresh registry.
 */
#include "Runtime/Utilities/StartupRegistry.h"

#include "Tests/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
std::string s_Calls;
StartupRegistry* s_Registry = nullptr;

void InitA() { s_Calls += "iA "; }
void InitB() { s_Calls += "iB "; }
void CleanA() { s_Calls += "cA "; }
void CleanB() { s_Calls += "cB "; }
void CleanC() { s_Calls += "cC "; }
void InitNested() { s_Calls += "iN "; }
void InitThatRegisters()
{
    // Recorded before registering, so the trace shows this call ahead of the nested one.
    s_Calls += "iR ";
    s_Registry->Register(InitNested, nullptr);
}
void Noop() {}
void CountCleanup() { s_Calls += "."; }

class StartupRegistryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        s_Calls.clear();
        s_Registry = &m_Registry;
    }
    StartupRegistry m_Registry;
};

TEST_F(StartupRegistryTest, InitialisersRunInOrderAndCleanupsInReverseSkippingNulls)
{
    EXPECT_TRUE(m_Registry.Register(InitA, CleanA));
    EXPECT_TRUE(m_Registry.Register(nullptr, CleanC));
    EXPECT_TRUE(m_Registry.Register(InitB, nullptr));
    EXPECT_TRUE(m_Registry.Register(nullptr, CleanB));
    m_Registry.CallInitializers();
    EXPECT_EQ(s_Calls, "iA iB ");
    s_Calls.clear();
    m_Registry.CallCleanups();
    // Registration order of the clean-ups is cA, cC, none, cB; read backwards with the null
    // skipped that gives cB, cC, cA.
    EXPECT_EQ(s_Calls, "cB cC cA ");
}

TEST_F(StartupRegistryTest, PairRegisteredByAnInitialiserIsInitialisedInTheSamePass)
{
    m_Registry.Register(InitA, nullptr);
    m_Registry.Register(InitThatRegisters, nullptr);
    m_Registry.Register(InitB, nullptr);
    m_Registry.CallInitializers();
    // The nested pair goes to the end of the list, so it runs after InitB. The pass has to look at
    // the current count as it goes; a count taken at the start would miss the fourth pair.
    EXPECT_EQ(s_Calls, "iA iR iB iN ");
    EXPECT_EQ(m_Registry.GetCount(), 4);
}

TEST_F(StartupRegistryTest, RegistrationPastTheLastSlotIsRefusedLoudly)
{
    for (int i = 0; i < StartupRegistry::kMaxPairs; ++i)
        ASSERT_TRUE(m_Registry.Register(Noop, CountCleanup));
#if !defined(NDEBUG) || defined(MIREL_ENABLE_ASSERTS)
    // The death test runs the statement in a child process, so the registry checked below is
    // unchanged by it.
    EXPECT_DEATH(m_Registry.Register(InitA, CleanA), "m_Count < kMaxPairs");
#else
    {
        LogCapture log;
        EXPECT_FALSE(m_Registry.Register(InitA, CleanA));
        EXPECT_TRUE(log.ExactlyOneError("start-up registry is full (40 pairs)"));
    }
#endif
    EXPECT_EQ(m_Registry.GetCount(), StartupRegistry::kMaxPairs);
    m_Registry.CallInitializers();
    // Each clean-up adds one dot and Noop adds nothing, so the length of the text is the number of
    // clean-ups run.
    m_Registry.CallCleanups();
    // The refused pair ran nowhere, and the 40 clean-ups are intact.
    EXPECT_EQ(s_Calls, std::string(StartupRegistry::kMaxPairs, '.'));
}

TEST(StartupRegistryGlobal, ModulesRegisterTheirPairsBeforeMain)
{
    // The pool registry and the constant-string table register from static initialisers.
    EXPECT_GE(GetStartupRegistry().GetCount(), 1);
}
} // namespace
