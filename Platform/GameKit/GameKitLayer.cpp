/*
 * Plays a scripted Game Center in memory: a JSON section fills players, achievements,
 * leaderboards, failures and delays, and requests are answered from that data. Configure resets
 * everything and parses the script; after that, each load or report call only queues a closure
 * with a frame count through Submit. Tick counts the frames down, closes open screens on its own
 * thread, hands due closures to one worker thread and waits until they have run. m_DataMutex
 * guards the scripted state and m_WorkMutex the worker's queue. Completions run on the worker with
 * neither lock held, so they may submit new requests, which wait for a later Tick.
 */
#include "Platform/GameKit/GameKitLayer.h"

#include "Runtime/Utilities/FileUtilities.h"
#include "Runtime/Utilities/LogAssert.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <ctime>

namespace
{
// Upper bound for a scripted delay, in frames; a larger value is refused by Parse.
const int kLongestDelay = 1000000;
// These names must match the ones given to Submit and ScriptedFailure. Parse refuses a "failures"
// or "delays" key whose operation is missing here, so a new operation has to be added to this list
// before a script can steer it.
const char* const kOperations[] = {"authenticate", "loadFriends", "loadPlayers", "loadDescriptions", "loadAchievements",
                                   "reportAchievement", "reportScore", "resetAchievements", "loadScores", "photo", "image"};

// Accepts an operation name alone or with a subject after a colon. Only the first colon splits,
// because subjects may hold colons themselves: "photo:G:1" gives the base "photo" and the subject
// "G:1".
bool IsOperation(const std::string& name)
{
    const std::string base = name.substr(0, name.find(':'));
    for (const char* operation : kOperations)
        if (base == operation)
            return true;
    return false;
}

// A missing member and one of the wrong type both give an empty text, so Parse can check a
// required text with a single empty() test.
std::string StringMember(const nlohmann::json& object, const char* key)
{
    const auto found = object.find(key);
    return found != object.end() && found->is_string() ? found->get<std::string>() : std::string();
}

bool BoolMember(const nlohmann::json& object, const char* key, bool fallback)
{
    const auto found = object.find(key);
    return found != object.end() && found->is_boolean() ? found->get<bool>() : fallback;
}

// Only JSON integers count: 5 is taken, while 5.0 or "5" gives the fallback.
long long IntegerMember(const nlohmann::json& object, const char* key, long long fallback)
{
    const auto found = object.find(key);
    return found != object.end() && found->is_number_integer() ? found->get<long long>() : fallback;
}

// Shared answer for requests that need a signed-in player. They test this before any scripted
// failure, so a script's failure shows only after Authenticate has succeeded.
GameKitError NotAuthenticated()
{
    GameKitError error;
    error.code = 6;
    error.description = "The requested operation could not be completed because local player has not been authenticated.";
    return error;
}
} // namespace

GameKitLayer::GameKitLayer() {}

GameKitLayer::~GameKitLayer()
{
    // The worker uses this object's members, and destroying a std::thread that is still joinable
    // ends the program, so it must be joined first.
    StopWorker();
}

// Puts the layer back to having no Game Center. Requests still pending are dropped without their
// completions being called. Must not be called from a completion: that runs on the worker, which
// cannot join itself.
void GameKitLayer::Reset()
{
    // Must come before the lock: a job in progress may need m_DataMutex, and joining the worker
    // while holding it would deadlock.
    StopWorker();
    std::lock_guard<std::mutex> lock(m_DataMutex);
    m_Available = false;
    m_Local = GameKitLocalPlayer();
    m_LocalPhoto.clear();
    m_Friends.clear();
    m_Players.clear();
    m_Descriptions.clear();
    m_DescriptionImages.clear();
    m_Achievements.clear();
    m_Leaderboards.clear();
    m_Failures.clear();
    m_Delays.clear();
    m_DefaultDelay = 1;
    m_BaseFolder.clear();
    m_RequestCounts.clear();
    m_Pending.clear();
    m_OpenScreens.clear();
}

// Returns false when some part of the script was refused, but the parts that were accepted stay in
// force. An empty section is no error and leaves Game Center unavailable.
bool GameKitLayer::Configure(const std::string& section, const std::string& baseFolder)
{
    // Reset takes m_DataMutex itself, and a std::mutex cannot be locked twice by one thread, so
    // this call has to come before the lock.
    Reset();
    std::lock_guard<std::mutex> lock(m_DataMutex);
    m_BaseFolder = baseFolder;
    if (section.empty())
        return true;
    return Parse(section);
}

// Runs under the m_DataMutex held by Configure. The order of the sections matters: the local
// player and "users" fill m_Players before "friends" is checked against it.
bool GameKitLayer::Parse(const std::string& section)
{
    // With exceptions turned off, malformed text gives a discarded value instead of a throw, and
    // that is tested next.
    const nlohmann::json root = nlohmann::json::parse(section, nullptr, false);
    if (root.is_discarded() || !root.is_object())
    {
        ErrorString("GameKit: the service script's \"gameKit\" is not an object; there is no Game Center");
        return false;
    }
    bool allTaken = true;
    // Logs one refused item and marks the whole parse as incomplete, while parsing goes on with
    // the next item.
    auto refuse = [&allTaken](const std::string& what) {
        ErrorString("GameKit: the service script's " + what + "; left out");
        allTaken = false;
    };
    // A script that is present means Game Center is there unless it says otherwise; without a
    // script, the false set by Reset stays.
    m_Available = BoolMember(root, "available", true);
    if (root.contains("localPlayer"))
    {
        const nlohmann::json& local = root["localPlayer"];
        if (!local.is_object() || StringMember(local, "id").empty())
            refuse("\"localPlayer\" needs an object with an \"id\" text");
        else
        {
            m_Local.playerID = StringMember(local, "id");
            m_Local.alias = StringMember(local, "alias");
            m_Local.underage = BoolMember(local, "underage", false);
            m_LocalPhoto = StringMember(local, "photo");
            // The local player is also a known player, so lookups, photos and the friends check
            // find it without an entry in "users". A "users" entry with the same ID replaces this
            // one, but leaves m_Local as it is.
            m_Players[m_Local.playerID] = {m_Local.alias, m_LocalPhoto};
        }
    }
    if (root.contains("users"))
    {
        const nlohmann::json& users = root["users"];
        // A value that is no array is swapped for an empty one, because iterating a JSON object
        // would visit its member values. The loop then does nothing, and the wrong type is
        // reported once below.
        for (const nlohmann::json& user : users.is_array() ? users : nlohmann::json::array())
        {
            if (!user.is_object() || StringMember(user, "id").empty())
                refuse("user " + user.dump() + " has no \"id\" text");
            else
                m_Players[StringMember(user, "id")] = {StringMember(user, "alias"), StringMember(user, "photo")};
        }
        if (!users.is_array())
            refuse("\"users\" is not an array");
    }
    if (root.contains("friends"))
    {
        const nlohmann::json& friends = root["friends"];
        for (const nlohmann::json& id : friends.is_array() ? friends : nlohmann::json::array())
        {
            // A friend must already be in m_Players; the lookups of alias and photo go through
            // that table.
            if (!id.is_string() || !m_Players.count(id.get<std::string>()))
                refuse("friend " + id.dump() + " is no player id of \"users\"");
            else
                m_Friends.push_back(id.get<std::string>());
        }
        if (!friends.is_array())
            refuse("\"friends\" is not an array");
    }
    if (root.contains("descriptions"))
    {
        const nlohmann::json& list = root["descriptions"];
        for (const nlohmann::json& entry : list.is_array() ? list : nlohmann::json::array())
        {
            if (!entry.is_object() || StringMember(entry, "id").empty())
            {
                refuse("achievement description " + entry.dump() + " has no \"id\" text");
                continue;
            }
            GameKitAchievementDescription description;
            description.identifier = StringMember(entry, "id");
            description.title = StringMember(entry, "title");
            description.achievedDescription = StringMember(entry, "achieved");
            description.unachievedDescription = StringMember(entry, "unachieved");
            description.hidden = BoolMember(entry, "hidden", false);
            description.maximumPoints = int(std::clamp<long long>(IntegerMember(entry, "points", 0), 0, 1000));
            m_Descriptions.push_back(description);
            // Image paths are kept apart from the descriptions, so LoadAchievementDescriptions
            // hands out no paths and LoadAchievementImage finds one by identifier. A repeated
            // identifier keeps the last path.
            m_DescriptionImages[description.identifier] = StringMember(entry, "image");
        }
        if (!list.is_array())
            refuse("\"descriptions\" is not an array");
    }
    if (root.contains("achievements"))
    {
        const nlohmann::json& list = root["achievements"];
        for (const nlohmann::json& entry : list.is_array() ? list : nlohmann::json::array())
        {
            // The iterator is compared with end() before it is dereferenced, and for an entry that
            // is no object the earlier tests stop the condition first.
            const auto percent = entry.is_object() ? entry.find("percent") : entry.end();
            if (!entry.is_object() || StringMember(entry, "id").empty() || percent == entry.end() || !percent->is_number())
            {
                refuse("achievement " + entry.dump() + " needs an \"id\" text and a \"percent\" number");
                continue;
            }
            GameKitAchievement achievement;
            achievement.identifier = StringMember(entry, "id");
            // Whole and fractional numbers are both taken and forced into 0 to 100, so 130 is
            // stored as 100.
            achievement.percentComplete = std::clamp(percent->get<double>(), 0.0, 100.0);
            achievement.hidden = BoolMember(entry, "hidden", false);
            achievement.lastReportedDate = IntegerMember(entry, "date", 0);
            m_Achievements.push_back(achievement);
        }
        if (!list.is_array())
            refuse("\"achievements\" is not an array");
    }
    if (root.contains("leaderboards"))
    {
        const nlohmann::json& list = root["leaderboards"];
        for (const nlohmann::json& entry : list.is_array() ? list : nlohmann::json::array())
        {
            if (!entry.is_object() || StringMember(entry, "category").empty())
            {
                refuse("leaderboard " + entry.dump() + " has no \"category\" text");
                continue;
            }
            Leaderboard board;
            board.title = StringMember(entry, "title");
            const std::string category = StringMember(entry, "category");
            const nlohmann::json scores = entry.value("scores", nlohmann::json::array());
            for (const nlohmann::json& item : scores.is_array() ? scores : nlohmann::json::array())
            {
                if (!item.is_object() || StringMember(item, "player").empty() || !item.contains("value") ||
                    !item["value"].is_number_integer())
                {
                    refuse("score " + item.dump() + " of '" + category + "' needs a \"player\" text and an integer \"value\"");
                    continue;
                }
                GameKitScore score;
                score.category = category;
                score.playerID = StringMember(item, "player");
                score.value = item["value"].get<long long>();
                // Without a "formatted" member the plain number is shown: 1500 becomes "1500".
                score.formattedValue = item.contains("formatted") ? StringMember(item, "formatted") : std::to_string(score.value);
                score.date = IntegerMember(item, "date", 0);
                board.scores.push_back(score);
            }
            // Defaults to the number of scores accepted, so a board with three valid scores and no
            // "maxRange" gets 3. The clamp keeps the value within a signed 32-bit range before the
            // cast.
            board.maxRange = uint32_t(std::clamp<long long>(IntegerMember(entry, "maxRange", (long long)board.scores.size()), 0, 0x7fffffff));
            // Ranks come from sorting here, never from the script, and must be set before the
            // board is stored because LoadScores selects by rank.
            RankScores(board);
            m_Leaderboards[category] = board;
        }
        if (!list.is_array())
            refuse("\"leaderboards\" is not an array");
    }
    if (root.contains("failures"))
    {
        const nlohmann::json& failures = root["failures"];
        if (!failures.is_object())
            refuse("\"failures\" is not an object");
        else
            for (auto entry = failures.begin(); entry != failures.end(); ++entry)
            {
                const nlohmann::json& value = entry.value();
                // A failure object without an integer "code" gets 1. A value that is no object
                // gets 0, which the next test refuses just like a scripted 0.
                const long long code = value.is_object() ? IntegerMember(value, "code", 1) : 0;
                if (!IsOperation(entry.key()) || !value.is_object() || code == 0)
                {
                    refuse("failure '" + entry.key() + "' is no operation with {\"code\": <not 0>, \"message\": <text>}");
                    continue;
                }
                GameKitError error;
                error.code = int(std::clamp<long long>(code, -100000, 100000));
                error.description = StringMember(value, "message");
                if (error.description.empty())
                    error.description = "The requested operation could not be completed.";
                error.inGameKitDomain = BoolMember(value, "gameKitDomain", true);
                m_Failures[entry.key()] = error;
            }
    }
    // Writes the target only for an integer from 1 to kLongestDelay. A refused "delay" of 0
    // therefore leaves the default of 1 frame from Reset in place.
    auto delayOf = [&refuse](const std::string& name, const nlohmann::json& value, int& into) {
        if (value.is_number_integer() && value.get<long long>() >= 1 && value.get<long long>() <= kLongestDelay)
            into = int(value.get<long long>());
        else
            refuse("delay " + name + " " + value.dump() + " is no frame count of 1 or more");
    };
    if (root.contains("delay"))
        delayOf("\"delay\"", root["delay"], m_DefaultDelay);
    if (root.contains("delays"))
    {
        const nlohmann::json& delays = root["delays"];
        if (!delays.is_object())
            refuse("\"delays\" is not an object");
        else
            for (auto entry = delays.begin(); entry != delays.end(); ++entry)
            {
                if (!IsOperation(entry.key()))
                {
                    refuse("delay '" + entry.key() + "' names no operation");
                    continue;
                }
                int frames = 1;
                delayOf("'" + entry.key() + "'", entry.value(), frames);
                m_Delays[entry.key()] = frames;
            }
    }
    return allTaken;
}

// Needs m_DataMutex, or a board that is not shared yet. Must run after every change to a board's
// scores, since ranks are stored rather than worked out on reading.
void GameKitLayer::RankScores(Leaderboard& board) const
{
    // Higher values rank first; equal values keep the script's order.
    std::stable_sort(board.scores.begin(), board.scores.end(),
                     [](const GameKitScore& a, const GameKitScore& b) { return a.value > b.value; });
    // Ranks start at 1 and are never shared: values 300, 300 and 100 get 1, 2 and 3.
    for (size_t i = 0; i < board.scores.size(); ++i)
        board.scores[i].rank = int(i + 1);
}

bool GameKitLayer::IsAvailable() const
{
    std::lock_guard<std::mutex> lock(m_DataMutex);
    return m_Available;
}

GameKitLocalPlayer GameKitLayer::GetLocalPlayer() const
{
    std::lock_guard<std::mutex> lock(m_DataMutex);
    return m_Local;
}

// Answers at once from the script's table, without a request or a delay. When the ID is unknown,
// the player passed in is left untouched.
bool GameKitLayer::FindPlayer(const std::string& playerID, GameKitPlayer& player) const
{
    std::lock_guard<std::mutex> lock(m_DataMutex);
    const auto found = m_Players.find(playerID);
    if (found == m_Players.end())
        return false;
    player.playerID = playerID;
    player.alias = found->second.alias;
    player.isFriend = std::find(m_Friends.begin(), m_Friends.end(), playerID) != m_Friends.end();
    return true;
}

std::vector<std::pair<std::string, std::string>> GameKitLayer::GetLeaderboardTitles() const
{
    std::lock_guard<std::mutex> lock(m_DataMutex);
    std::vector<std::pair<std::string, std::string>> titles;
    for (const auto& board : m_Leaderboards)
        titles.emplace_back(board.first, board.second.title);
    return titles;
}

// Counts requests when they are submitted, so one that later fails or is still waiting is
// included.
int GameKitLayer::GetRequestCount(const std::string& operation) const
{
    std::lock_guard<std::mutex> lock(m_DataMutex);
    const auto found = m_RequestCounts.find(operation);
    return found == m_RequestCounts.end() ? 0 : found->second;
}

// Counts only requests still waiting for their frame; those Tick has handed to the worker are no
// longer in this list.
size_t GameKitLayer::GetPendingCount() const
{
    std::lock_guard<std::mutex> lock(m_DataMutex);
    return m_Pending.size();
}

// Lets a callback tell whether it runs on the worker. After StopWorker the stored ID is the empty
// one, which no running thread has, so the answer is then false for every caller.
bool GameKitLayer::IsWorkerThread() const
{
    return std::this_thread::get_id() == m_WorkerID.load();
}

// Fills the error only when it returns true, so callers can go on to set their own. With both
// "photo:G:1" and "photo" scripted, player G:1 gets the first and other players the second.
bool GameKitLayer::ScriptedFailure(const std::string& operation, const std::string& subject, GameKitError& error) const
{
    // Under m_DataMutex. A failure named for the subject wins over the operation's own.
    auto found = subject.empty() ? m_Failures.end() : m_Failures.find(operation + ":" + subject);
    if (found == m_Failures.end())
        found = m_Failures.find(operation);
    if (found == m_Failures.end())
        return false;
    error = found->second;
    return true;
}

// Callers release m_DataMutex before coming here, so a slow read does not hold up the queries. An
// empty result stands for no path as well as for a failed read; only the latter is logged.
std::vector<uint8_t> GameKitLayer::ReadImage(const std::string& path) const
{
    if (path.empty())
        return {};
    // Relative paths are resolved against the base folder: "art/a.png" with the base "/game" gives
    // "/game/art/a.png".
    const std::string full = path[0] == '/' || m_BaseFolder.empty() ? path : m_BaseFolder + "/" + path;
    std::string bytes;
    if (!ReadStringFromFile(&bytes, full))
    {
        WarningString("GameKit: the image '" + full + "' cannot be read; answered without one");
        return {};
    }
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

// Common entrance for the delayed requests. The delay is fixed here at submission, while failures
// and data are looked up when the closure runs, so an answer reflects the state at that later
// moment.
void GameKitLayer::Submit(const std::string& operation, const std::string& subject, std::function<void()> run)
{
    std::lock_guard<std::mutex> lock(m_DataMutex);
    ++m_RequestCounts[operation];
    // A delay named for the subject wins over the operation's own.
    auto delay = subject.empty() ? m_Delays.end() : m_Delays.find(operation + ":" + subject);
    if (delay == m_Delays.end())
        delay = m_Delays.find(operation);
    m_Pending.push_back({delay == m_Delays.end() ? m_DefaultDelay : delay->second, std::move(run)});
}

// Succeeds only if the script names a local player and no failure is scripted. Friends,
// achievements and reports depend on the flag set here.
void GameKitLayer::Authenticate(Completion done)
{
    Submit("authenticate", "", [this, done] {
        GameKitError error;
        {
            std::lock_guard<std::mutex> lock(m_DataMutex);
            // The scripted failure is tried first, so its code and message are not overwritten by
            // the answer for a missing player.
            if (!ScriptedFailure("authenticate", "", error) && m_Local.playerID.empty())
            {
                error.code = 2;
                error.description = "No player is signed in to Game Center on this device.";
            }
            // Written on failure too, so a failed attempt also ends an earlier sign-in.
            m_Local.authenticated = !error.Failed();
        }
        done(error);
    });
}

// An unknown player, or one without a photo, is answered with empty bytes and no error.
void GameKitLayer::LoadPhoto(const std::string& playerID, ImageCompletion done)
{
    Submit("photo", playerID, [this, playerID, done] {
        GameKitError error;
        std::string path;
        {
            std::lock_guard<std::mutex> lock(m_DataMutex);
            const auto player = m_Players.find(playerID);
            if (!ScriptedFailure("photo", playerID, error) && player != m_Players.end())
                path = player->second.photo;
        }
        // A scripted failure may still come with the cached photo, as the real service's can.
        const std::vector<uint8_t> png = ReadImage(path);
        done(png, error);
    });
}

void GameKitLayer::LoadFriends(std::function<void(const std::vector<std::string>&, const GameKitError&)> done)
{
    Submit("loadFriends", "", [this, done] {
        GameKitError error;
        std::vector<std::string> ids;
        {
            std::lock_guard<std::mutex> lock(m_DataMutex);
            if (!m_Local.authenticated)
                error = NotAuthenticated();
            else if (!ScriptedFailure("loadFriends", "", error))
                ids = m_Friends;
        }
        done(ids, error);
    });
}

// Answers in the order of the IDs asked for and skips unknown ones, so the result may be shorter
// than the list and must not be matched to it by index. Unlike LoadFriends, it needs no sign-in.
void GameKitLayer::LoadPlayers(const std::vector<std::string>& ids,
                               std::function<void(const std::vector<GameKitPlayer>&, const GameKitError&)> done)
{
    Submit("loadPlayers", "", [this, ids, done] {
        GameKitError error;
        std::vector<GameKitPlayer> players;
        {
            std::lock_guard<std::mutex> lock(m_DataMutex);
            if (!ScriptedFailure("loadPlayers", "", error))
                for (const std::string& id : ids)
                {
                    const auto player = m_Players.find(id);
                    if (player == m_Players.end())
                        continue;
                    const bool isFriend = std::find(m_Friends.begin(), m_Friends.end(), id) != m_Friends.end();
                    players.push_back({id, player->second.alias, isFriend});
                }
        }
        done(players, error);
    });
}

void GameKitLayer::LoadAchievementDescriptions(
    std::function<void(const std::vector<GameKitAchievementDescription>&, const GameKitError&)> done)
{
    Submit("loadDescriptions", "", [this, done] {
        GameKitError error;
        std::vector<GameKitAchievementDescription> descriptions;
        {
            std::lock_guard<std::mutex> lock(m_DataMutex);
            if (!ScriptedFailure("loadDescriptions", "", error))
                descriptions = m_Descriptions;
        }
        done(descriptions, error);
    });
}

// Unlike a missing player photo, a missing image is an error here: an unknown identifier, an empty
// path and an unreadable file all end in code 4.
void GameKitLayer::LoadAchievementImage(const std::string& identifier, ImageCompletion done)
{
    Submit("image", identifier, [this, identifier, done] {
        GameKitError error;
        std::string path;
        {
            std::lock_guard<std::mutex> lock(m_DataMutex);
            const auto image = m_DescriptionImages.find(identifier);
            if (!ScriptedFailure("image", identifier, error) && image != m_DescriptionImages.end())
                path = image->second;
        }
        std::vector<uint8_t> png = error.Failed() ? std::vector<uint8_t>() : ReadImage(path);
        if (!error.Failed() && png.empty())
        {
            error.code = 4;
            error.description = "The achievement '" + identifier + "' has no image.";
        }
        done(png, error);
    });
}

void GameKitLayer::LoadAchievements(std::function<void(const std::vector<GameKitAchievement>&, const GameKitError&)> done)
{
    Submit("loadAchievements", "", [this, done] {
        GameKitError error;
        std::vector<GameKitAchievement> achievements;
        {
            std::lock_guard<std::mutex> lock(m_DataMutex);
            if (!m_Local.authenticated)
                error = NotAuthenticated();
            else if (!ScriptedFailure("loadAchievements", "", error))
                achievements = m_Achievements;
        }
        done(achievements, error);
    });
}

// The unnamed bool has no effect here. An identifier the script does not know is accepted and gets
// a new entry.
void GameKitLayer::ReportAchievement(const std::string& identifier, double percent, bool, Completion done)
{
    Submit("reportAchievement", identifier, [this, identifier, percent, done] {
        GameKitError error;
        {
            std::lock_guard<std::mutex> lock(m_DataMutex);
            if (!m_Local.authenticated)
                error = NotAuthenticated();
            else if (!ScriptedFailure("reportAchievement", identifier, error))
            {
                auto found = std::find_if(m_Achievements.begin(), m_Achievements.end(),
                                          [&identifier](const GameKitAchievement& a) { return a.identifier == identifier; });
                if (found == m_Achievements.end())
                {
                    m_Achievements.push_back(GameKitAchievement());
                    // push_back may move the elements and invalidate the old iterator, so it is
                    // taken anew.
                    found = m_Achievements.end() - 1;
                    found->identifier = identifier;
                }
                // Progress never goes back.
                found->percentComplete = std::max(found->percentComplete, std::clamp(percent, 0.0, 100.0));
                // The date is renewed even when the progress stays: a report of 40 on a stored 60
                // leaves 60 with a new date.
                found->lastReportedDate = int64_t(std::time(nullptr));
            }
        }
        done(error);
    });
}

// An unknown category creates a board with an empty title. A score that is equal or lower is
// answered without an error and changes nothing, not even the date.
void GameKitLayer::ReportScore(const std::string& category, int64_t value, Completion done)
{
    Submit("reportScore", category, [this, category, value, done] {
        GameKitError error;
        {
            std::lock_guard<std::mutex> lock(m_DataMutex);
            if (!m_Local.authenticated)
                error = NotAuthenticated();
            else if (!ScriptedFailure("reportScore", category, error))
            {
                // A leaderboard keeps each player's best score.
                Leaderboard& board = m_Leaderboards[category];
                auto mine = std::find_if(board.scores.begin(), board.scores.end(),
                                         [this](const GameKitScore& s) { return s.playerID == m_Local.playerID; });
                if (mine == board.scores.end() || mine->value < value)
                {
                    if (mine == board.scores.end())
                    {
                        board.scores.push_back(GameKitScore());
                        mine = board.scores.end() - 1;
                    }
                    mine->category = category;
                    mine->playerID = m_Local.playerID;
                    mine->value = value;
                    mine->formattedValue = std::to_string(value);
                    mine->date = int64_t(std::time(nullptr));
                    // A new entry may make the board longer than its scripted range, so the range
                    // grows with it but never shrinks.
                    board.maxRange = std::max<uint32_t>(board.maxRange, uint32_t(board.scores.size()));
                    // Must be the last use of this entry, as sorting moves the scores. With 500
                    // and 300 on the board, a first report of 400 is appended, sorted to rank 2,
                    // and moves 300 to rank 3.
                    RankScores(board);
                }
            }
        }
        done(error);
    });
}

void GameKitLayer::ResetAchievements(Completion done)
{
    Submit("resetAchievements", "", [this, done] {
        GameKitError error;
        {
            std::lock_guard<std::mutex> lock(m_DataMutex);
            if (!m_Local.authenticated)
                error = NotAuthenticated();
            else if (!ScriptedFailure("resetAchievements", "", error))
                m_Achievements.clear();
        }
        done(error);
    });
}

// The closure shares ownership of the leaderboard, so it lives until the answer even if the caller
// lets go of it. An unknown category gives an empty result without an error.
void GameKitLayer::LoadScores(std::shared_ptr<GameKitLeaderboard> leaderboard,
                              std::function<void(const GameKitLeaderboardResult&, const GameKitError&)> done)
{
    // Without a leaderboard nothing is queued or counted, and the completion is not called.
    if (!leaderboard)
        return;
    leaderboard->loading = true;
    Submit("loadScores", leaderboard->query.category, [this, leaderboard, done] {
        GameKitError error;
        GameKitLeaderboardResult result;
        {
            std::lock_guard<std::mutex> lock(m_DataMutex);
            const GameKitLeaderboardQuery& query = leaderboard->query;
            const auto board = m_Leaderboards.find(query.category);
            if (!ScriptedFailure("loadScores", query.category, error) && board != m_Leaderboards.end())
            {
                result.title = board->second.title;
                result.maxRange = board->second.maxRange;
                // Ranks start at 1, so a start of 0 is read as 1; with a count of 10 that covers
                // ranks 1 to 10. A count of 0 or less puts the last rank before the first and
                // selects nothing.
                const int first = std::max(1, query.rangeFrom);
                // Worked out in long long, because a large start plus a large count would overflow
                // an int.
                const long long last = (long long)first + std::max(0, query.rangeCount) - 1;
                for (const GameKitScore& score : board->second.scores)
                {
                    // Comes before the filters, so the local player's score is reported even when
                    // it lies outside the range or the asked players.
                    if (score.playerID == m_Local.playerID && !m_Local.playerID.empty())
                    {
                        result.hasLocalPlayerScore = true;
                        result.localPlayerScore = score;
                    }
                    // A list of players replaces the friends scope altogether. Otherwise scope 1
                    // keeps the local player and friends, and other scopes keep everyone.
                    if (query.forPlayerIDs)
                    {
                        if (std::find(query.playerIDs.begin(), query.playerIDs.end(), score.playerID) == query.playerIDs.end())
                            continue;
                    }
                    else if (query.playerScope == 1 && score.playerID != m_Local.playerID &&
                             std::find(m_Friends.begin(), m_Friends.end(), score.playerID) == m_Friends.end())
                        continue;
                    // The range applies to ranks on the whole board, not to positions among the
                    // filtered scores. A friends query for 1 to 10 whose only friend has rank 12
                    // returns nothing.
                    if (score.rank >= first && score.rank <= last)
                        result.scores.push_back(score);
                }
            }
        }
        // Cleared before the completion runs, so the callback already sees the load as finished.
        leaderboard->loading = false;
        done(result, error);
    });
}

// The screen counts as open until the next Tick, which runs this closure on its own thread rather
// than on the worker. The closed callback may be empty.
void GameKitLayer::PresentScreen(const std::string& what, std::function<void()> closed)
{
    PrintfConsole("-> Game Center %s screen shown\n", what.c_str());
    std::lock_guard<std::mutex> lock(m_DataMutex);
    m_OpenScreens.push_back([what, closed] {
        PrintfConsole("-> Game Center %s screen closed\n", what.c_str());
        if (closed)
            closed();
    });
}

// Call once per frame, and never from a completion: the worker would then wait for its own job to
// end. The caller must not hold a lock that a completion needs, as it blocks until they are done.
void GameKitLayer::Tick()
{
    std::vector<std::function<void()>> screens;
    std::vector<std::function<void()>> due;
    {
        std::lock_guard<std::mutex> lock(m_DataMutex);
        // Both lists are taken out under the lock and run after it is released, so a callback can
        // open a screen or submit a request without deadlock. What it adds is handled by a later
        // Tick.
        screens.swap(m_OpenScreens);
        std::vector<Request> still;
        for (Request& request : m_Pending)
        {
            // A delay of 1 is due at the first Tick after submission, a delay of 3 at the third.
            // Requests due together keep the order in which they were submitted.
            if (--request.framesLeft <= 0)
                due.push_back(std::move(request.run));
            else
                still.push_back(std::move(request));
        }
        m_Pending.swap(still);
    }
    for (std::function<void()>& close : screens)
        close();
    if (due.empty())
        return;
    // Takes m_WorkMutex itself, so it must come before the lock below.
    StartWorker();
    std::unique_lock<std::mutex> lock(m_WorkMutex);
    for (std::function<void()>& run : due)
        m_Work.push_back(std::move(run));
    m_WorkReady.notify_one();
    // The answers of this frame are in before the frame delivers them.
    m_WorkDone.wait(lock, [this] { return m_Work.empty() && !m_Running; });
}

// Does nothing while a worker exists, so Tick can call it whenever there is work; the thread is
// first created when a request falls due.
void GameKitLayer::StartWorker()
{
    std::lock_guard<std::mutex> lock(m_WorkMutex);
    if (m_Worker.joinable())
        return;
    // StopWorker leaves this flag set, and a new worker would exit at once if it were not cleared.
    m_Stop = false;
    m_Worker = std::thread([this] { WorkerLoop(); });
}

// Lets a running job finish, drops the queued ones and leaves the layer ready for StartWorker.
// Calling it without a worker does nothing.
void GameKitLayer::StopWorker()
{
    {
        std::lock_guard<std::mutex> lock(m_WorkMutex);
        if (!m_Worker.joinable())
            return;
        m_Stop = true;
        m_WorkReady.notify_all();
    }
    // Joined with m_WorkMutex released, because the worker needs that mutex to wake up, see m_Stop
    // and leave its loop.
    m_Worker.join();
    std::lock_guard<std::mutex> lock(m_WorkMutex);
    m_Worker = std::thread();
    m_Work.clear();
    m_WorkerID = std::thread::id();
}

// Runs jobs one at a time in queue order, so completions never overlap each other. The lock is
// held except while waiting or running a job.
void GameKitLayer::WorkerLoop()
{
    m_WorkerID = std::this_thread::get_id();
    std::unique_lock<std::mutex> lock(m_WorkMutex);
    for (;;)
    {
        m_WorkReady.wait(lock, [this] { return m_Stop || !m_Work.empty(); });
        // Tested before the queue, so a stop wins over work that is still waiting.
        if (m_Stop)
            return;
        std::function<void()> job = std::move(m_Work.front());
        m_Work.pop_front();
        // Set under the same lock as the pop. Otherwise Tick could see an empty queue and no
        // running job while this one had not started, and return too early.
        m_Running = true;
        lock.unlock();
        job();
        lock.lock();
        m_Running = false;
        // Tick waits for the whole batch, so it is woken only after the last job.
        if (m_Work.empty())
            m_WorkDone.notify_all();
    }
}

GameKitLayer& GetGameKitLayer()
{
    // Created on the first call, and destroyed at program exit, where the destructor joins the
    // worker.
    static GameKitLayer layer;
    return layer;
}
