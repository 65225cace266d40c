#pragma once
// The Game Center plug-in's local native half: the binding's entry points answered by the local
// Game Center (GameKitLayer). Queries answer at once; every request is answered later by a
// message to the manager object "GameCenterManager" through the service frame, with the layer's
// scripted delay: texts as they are, lists as JSON written here:
//
//   players      [{"playerId": "G:1", "alias": "Ada", "isFriend": false}, ...]
//   scores       [{"category", "formattedValue", "playerId", "alias", "value", "date", "rank",
//                  "isFriend", "maxRange"}, ...]                    ("alias" only when known)
//   achievements [{"identifier", "hidden", "completed", "lastReportedDate", "percentComplete"}, ...]
//   metadata     [{"identifier", "achievedDescription", "unachievedDescription", "title",
//                  "hidden", "maximumPoints"}, ...]
//   leaderboards {"<identifier>": "<title>", ...}
//
// Player IDs and aliases are outside text: they travel only inside JSON strings, and the photo
// file of a player is named by a digest of the ID, never by the ID itself.

#include <cstdint>
#include <mutex>
#include <string>

class GameKitLayer;

class GameCenterPluginHalf
{
public:
    static const char kManager[];

    explicit GameCenterPluginHalf(GameKitLayer& layer) : m_Layer(layer) {}

    bool IsAvailable() const;
    void Authenticate();
    bool IsAuthenticated() const;
    std::string PlayerAlias() const;
    std::string PlayerIdentifier() const;
    bool IsUnderage() const;
    void RetrieveFriends(bool loadPhotos);
    // The IDs with "," between them, as the binding joins them.
    void LoadPlayerData(const std::string& joinedIds, bool loadPhotos);
    void LoadLocalPlayerPhoto();
    void LoadLeaderboardTitles();
    void ReportScore(int64_t score, const std::string& leaderboardId);
    void ShowLeaderboard(int timeScope, const std::string& leaderboardId);
    // An empty leaderboard ID asks for the first leaderboard.
    void RetrieveScores(bool friendsOnly, int timeScope, int start, int length, const std::string& leaderboardId);
    void RetrieveScoresForPlayer(const std::string& playerId, const std::string& leaderboardId);
    void ReportAchievement(const std::string& identifier, float percent);
    void GetAchievements();
    void ResetAchievements();
    void ShowAchievements();
    void RetrieveAchievementMetadata();
    void ShowCompletionBanners();

    // Back to no banners (the layer keeps its own state).
    void Reset();

    // The file a player's photo is written to: Caches/gamecenter-photo-<digest of the ID>.png.
    static std::string PhotoPath(const std::string& playerId);

private:
    std::string FirstLeaderboard() const;

    GameKitLayer& m_Layer;
    mutable std::mutex m_Lock;
    bool m_Banners = false;
};

GameCenterPluginHalf& GetGameCenterPluginHalf();

// The half's entry points, registered by the shell under the binding's "_gameCenter..." names.
// Texts returned are the caller's to free (free()).
extern "C" {
int GameCenterHalfIsGameCenterAvailable();
void GameCenterHalfAuthenticateLocalPlayer();
int GameCenterHalfIsPlayerAuthenticated();
char* GameCenterHalfPlayerAlias();
char* GameCenterHalfPlayerIdentifier();
int GameCenterHalfIsUnderage();
void GameCenterHalfRetrieveFriends(int loadPhotos);
void GameCenterHalfLoadPlayerData(const char* playerIds, int loadPhotos);
void GameCenterHalfLoadProfilePhotoForLocalPlayer();
void GameCenterHalfLoadLeaderboardLeaderboardTitles();
void GameCenterHalfReportScore(long long score, const char* leaderboardId);
void GameCenterHalfShowLeaderboardWithTimeScope(int timeScope);
void GameCenterHalfShowLeaderboardWithTimeScopeAndLeaderboardId(int timeScope, const char* leaderboardId);
void GameCenterHalfRetrieveScores(int friendsOnly, int timeScope, int start, int length);
void GameCenterHalfRetrieveScoresForLeaderboard(int friendsOnly, int timeScope, int start, int length, const char* leaderboardId);
void GameCenterHalfRetrieveScoresForPlayerId(const char* playerId);
void GameCenterHalfRetrieveScoresForPlayerIdAndLeaderboard(const char* playerId, const char* leaderboardId);
void GameCenterHalfReportAchievement(const char* identifier, float percent);
void GameCenterHalfGetAchievements();
void GameCenterHalfResetAchievements();
void GameCenterHalfShowAchievements();
void GameCenterHalfRetrieveAchievementMetadata();
void GameCenterHalfShowCompletionBannerForAchievements();
}
