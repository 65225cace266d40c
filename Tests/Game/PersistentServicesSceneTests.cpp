// The game's persistent services across a real level load in `mirel`, headless: the first scene's
// sound manager (its pool grown to two by two plays of one frame) and notifier (with a subscriber)
// come through the load into a second scene that holds a later manager and a later notifier of
// its own. The later manager loses only its component, the later notifier its whole object; the
// same manager and pool serve the next play, and the subscriber is still called.
#include "Tests/Game/MirelProcessRunner.h"

#include <gtest/gtest.h>

#include <string>

TEST(PersistentServicesScene, TheSoundPoolAndTheNotifierOutliveALevelLoadAndTurnLaterOnesAway)
{
    const MirelRun run = RunTestSceneHeadless("PersistentServices", 12, "MIREL_FRAME_TIME=0.02 SDL_AUDIODRIVER=dummy");
    ASSERT_EQ(0, run.status) << run.output;
    EXPECT_EQ(std::string::npos, run.output.find("Exception")) << run.output;
    const char* const lines[] = {
        "Persistent first scene pool 2 notifier on Notifier\n",
        "Persistent loading the second scene\n",
        // Both sources of the pool are the ones made before the load, and no other was made: the
        // later manager's pool of three never came to be.
        "Persistent in PersistentSecond same manager True managers 1 same pool True sources 2\n",
        "Persistent late sounds object True keeps a manager False\n",
        "Persistent same notifier True notifiers 1 late notifier object False\n",
        "Persistent played on the first pooled source True pool 2\n",
        "Persistent notified 1\n",
    };
    size_t at = 0;
    for (const char* line : lines)
    {
        const size_t found = run.output.find(line, at);
        EXPECT_NE(std::string::npos, found) << "missing or out of order: " << line << run.output;
        if (found != std::string::npos)
            at = found;
    }
}
