#pragma once
// The engine's Game Center: the native side of the managed social API
// (MirelEngine.SocialPlatforms.GameCenter.GameCenterPlatform and GcLeaderboard) over the local
// Game Center layer.
//
// The layer completes its requests on its own thread. A completion only queues work; managed code
// is called on the main thread alone, from ProcessGameCenterCallbacks, once a frame: first all
// queued work runs in the order it came (the data calls: lists, records and images, each made at
// once), then one queued completion signal (a method name with an integer, or none) is delivered.
// Three signals queued in one frame therefore reach the scripts in three consecutive frames.
//
// Every operation here runs on the main thread.

#include "Runtime/Mono/MonoIncludes.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct GameKitLeaderboard;

// Availability is decided on first use: the layer has a Game Center and the system is 4.1 or
// later; otherwise "Warning, GameCenter is not supported on this device" is printed, once.
struct GameCenterState
{
    bool available = false;
    int userImageID = 0; // instance ID of the local user's image; 0 for none
};
GameCenterState& GetGameCenterState();

void GameCenterAuthenticateLocalUser();
bool GameCenterIsAuthenticated();
std::string GameCenterGetUserName();
std::string GameCenterGetUserID();
bool GameCenterIsUnderage();
// The stored image when authenticated and it still exists; otherwise a new blank 76 x 76 image,
// which is stored. A managed Texture2D.
MonoObject* GameCenterGetUserImage();
void GameCenterLoadFriends();
void GameCenterLoadAchievementDescriptions();
void GameCenterLoadAchievements();
void GameCenterReportProgress(const std::string& identifier, double percent);
void GameCenterReportScore(int64_t value, const std::string& category);
void GameCenterLoadLocalScore(const std::string& category);
void GameCenterShowAchievementsUI();
void GameCenterShowLeaderboardUI();
void GameCenterLoadUsers(const std::vector<std::string>& playerIDs);
void GameCenterResetAllAchievements();
void GameCenterSetShowDefaultAchievementBanner(bool show);
void GameCenterShowSpecificLeaderboardUI(const std::string& category, int timeScope);

// The native record behind a managed GcLeaderboard (whose first field holds its address). While
// a load runs, the managed object is held by a GC handle, never by its address: the collector
// moves objects. A record released while its load runs drops the load's results.
class GameCenterLeaderboard
{
public:
    static GameCenterLeaderboard* Create(MonoObject* managedLeaderboard);
    static GameCenterLeaderboard* CreateWithPlayerIDs(MonoObject* managedLeaderboard, const std::vector<std::string>& playerIDs);
    // Frees the record; null and addresses that are no live record are ignored.
    static void Release(GameCenterLeaderboard* record);
    // Release from any thread: off the main thread (a collected leaderboard's finalizer) the
    // record is released in the next ProcessGameCenterCallbacks, as the registry is the main
    // thread's.
    static void ReleaseFromAnyThread(GameCenterLeaderboard* record);
    // True when the address is a record made here and not yet released.
    static bool IsLive(const GameCenterLeaderboard* record);
    static size_t GetLiveCount();

    void LoadScores(const std::string& category, int timeScope, int playerScope, int rangeFrom, int rangeCount);
    bool IsLoading() const;
    const std::shared_ptr<GameKitLeaderboard>& GetQuery() const { return m_Leaderboard; }

    ~GameCenterLeaderboard();

private:
    GameCenterLeaderboard() {}
    std::shared_ptr<GameKitLeaderboard> m_Leaderboard;
    uint32_t m_ManagedHandle = 0; // while loading
    uint64_t m_Serial = 0;
    friend struct GameCenterLeaderboardAccess;
};

// Once a frame on the main thread, the frame's last step: answers the layer's due requests, runs
// the queued work, delivers one signal.
void ProcessGameCenterCallbacks();

// Queued signals and work not yet run (tests).
size_t GetGameCenterQueuedSignalCount();
// Forgets the state, the queue, the achievement cache, the banner flag and every record (their
// loads are dropped); the next use decides availability again. Tests, and shut-down.
void ResetGameCenter();
