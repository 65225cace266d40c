/*
 * Turns Game Center calls made through a C interface into requests on a GameKitLayer and sends the
 * outcomes back as named text messages. A C function replaces null strings by empty ones and calls
 * the single shared object; the method starts a request whose callback posts either a success or a
 * failure name, with lists as JSON. Plain state questions are answered by return value instead.
 * The callbacks capture strings by value and the layer by pointer, so the layer has to outlive its
 * pending requests. The banner flag is the one piece of state changed here, and m_Lock guards it.
 */
#include "Platform/GameKit/GameCenterPluginHalf.h"

#include "Platform/GameKit/GameKitLayer.h"
#include "Platform/Services/LocalServiceFrame.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/PlatformFolders.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

namespace
{
// Null and empty become the same value, which the leaderboard methods take as "none named".
std::string Text(const char* text)
{
    return text ? text : "";
}

// The one way out for asynchronous outcomes: the receiver tells them apart by the method name
// alone, and text carries an ID, a path, an error or JSON.
void Post(const char* method, const std::string& text)
{
    GetLocalServiceFrame().Answer(GameCenterPluginHalf::kManager, method, text, 1);
}

// An error with code 3 and no description reads "Game Center error 3", so a failure message has
// text even then.
std::string ErrorText(const GameKitError& error)
{
    return error.description.empty() ? "Game Center error " + std::to_string(error.code) : error.description;
}

// The runtime frees a returned text with free().
char* CopyForCaller(const std::string& text)
{
    // One byte more than the length for the closing zero; must stay malloc to match the runtime's
    // free(). Null results when memory runs out.
    char* copy = static_cast<char*>(std::malloc(text.size() + 1));
    if (copy)
        std::memcpy(copy, text.c_str(), text.size() + 1);
    return copy;
}

// The 64-bit FNV-1a hash as sixteen hex digits. It gives the same name for the same ID in every
// run and holds no character that a file name could not take. It is not a cryptographic digest.
std::string Digest(const std::string& text)
{
    uint64_t hash = 14695981039346656037ull;
    // Read as unsigned char: a signed byte above 127 would be sign-extended and change the upper
    // bits of the hash.
    for (unsigned char c : text)
    {
        hash ^= c;
        hash *= 1099511628211ull;
    }
    // Sixteen digits and the closing zero.
    char digits[17];
    std::snprintf(digits, sizeof digits, "%016llx", static_cast<unsigned long long>(hash));
    return digits;
}

// One shape for players, shared by the friends list and the lookup by ID, which post under the
// same method name.
nlohmann::json PlayerRecord(const GameKitPlayer& player)
{
    return {{"playerId", player.playerID}, {"alias", player.alias}, {"isFriend", player.isFriend}};
}

// The list posted as JSON; dump replaces text that is not UTF-8 rather than failing.
std::string Dump(const nlohmann::json& value)
{
    return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// Splits at commas and drops empty pieces: "a,,b" gives a and b, and an empty text gives no IDs.
// Spaces are kept as part of an ID.
std::vector<std::string> SplitIds(const std::string& joined)
{
    std::vector<std::string> ids;
    size_t start = 0;
    // The equal case is reached after a trailing comma: for "a," start becomes 2, the length,
    // where substr still is valid and returns an empty piece that is dropped.
    while (start <= joined.size())
    {
        const size_t comma = joined.find(',', start);
        const std::string id = joined.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        if (!id.empty())
            ids.push_back(id);
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    return ids;
}
} // namespace

const char GameCenterPluginHalf::kManager[] = "GameCenterManager";

bool GameCenterPluginHalf::IsAvailable() const
{
    return m_Layer.IsAvailable();
}

void GameCenterPluginHalf::Authenticate()
{
    // Exactly one of the two messages follows each completed request.
    m_Layer.Authenticate([](const GameKitError& error) {
        if (error.Failed())
            Post("playerAuthenticationFailed", ErrorText(error));
        else
            Post("playerDidAuthenticate", "");
    });
}

bool GameCenterPluginHalf::IsAuthenticated() const
{
    return m_Layer.GetLocalPlayer().authenticated;
}

std::string GameCenterPluginHalf::PlayerAlias() const
{
    // One copy of the player is taken, so the flag and the alias come from the same state even if
    // the sign-in changes meanwhile.
    const GameKitLocalPlayer local = m_Layer.GetLocalPlayer();
    return local.authenticated ? local.alias : std::string();
}

std::string GameCenterPluginHalf::PlayerIdentifier() const
{
    const GameKitLocalPlayer local = m_Layer.GetLocalPlayer();
    return local.authenticated ? local.playerID : std::string();
}

// Also false when nobody is signed in, so a false answer alone does not tell that the player is of
// age.
bool GameCenterPluginHalf::IsUnderage() const
{
    const GameKitLocalPlayer local = m_Layer.GetLocalPlayer();
    return local.authenticated && local.underage;
}

void GameCenterPluginHalf::RetrieveFriends(bool)
{
    // The callback needs the layer again for lookups, and captures it directly rather than this
    // object.
    GameKitLayer* layer = &m_Layer;
    m_Layer.LoadFriends([layer](const std::vector<std::string>& ids, const GameKitError& error) {
        if (error.Failed())
        {
            Post("loadPlayerDataDidFail", ErrorText(error));
            return;
        }
        nlohmann::json players = nlohmann::json::array();
        for (const std::string& id : ids)
        {
            // The friends request delivers only IDs, so each is looked up in the layer. An ID it
            // does not know is left out, and the posted array can be shorter than the friends
            // list.
            GameKitPlayer player;
            if (layer->FindPlayer(id, player))
                players.push_back(PlayerRecord(player));
        }
        Post("loadPlayerDataDidLoad", Dump(players));
    });
}

// Unlike RetrieveFriends, the result already holds full player records, so no lookup follows. Both
// post the same method names, and the receiver cannot tell from them which request was answered.
void GameCenterPluginHalf::LoadPlayerData(const std::string& joinedIds, bool)
{
    m_Layer.LoadPlayers(SplitIds(joinedIds), [](const std::vector<GameKitPlayer>& found, const GameKitError& error) {
        if (error.Failed())
        {
            Post("loadPlayerDataDidFail", ErrorText(error));
            return;
        }
        nlohmann::json players = nlohmann::json::array();
        for (const GameKitPlayer& player : found)
            players.push_back(PlayerRecord(player));
        Post("loadPlayerDataDidLoad", Dump(players));
    });
}

// Hashing the ID keeps characters such as slashes out of the path. The same player maps to the
// same file, so a later photo replaces the earlier one. Empty when there is no caches directory.
std::string GameCenterPluginHalf::PhotoPath(const std::string& playerId)
{
    const std::string caches = GetCachesDirectory();
    return caches.empty() ? std::string() : caches + "/gamecenter-photo-" + Digest(playerId) + ".png";
}

void GameCenterPluginHalf::LoadLocalPlayerPhoto()
{
    const GameKitLocalPlayer local = m_Layer.GetLocalPlayer();
    if (!local.authenticated)
    {
        Post("loadProfilePhotoDidFail", "The local player is not signed in to Game Center.");
        return;
    }
    // Worked out before the request and captured by value, so the photo is stored under the ID it
    // was requested for, even if another player signs in before the answer.
    const std::string path = PhotoPath(local.playerID);
    m_Layer.LoadPhoto(local.playerID, [path](const std::vector<uint8_t>& png, const GameKitError& error) {
        // A successful answer without image bytes counts as a failure too, with a text of its own
        // since there is no error to describe.
        if (error.Failed() || png.empty())
        {
            Post("loadProfilePhotoDidFail", error.Failed() ? ErrorText(error) : "The player has no photo.");
            return;
        }
        // With an error code the call does not throw inside the callback; a directory that could
        // not be made shows later as a file that fails to open.
        std::error_code ignored;
        std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ignored);
        std::ofstream file(path, std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
        if (path.empty() || !file)
        {
            Post("loadProfilePhotoDidFail", "The photo could not be stored.");
            return;
        }
        Post("loadProfilePhotoDidLoad", path);
    });
}

// Answers before it returns, because the titles are read from the layer directly and no callback
// is involved.
void GameCenterPluginHalf::LoadLeaderboardTitles()
{
    if (!IsAuthenticated())
    {
        Post("loadCategoryTitlesDidFail", "The local player is not signed in to Game Center.");
        return;
    }
    // An object from leaderboard ID to title. The JSON library sorts its keys, so the layer's
    // order is lost, and a repeated ID would keep its last title.
    nlohmann::json titles = nlohmann::json::object();
    for (const auto& board : m_Layer.GetLeaderboardTitles())
        titles[board.first] = board.second;
    Post("categoriesDidLoad", Dump(titles));
}

void GameCenterPluginHalf::ReportScore(int64_t score, const std::string& leaderboardId)
{
    // The ID is copied into the callback since the caller's string may be gone by then; it is also
    // the success text, which does not include the score.
    m_Layer.ReportScore(leaderboardId, score, [leaderboardId](const GameKitError& error) {
        if (error.Failed())
            Post("reportScoreDidFail", ErrorText(error));
        else
            Post("reportScoreDidFinish", leaderboardId);
    });
}

void GameCenterPluginHalf::ShowLeaderboard(int timeScope, const std::string& leaderboardId)
{
    // The text describes the screen to present: ID "best" with time scope 2 gives "leaderboard
    // 'best' (time scope 2)", and an empty ID gives "leaderboard (time scope 2)".
    const std::string board = leaderboardId.empty() ? "leaderboard" : "leaderboard '" + leaderboardId + "'";
    m_Layer.PresentScreen(board + " (time scope " + std::to_string(timeScope) + ")", nullptr);
}

// The default for score requests that name no leaderboard; it follows the layer's order and is
// empty when there are no leaderboards.
std::string GameCenterPluginHalf::FirstLeaderboard() const
{
    const auto titles = m_Layer.GetLeaderboardTitles();
    return titles.empty() ? std::string() : titles.front().first;
}

namespace
{
// Common path of both score requests, which differ in the query and in the two message names.
// Those names are kept as bare pointers until the answer arrives, so pass string literals, never
// the c_str() of a temporary.
void LoadScores(GameKitLayer& layer, const GameKitLeaderboardQuery& query, const char* loaded, const char* failed)
{
    // Shared ownership lets the layer keep the request object after this function has returned.
    auto board = std::make_shared<GameKitLeaderboard>();
    board->query = query;
    GameKitLayer* source = &layer;
    layer.LoadScores(board, [source, loaded, failed](const GameKitLeaderboardResult& result, const GameKitError& error) {
        if (error.Failed())
        {
            Post(failed, ErrorText(error));
            return;
        }
        nlohmann::json scores = nlohmann::json::array();
        for (const GameKitScore& score : result.scores)
        {
            // maxRange belongs to the whole result but is repeated in each record, because the
            // posted array has no place outside its records. An empty result therefore posts "[]"
            // without it.
            nlohmann::json record = {{"category", score.category},   {"formattedValue", score.formattedValue},
                                     {"playerId", score.playerID},   {"value", score.value},
                                     {"date", score.date},           {"rank", score.rank},
                                     {"maxRange", result.maxRange}};
            GameKitPlayer player;
            // For a player the layer cannot find, the record has no alias key at all, while
            // isFriend is still present and false. The score itself is kept, unlike an unknown
            // friend in RetrieveFriends.
            const bool known = source->FindPlayer(score.playerID, player);
            if (known)
                record["alias"] = player.alias;
            record["isFriend"] = known && player.isFriend;
            scores.push_back(record);
        }
        Post(loaded, Dump(scores));
    });
}
} // namespace

void GameCenterPluginHalf::RetrieveScores(bool friendsOnly, int timeScope, int start, int length,
                                          const std::string& leaderboardId)
{
    GameKitLeaderboardQuery query;
    // The default is resolved now, at the time of the request, not when the answer arrives.
    query.category = leaderboardId.empty() ? FirstLeaderboard() : leaderboardId;
    query.playerScope = friendsOnly ? 1 : 0;
    query.timeScope = timeScope;
    query.rangeFrom = start;
    query.rangeCount = length;
    LoadScores(m_Layer, query, "retrieveScoresDidLoad", "retrieveScoresDidFail");
}

// Asks for one player's scores by ID instead of by friends or everyone. Nothing sets the time
// scope, so the query's own default applies, and the range is fixed at 100 entries from 1.
void GameCenterPluginHalf::RetrieveScoresForPlayer(const std::string& playerId, const std::string& leaderboardId)
{
    GameKitLeaderboardQuery query;
    query.category = leaderboardId.empty() ? FirstLeaderboard() : leaderboardId;
    query.forPlayerIDs = true;
    query.playerIDs = {playerId};
    query.rangeFrom = 1;
    query.rangeCount = 100;
    LoadScores(m_Layer, query, "retrieveScoresForPlayerIdDidLoad", "retrieveScoresForPlayerIdDidFail");
}

void GameCenterPluginHalf::ReportAchievement(const std::string& identifier, float percent)
{
    // The flag is copied and the lock released before the layer is called. std::mutex is not
    // recursive, so a callback that ran at once and led back to ShowCompletionBanners or Reset
    // would otherwise deadlock.
    bool banners;
    {
        std::lock_guard<std::mutex> hold(m_Lock);
        banners = m_Banners;
    }
    m_Layer.ReportAchievement(identifier, double(percent), banners, [identifier](const GameKitError& error) {
        if (error.Failed())
            Post("reportAchievementDidFail", ErrorText(error));
        else
            Post("reportAchievementDidFinish", identifier);
    });
}

void GameCenterPluginHalf::GetAchievements()
{
    m_Layer.LoadAchievements([](const std::vector<GameKitAchievement>& achievements, const GameKitError& error) {
        if (error.Failed())
        {
            Post("loadAchievementsDidFail", ErrorText(error));
            return;
        }
        // Completed() is evaluated here, so the receiver gets the layer's own verdict and need not
        // derive it from the percentage.
        nlohmann::json list = nlohmann::json::array();
        for (const GameKitAchievement& achievement : achievements)
            list.push_back({{"identifier", achievement.identifier},
                            {"hidden", achievement.hidden},
                            {"completed", achievement.Completed()},
                            {"lastReportedDate", achievement.lastReportedDate},
                            {"percentComplete", achievement.percentComplete}});
        Post("achievementsDidLoad", Dump(list));
    });
}

void GameCenterPluginHalf::ResetAchievements()
{
    m_Layer.ResetAchievements([](const GameKitError& error) {
        if (error.Failed())
            Post("resetAchievementsDidFail", ErrorText(error));
        else
            Post("resetAchievementsDidFinish", "");
    });
}

// Posts no message of its own, neither for showing the screen nor for closing it.
void GameCenterPluginHalf::ShowAchievements()
{
    m_Layer.PresentScreen("achievements", nullptr);
}

void GameCenterPluginHalf::RetrieveAchievementMetadata()
{
    m_Layer.LoadAchievementDescriptions([](const std::vector<GameKitAchievementDescription>& descriptions,
                                           const GameKitError& error) {
        if (error.Failed())
        {
            Post("retrieveAchievementsMetaDataDidFail", ErrorText(error));
            return;
        }
        // Both description texts are sent whatever the player's progress; this list holds no
        // completion state, which comes from GetAchievements.
        nlohmann::json list = nlohmann::json::array();
        for (const GameKitAchievementDescription& description : descriptions)
            list.push_back({{"identifier", description.identifier},
                            {"achievedDescription", description.achievedDescription},
                            {"unachievedDescription", description.unachievedDescription},
                            {"title", description.title},
                            {"hidden", description.hidden},
                            {"maximumPoints", description.maximumPoints}});
        Post("achievementMetadataDidLoad", Dump(list));
    });
}

// Affects only achievements reported afterwards, since ReportAchievement copies the flag at its
// call. It stays on until Reset.
void GameCenterPluginHalf::ShowCompletionBanners()
{
    std::lock_guard<std::mutex> hold(m_Lock);
    m_Banners = true;
}

// Clears the banner flag only. Requests already under way are not cancelled and still post their
// outcome.
void GameCenterPluginHalf::Reset()
{
    std::lock_guard<std::mutex> hold(m_Lock);
    m_Banners = false;
}

GameCenterPluginHalf& GetGameCenterPluginHalf()
{
    // Built on the first call, which C++ makes thread-safe, and bound to that layer for the rest
    // of the process.
    static GameCenterPluginHalf half(GetGameKitLayer());
    return half;
}

extern "C" {
// Truth values cross the C interface as int 1 or 0, and flags coming in count as true for any
// value but 0.
int GameCenterHalfIsGameCenterAvailable() { return GetGameCenterPluginHalf().IsAvailable() ? 1 : 0; }
void GameCenterHalfAuthenticateLocalPlayer() { GetGameCenterPluginHalf().Authenticate(); }
int GameCenterHalfIsPlayerAuthenticated() { return GetGameCenterPluginHalf().IsAuthenticated() ? 1 : 0; }
// The caller owns the returned copy. A signed-out player yields an empty string, not null.
char* GameCenterHalfPlayerAlias() { return CopyForCaller(GetGameCenterPluginHalf().PlayerAlias()); }
char* GameCenterHalfPlayerIdentifier() { return CopyForCaller(GetGameCenterPluginHalf().PlayerIdentifier()); }
int GameCenterHalfIsUnderage() { return GetGameCenterPluginHalf().IsUnderage() ? 1 : 0; }
void GameCenterHalfRetrieveFriends(int loadPhotos) { GetGameCenterPluginHalf().RetrieveFriends(loadPhotos != 0); }
void GameCenterHalfLoadPlayerData(const char* playerIds, int loadPhotos)
{
    GetGameCenterPluginHalf().LoadPlayerData(Text(playerIds), loadPhotos != 0);
}
void GameCenterHalfLoadProfilePhotoForLocalPlayer() { GetGameCenterPluginHalf().LoadLocalPlayerPhoto(); }
void GameCenterHalfLoadLeaderboardLeaderboardTitles() { GetGameCenterPluginHalf().LoadLeaderboardTitles(); }
void GameCenterHalfReportScore(long long score, const char* leaderboardId)
{
    GetGameCenterPluginHalf().ReportScore(int64_t(score), Text(leaderboardId));
}
// The empty ID selects the general leaderboard screen.
void GameCenterHalfShowLeaderboardWithTimeScope(int timeScope) { GetGameCenterPluginHalf().ShowLeaderboard(timeScope, ""); }
void GameCenterHalfShowLeaderboardWithTimeScopeAndLeaderboardId(int timeScope, const char* leaderboardId)
{
    GetGameCenterPluginHalf().ShowLeaderboard(timeScope, Text(leaderboardId));
}
void GameCenterHalfRetrieveScores(int friendsOnly, int timeScope, int start, int length)
{
    // Here the empty ID means the first leaderboard of the layer, unlike the screen call above,
    // where it names none.
    GetGameCenterPluginHalf().RetrieveScores(friendsOnly != 0, timeScope, start, length, "");
}
void GameCenterHalfRetrieveScoresForLeaderboard(int friendsOnly, int timeScope, int start, int length, const char* leaderboardId)
{
    GetGameCenterPluginHalf().RetrieveScores(friendsOnly != 0, timeScope, start, length, Text(leaderboardId));
}
void GameCenterHalfRetrieveScoresForPlayerId(const char* playerId)
{
    GetGameCenterPluginHalf().RetrieveScoresForPlayer(Text(playerId), "");
}
void GameCenterHalfRetrieveScoresForPlayerIdAndLeaderboard(const char* playerId, const char* leaderboardId)
{
    GetGameCenterPluginHalf().RetrieveScoresForPlayer(Text(playerId), Text(leaderboardId));
}
void GameCenterHalfReportAchievement(const char* identifier, float percent)
{
    // The percentage is handed on as given, without clamping at this level.
    GetGameCenterPluginHalf().ReportAchievement(Text(identifier), percent);
}
void GameCenterHalfGetAchievements() { GetGameCenterPluginHalf().GetAchievements(); }
void GameCenterHalfResetAchievements() { GetGameCenterPluginHalf().ResetAchievements(); }
void GameCenterHalfShowAchievements() { GetGameCenterPluginHalf().ShowAchievements(); }
void GameCenterHalfRetrieveAchievementMetadata() { GetGameCenterPluginHalf().RetrieveAchievementMetadata(); }
// Call this before reporting the achievements that should show a banner.
void GameCenterHalfShowCompletionBannerForAchievements() { GetGameCenterPluginHalf().ShowCompletionBanners(); }
}
