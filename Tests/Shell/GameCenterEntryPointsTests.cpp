// The shell registers the Game Center plug-in's local half under every "_gameCenter..." name of
// the entry-point table, each name with its own function, so no binding call on the handheld
// player finds no entry point.
#include "Classes/NativeAlertPlugin.h"
#include "Classes/PluginEntryPoints.h"
#include "Platform/GameKit/GameCenterPluginHalf.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <set>
#include <string>

TEST(GameCenterEntryPoints, EveryGameCenterNameIsRegisteredWithItsOwnFunction)
{
    RegisterNativeAlertPlugin();
    size_t count = 0;
    const char* const* names = GetPluginEntryPointNames(count);
    std::set<void*> functions;
    int gameCenterNames = 0;
    for (size_t i = 0; i < count; ++i)
    {
        if (std::strncmp(names[i], "_gameCenter", 11) != 0)
            continue;
        ++gameCenterNames;
        void* function = FindPluginEntryPoint(names[i]);
        EXPECT_NE(nullptr, function) << names[i];
        EXPECT_TRUE(functions.insert(function).second) << names[i] << " shares its function";
    }
    EXPECT_EQ(23, gameCenterNames);
    EXPECT_EQ(reinterpret_cast<void*>(&GameCenterHalfLoadPlayerData), FindPluginEntryPoint("_gameCenterLoadPlayerData"));
    EXPECT_EQ(reinterpret_cast<void*>(&GameCenterHalfShowLeaderboardWithTimeScopeAndLeaderboardId),
              FindPluginEntryPoint("_gameCenterShowLeaderboardWithTimeScopeAndLeaderboardId"));

    // Without a script there is no Game Center: the queries answer no, and texts are freeable.
    auto available = reinterpret_cast<int (*)()>(FindPluginEntryPoint("_gameCenterIsGameCenterAvailable"));
    auto alias = reinterpret_cast<char* (*)()>(FindPluginEntryPoint("_gameCenterPlayerAlias"));
    ASSERT_NE(nullptr, available);
    ASSERT_NE(nullptr, alias);
    EXPECT_EQ(0, available());
    char* text = alias();
    ASSERT_NE(nullptr, text);
    EXPECT_STREQ("", text);
    std::free(text);
}
