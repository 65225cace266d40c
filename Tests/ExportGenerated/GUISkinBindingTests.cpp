// Skins through the managed API: GUISkin is a scripted asset, so the class gets a run-time script
// here before the C# probes make skins and look their styles up.
#include "Tests/ExportGenerated/BindingsTestHost.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Mono/MonoScript.h"
#include "Tests/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

namespace
{
class GUISkinBindingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        MonoClass* klass = mono_class_from_name(EngineImage(), "MirelEngine", "GUISkin");
        ASSERT_NE(nullptr, klass);
        MonoScript* script = CreateMonoScriptForClass(klass);
        ASSERT_NE(nullptr, script);
        m_ScriptID = script->GetInstanceID();
    }
    void TearDown() override
    {
        if (Object* script = FindObjectInIDMap(m_ScriptID))
            DestroySingleObject(script);
    }
    void Run(const char* method)
    {
        MonoObject* exception = InvokeTestMethod("GUISkinProbe", method, nullptr);
        if (exception)
        {
            MonoObject* inner = nullptr;
            MonoString* text = mono_object_to_string(exception, &inner);
            char* utf8 = text ? mono_string_to_utf8(text) : nullptr;
            ADD_FAILURE() << method << ": " << (utf8 ? utf8 : "(exception)");
            if (utf8)
                mono_free(utf8);
        }
    }
    int m_ScriptID = 0;
};
} // namespace

TEST_F(GUISkinBindingTest, FindStyleIgnoresCaseAndFindsCustomStylesByTheirName)
{
    LogCapture log;
    Run("FindStyleIgnoresCaseAndFindsCustomStylesByTheirName");
    EXPECT_TRUE(log.NothingLogged());
}

TEST_F(GUISkinBindingTest, GetStyleOfAMissingNameWarnsOnceAndGivesTheErrorStyle)
{
    LogCapture log;
    Run("GetStyleOfAMissingNameWarnsAndGivesTheErrorStyle");
    EXPECT_TRUE(log.ExactlyOne(kLogTypeWarning, "Unable to find style 'NoSuchStyle' in skin"));
}

TEST_F(GUISkinBindingTest, ScrollbarPartsFollowTheStyleNameAndTheSkinsTable)
{
    LogCapture log;
    Run("ScrollbarPartsFollowTheStyleNameAndTheSkinsTable");
    EXPECT_EQ(2u, log.CountMatching(kLogTypeWarning, "Unable to find style 'HorizontalScrollbarupbutton' in skin"));
    // Twice under the new name, and once more after the skin's table found a custom up button.
    EXPECT_EQ(3u, log.CountMatching(kLogTypeWarning, "Unable to find style 'HorizontalScrollbardownbutton' in skin"));
}

TEST_F(GUISkinBindingTest, ADestroyedSkinFindsNothingAndLogsAnError)
{
    LogCapture log;
    Run("ADestroyedSkinFindsNothingAndSaysSo");
    EXPECT_EQ(1u, log.CountMatching(kLogTypeError, "GUISkin is NULL"));
}
