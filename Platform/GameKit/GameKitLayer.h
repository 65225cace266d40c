#pragma once
// The local Game Center: the signed-in player, the players it knows, achievements with their
// descriptions and leaderboards with their scores, as the service script's "gameKit" section
// gives them, kept in memory. Every request is answered on the layer's own worker thread: a
// request made in a frame waits the scripted number of frames (1 unless the script says more);
// in the frame it falls due, Tick hands it to the worker and returns once the worker has run its
// completion. Completion handlers therefore run off the main thread, and must only hand their
// results on.
//
//   "gameKit": {
//     "available": true,                       // false: no Game Center on this device
//     "localPlayer": {"id": "G:1", "alias": "Ada", "underage": false, "photo": "ada.png"},
//     "friends": ["G:2", "G:3"],
//     "users": [{"id": "G:2", "alias": "Bo", "photo": "bo.png"}, ...],
//     "descriptions": [{"id": "a", "title": "", "achieved": "", "unachieved": "", "hidden": false,
//                       "points": 10, "image": "a.png"}, ...],
//     "achievements": [{"id": "a", "percent": 75, "hidden": false, "date": 1300000000}, ...],
//     "leaderboards": [{"category": "best", "title": "Best", "maxRange": 5,
//                       "scores": [{"player": "G:1", "value": 10, "formatted": "10", "date": 0}, ...]}],
//     "failures": {"<operation>": {"code": 3, "message": "..."}, ...},
//     "delay": 1, "delays": {"<operation>": <frames>}
//   }
//
// Operations (the keys of "failures" and "delays"): "authenticate", "loadFriends", "loadPlayers",
// "loadDescriptions", "loadAchievements", "reportAchievement", "reportScore", "resetAchievements",
// "loadScores", "photo" and "image".
// A failure or delay may name its subject: "photo:<player id>", "image:<achievement id>",
// "loadScores:<category>", "reportScore:<category>", "reportAchievement:<id>".
// Photo and image paths are relative to the script's folder. Without the section there is no
// Game Center here: the layer is unavailable.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct GameKitError
{
    int code = 0; // 0: no error
    std::string description;
    bool inGameKitDomain = true;
    bool Failed() const { return code != 0; }
};

struct GameKitPlayer
{
    std::string playerID;
    std::string alias;
    bool isFriend = false;
};

struct GameKitLocalPlayer
{
    bool authenticated = false;
    std::string playerID;
    std::string alias;
    bool underage = false;
};

struct GameKitAchievementDescription
{
    std::string identifier;
    std::string title;
    std::string achievedDescription;
    std::string unachievedDescription;
    bool hidden = false;
    int maximumPoints = 0;
};

struct GameKitAchievement
{
    std::string identifier;
    double percentComplete = 0;
    bool hidden = false;
    int64_t lastReportedDate = 0; // seconds since 1970
    bool Completed() const { return percentComplete >= 100.0; }
};

struct GameKitScore
{
    std::string category;
    int64_t value = 0;
    int64_t date = 0; // seconds since 1970
    std::string formattedValue;
    std::string playerID;
    int rank = 0;
};

// What a leaderboard load asks for.
struct GameKitLeaderboardQuery
{
    std::string category;
    bool forPlayerIDs = false; // only the scores of playerIDs, whatever the player scope
    std::vector<std::string> playerIDs;
    int timeScope = 2;   // 0 today, 1 this week, 2 all time (the script's scores carry no age: all match)
    int playerScope = 0; // 0 everyone, 1 friends only
    int rangeFrom = 1;   // ranks from..from+count-1
    int rangeCount = 10;
};

struct GameKitLeaderboardResult
{
    std::vector<GameKitScore> scores;
    bool hasLocalPlayerScore = false;
    GameKitScore localPlayerScore;
    uint32_t maxRange = 0;
    std::string title;
};

// A leaderboard being loaded; loading is true from the request until its completion has run.
struct GameKitLeaderboard
{
    GameKitLeaderboardQuery query;
    std::atomic<bool> loading{false};
};

class GameKitLayer
{
public:
    GameKitLayer();
    ~GameKitLayer();
    GameKitLayer(const GameKitLayer&) = delete;
    GameKitLayer& operator=(const GameKitLayer&) = delete;

    // The service script's "gameKit" section (JSON text, empty for none) and the folder that its
    // photo paths are relative to. Forgets the previous script, its state and every request not
    // yet answered. Malformed members are logged one by one and left out; false when any was.
    bool Configure(const std::string& section, const std::string& baseFolder);
    // Back to no script; waits for the worker to stop.
    void Reset();

    bool IsAvailable() const;
    GameKitLocalPlayer GetLocalPlayer() const;

    typedef std::function<void(const GameKitError&)> Completion;
    typedef std::function<void(const std::vector<uint8_t>& png, const GameKitError&)> ImageCompletion;

    void Authenticate(Completion done);
    // PNG bytes of the player's photo (empty when the player has none).
    void LoadPhoto(const std::string& playerID, ImageCompletion done);
    void LoadFriends(std::function<void(const std::vector<std::string>& ids, const GameKitError&)> done);
    // The known players among the IDs, in the IDs' order; unknown IDs are left out.
    void LoadPlayers(const std::vector<std::string>& ids,
                     std::function<void(const std::vector<GameKitPlayer>&, const GameKitError&)> done);
    void LoadAchievementDescriptions(
        std::function<void(const std::vector<GameKitAchievementDescription>&, const GameKitError&)> done);
    void LoadAchievementImage(const std::string& identifier, ImageCompletion done);
    void LoadAchievements(std::function<void(const std::vector<GameKitAchievement>&, const GameKitError&)> done);
    void ReportAchievement(const std::string& identifier, double percent, bool showsCompletionBanner, Completion done);
    void ReportScore(const std::string& category, int64_t value, Completion done);
    void ResetAchievements(Completion done);
    void LoadScores(std::shared_ptr<GameKitLeaderboard> leaderboard,
                    std::function<void(const GameKitLeaderboardResult&, const GameKitError&)> done);

    // The achievements or leaderboard screen ("achievements", "leaderboard"): logged as shown now
    // and as closed in the next Tick, which then calls `closed` on the main thread.
    void PresentScreen(const std::string& what, std::function<void()> closed);

    // Once a frame on the main thread: answers the requests that fall due, on the worker.
    void Tick();

    // Look-ups of the script's players and leaderboards, safe from any thread (completions use
    // them): false for an unknown player; the leaderboards as (category, title), by category.
    bool FindPlayer(const std::string& playerID, GameKitPlayer& player) const;
    std::vector<std::pair<std::string, std::string>> GetLeaderboardTitles() const;

    // Requests made of an operation since Configure (tests: "answered without asking").
    int GetRequestCount(const std::string& operation) const;
    size_t GetPendingCount() const;
    bool IsWorkerThread() const;

private:
    struct Request
    {
        int framesLeft;
        std::function<void()> run;
    };
    struct Player
    {
        std::string alias;
        std::string photo; // path; empty for none
    };
    struct Leaderboard
    {
        std::string title;
        uint32_t maxRange = 0;
        std::vector<GameKitScore> scores; // best first once ranked
    };

    void Submit(const std::string& operation, const std::string& subject, std::function<void()> run);
    bool ScriptedFailure(const std::string& operation, const std::string& subject, GameKitError& error) const;
    std::vector<uint8_t> ReadImage(const std::string& path) const;
    void StartWorker();
    void StopWorker();
    void WorkerLoop();
    void RankScores(Leaderboard& board) const;
    bool Parse(const std::string& section);

    // The script's data and what requests changed of it; read and written under m_DataMutex.
    mutable std::mutex m_DataMutex;
    bool m_Available = false;
    GameKitLocalPlayer m_Local;
    std::string m_LocalPhoto;
    std::vector<std::string> m_Friends;
    std::map<std::string, Player> m_Players;
    std::vector<GameKitAchievementDescription> m_Descriptions;
    std::map<std::string, std::string> m_DescriptionImages;
    std::vector<GameKitAchievement> m_Achievements;
    std::map<std::string, Leaderboard> m_Leaderboards;
    std::map<std::string, GameKitError> m_Failures;
    std::map<std::string, int> m_Delays;
    int m_DefaultDelay = 1;
    std::string m_BaseFolder;
    std::map<std::string, int> m_RequestCounts;

    // Main thread: requests waiting for their frame, and the screens to close.
    std::vector<Request> m_Pending;
    std::vector<std::function<void()>> m_OpenScreens;

    // The worker and its hand-over.
    std::mutex m_WorkMutex;
    std::condition_variable m_WorkReady;
    std::condition_variable m_WorkDone;
    std::deque<std::function<void()>> m_Work;
    bool m_Running = false; // a job is being run
    bool m_Stop = false;
    std::thread m_Worker;
    std::atomic<std::thread::id> m_WorkerID{};
};

// The process's Game Center layer.
GameKitLayer& GetGameKitLayer();
