#include "Platform/Services/KilnBridge.h"

#include "Runtime/Utilities/LogAssert.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstring>

namespace
{
// The callback shapes the bridge delivers through; bools cross as 32-bit 0 or 1.
using TextFlagCallback = int (*)(const char* name, int flag);
using TextTextCallback = int (*)(const char* first, const char* entries);
using FlagCallback = int (*)(int flag);
using PacketCallback = void (*)(int32_t length, const uint8_t* bytes);
using AchievementCallback = int (*)(uint64_t game, int stored, const char* name, uint32_t current, uint32_t max);

std::string Cut(const std::string& text)
{
    return text.size() > LocalKilnBridge::kMaxTextBytes ? text.substr(0, LocalKilnBridge::kMaxTextBytes) : text;
}

std::string Text(const char* text)
{
    return text ? std::string(text) : std::string();
}
} // namespace

void LocalKilnBridge::Configure(const std::string& sectionText)
{
    Reset();
    if (sectionText.empty())
        return;
    const nlohmann::json section = nlohmann::json::parse(sectionText, nullptr, false);
    if (!section.is_object())
    {
        ErrorString("kiln service script: the section is not a JSON object; left out");
        return;
    }
    std::lock_guard<std::mutex> hold(m_Lock);
    if (section.contains("init") && section["init"].is_boolean())
        m_InitAnswer = section["init"].get<bool>();
    if (section.contains("persona") && section["persona"].is_string())
        m_Persona = section["persona"].get<std::string>();
    if (section.contains("id") && section["id"].is_number_unsigned())
        m_UserId = section["id"].get<uint64_t>();
    else if (section.contains("id"))
        ErrorString("kiln service script: \"id\" is not a positive whole number; the user has id 0");
    if (section.contains("findOrCreate") && section["findOrCreate"].is_string())
    {
        const std::string mode = section["findOrCreate"].get<std::string>();
        if (mode == "create" || mode == "notFound" || mode == "silent")
            m_FindOrCreate = mode;
        else
            ErrorString("kiln service script: \"findOrCreate\" is '" + mode + "', not create, notFound or silent");
    }
    if (section.contains("achievements") && section["achievements"].is_array())
        for (const nlohmann::json& name : section["achievements"])
            if (name.is_string())
                m_Achievements.push_back(name.get<std::string>());
    if (section.contains("leaderboards") && section["leaderboards"].is_object())
        for (auto it = section["leaderboards"].begin(); it != section["leaderboards"].end(); ++it)
        {
            Board board;
            const nlohmann::json& fields = it.value();
            if (!fields.is_object())
            {
                ErrorString("kiln service script: leaderboard '" + it.key() + "' is not an object; left out");
                continue;
            }
            if (fields.contains("known") && fields["known"].is_boolean() && fields["known"].get<bool>())
                board.id = m_NextBoardId++;
            if (fields.contains("entries") && fields["entries"].is_array())
                for (const nlohmann::json& entry : fields["entries"])
                {
                    if (!entry.is_object() || !entry.contains("name") || !entry["name"].is_string() ||
                        !entry.contains("score") || !entry["score"].is_number_integer() ||
                        entry["score"].get<int64_t>() < INT32_MIN || entry["score"].get<int64_t>() > INT32_MAX)
                    {
                        ErrorString("kiln service script: an entry of '" + it.key() +
                                    "' lacks a text \"name\" or a 32-bit \"score\"; left out");
                        continue;
                    }
                    board.entries.emplace_back(entry["name"].get<std::string>(), int32_t(entry["score"].get<int64_t>()));
                }
            std::stable_sort(board.entries.begin(), board.entries.end(),
                             [](const auto& a, const auto& b) { return a.second < b.second; });
            m_Boards[it.key()] = board;
        }
}

void LocalKilnBridge::Reset()
{
    std::lock_guard<std::mutex> hold(m_Lock);
    m_InitAnswer = true;
    m_Initialised = false;
    m_Persona.clear();
    m_PersonaOut.clear();
    m_UserId = 0;
    m_FindOrCreate = "create";
    m_Boards.clear();
    m_Achievements.clear();
    m_NextBoardId = 1001;
    m_Callbacks.clear();
    m_Setters.clear();
    m_Requests.clear();
    m_Queue.clear();
    m_Updates = 0;
    m_Calls = 0;
}

void LocalKilnBridge::CountCall()
{
    std::lock_guard<std::mutex> hold(m_Lock);
    ++m_Calls;
}

uint64_t LocalKilnBridge::CallCount() const
{
    std::lock_guard<std::mutex> hold(m_Lock);
    return m_Calls;
}

std::string LocalKilnBridge::SetterLog() const
{
    std::lock_guard<std::mutex> hold(m_Lock);
    std::string log;
    for (const std::string& setter : m_Setters)
        log += (log.empty() ? "" : ";") + setter;
    return log;
}

bool LocalKilnBridge::Init()
{
    std::lock_guard<std::mutex> hold(m_Lock);
    m_Initialised = m_InitAnswer;
    return m_Initialised;
}

void LocalKilnBridge::Shutdown()
{
    std::lock_guard<std::mutex> hold(m_Lock);
    m_Initialised = false;
    m_Queue.clear();
    m_Callbacks.clear();
}

void LocalKilnBridge::Update()
{
    std::vector<Event> due;
    {
        std::lock_guard<std::mutex> hold(m_Lock);
        const uint64_t now = ++m_Updates;
        auto later = std::stable_partition(m_Queue.begin(), m_Queue.end(),
                                           [now](const Event& event) { return event.dueUpdate <= now; });
        due.assign(std::make_move_iterator(m_Queue.begin()), std::make_move_iterator(later));
        m_Queue.erase(m_Queue.begin(), later);
    }
    // Outside the lock: a callback may call straight back into the bridge.
    for (const Event& event : due)
        event.deliver(*this);
}

void LocalKilnBridge::SetCallback(const char* setterName, void* function)
{
    std::lock_guard<std::mutex> hold(m_Lock);
    m_Setters.push_back(setterName);
    m_Callbacks[setterName] = function;
}

void* LocalKilnBridge::Callback(const char* setterName) const
{
    std::lock_guard<std::mutex> hold(m_Lock);
    const auto found = m_Callbacks.find(setterName);
    return found == m_Callbacks.end() ? nullptr : found->second;
}

void LocalKilnBridge::Queue(std::function<void(LocalKilnBridge&)> deliver, uint64_t updatesFromNow)
{
    std::lock_guard<std::mutex> hold(m_Lock);
    m_Queue.push_back(Event{m_Updates + std::max<uint64_t>(1, updatesFromNow), std::move(deliver)});
}

std::string LocalKilnBridge::TakeRequests()
{
    std::lock_guard<std::mutex> hold(m_Lock);
    std::string taken;
    taken.swap(m_Requests);
    return taken;
}

void LocalKilnBridge::NoteRequest(const std::string& request)
{
    std::lock_guard<std::mutex> hold(m_Lock);
    m_Requests += (m_Requests.empty() ? "" : ";") + request;
}

size_t LocalKilnBridge::QueuedCount() const
{
    std::lock_guard<std::mutex> hold(m_Lock);
    return m_Queue.size();
}

void LocalKilnBridge::AnswerFind(const char* setter, const std::string& name, bool found)
{
    const std::string text = Cut(name);
    Queue([setter, text, found](LocalKilnBridge& bridge) {
        if (auto callback = reinterpret_cast<TextFlagCallback>(bridge.Callback(setter)))
            callback(text.c_str(), found ? 1 : 0);
    });
}

void LocalKilnBridge::FindLeaderboard(const std::string& name)
{
    bool found;
    {
        std::lock_guard<std::mutex> hold(m_Lock);
        auto board = m_Boards.find(name);
        found = board != m_Boards.end();
        if (found && board->second.id == 0)
            board->second.id = m_NextBoardId++;
    }
    AnswerFind("SetFindLeaderboardCallbackPtr", name, found);
}

void LocalKilnBridge::FindOrCreateLeaderboard(const std::string& name)
{
    bool found;
    {
        std::lock_guard<std::mutex> hold(m_Lock);
        if (m_FindOrCreate == "silent")
            return;
        auto board = m_Boards.find(name);
        if (board == m_Boards.end() && m_FindOrCreate == "create" && !name.empty())
            board = m_Boards.emplace(name, Board()).first;
        found = board != m_Boards.end();
        if (found && board->second.id == 0)
            board->second.id = m_NextBoardId++;
    }
    AnswerFind("SetFindOrCreateLeaderboardCallbackPtr", name, found);
}

void LocalKilnBridge::SetLeaderboardScore(const std::string& name, int32_t score)
{
    bool stored = false;
    {
        std::lock_guard<std::mutex> hold(m_Lock);
        auto board = m_Boards.find(name);
        if (board != m_Boards.end() && board->second.id != 0)
        {
            auto& entries = board->second.entries;
            auto own = std::find_if(entries.begin(), entries.end(),
                                    [this](const auto& entry) { return entry.first == m_Persona; });
            // A board of times keeps the player's best, the lowest.
            if (own == entries.end())
                entries.emplace_back(m_Persona, score);
            else
                own->second = std::min(own->second, score);
            std::stable_sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
            stored = true;
        }
    }
    AnswerFind("SetSetLeaderboardScoreCallbackPtr", name, stored);
}

void LocalKilnBridge::DownloadLeaderboardEntries(const std::string& name, int32_t start, int32_t end)
{
    std::string entries;
    {
        std::lock_guard<std::mutex> hold(m_Lock);
        auto board = m_Boards.find(name);
        if (board != m_Boards.end() && board->second.id != 0)
        {
            const auto& list = board->second.entries;
            const int64_t from = std::max<int64_t>(0, start);
            const int64_t to = std::min<int64_t>(int64_t(list.size()), end);
            for (int64_t i = from; i < to; ++i)
            {
                entries += (entries.empty() ? "" : "\n") + list[size_t(i)].first + "\n" + std::to_string(list[size_t(i)].second);
                if (entries.size() > kMaxTextBytes)
                    break;
            }
        }
    }
    const std::string first = Cut(name);
    entries = Cut(entries);
    Queue([first, entries](LocalKilnBridge& bridge) {
        if (auto callback = reinterpret_cast<TextTextCallback>(bridge.Callback("SetDownloadLeaderboardEntriesCallbackPtr")))
            callback(first.c_str(), entries.c_str());
    });
}

uint64_t LocalKilnBridge::GetLeaderboardID(const std::string& name) const
{
    std::lock_guard<std::mutex> hold(m_Lock);
    const auto board = m_Boards.find(name);
    return board == m_Boards.end() ? 0 : board->second.id;
}

void LocalKilnBridge::StoreAchievement(const std::string& name)
{
    uint64_t user;
    {
        std::lock_guard<std::mutex> hold(m_Lock);
        if (std::find(m_Achievements.begin(), m_Achievements.end(), name) == m_Achievements.end())
            m_Achievements.push_back(name);
        user = m_UserId;
    }
    const std::string text = Cut(name);
    Queue([user, text](LocalKilnBridge& bridge) {
        if (auto callback = reinterpret_cast<AchievementCallback>(bridge.Callback("SetAchievementStoredCallbackPtr")))
            callback(user, 1, text.c_str(), 0, 0);
    });
}

void LocalKilnBridge::ClearAchievement(const std::string& name)
{
    std::lock_guard<std::mutex> hold(m_Lock);
    m_Achievements.erase(std::remove(m_Achievements.begin(), m_Achievements.end(), name), m_Achievements.end());
}

bool LocalKilnBridge::GetAchievement(const std::string& name) const
{
    std::lock_guard<std::mutex> hold(m_Lock);
    return std::find(m_Achievements.begin(), m_Achievements.end(), name) != m_Achievements.end();
}

void LocalKilnBridge::RequestCurrentStats()
{
    Queue([](LocalKilnBridge& bridge) {
        if (auto callback = reinterpret_cast<FlagCallback>(bridge.Callback("SetUserStatsReceivedCallbackPtr")))
            callback(1);
    });
}

void LocalKilnBridge::ActivateOverlayToWebPage(const std::string& url)
{
    PrintfConsole("Kiln bridge: the overlay would open %s\n", Cut(url).c_str());
    PostOverlay(true);
    Queue(
        [](LocalKilnBridge& bridge) {
            if (auto callback = reinterpret_cast<FlagCallback>(bridge.Callback("SetGameOverlayCallbackPtr")))
                callback(0);
        },
        2);
}

void LocalKilnBridge::PostOverlay(bool active)
{
    Queue([active](LocalKilnBridge& bridge) {
        if (auto callback = reinterpret_cast<FlagCallback>(bridge.Callback("SetGameOverlayCallbackPtr")))
            callback(active ? 1 : 0);
    });
}

void LocalKilnBridge::PostPacket(const std::vector<uint8_t>& bytes)
{
    Queue([bytes](LocalKilnBridge& bridge) {
        if (auto callback = reinterpret_cast<PacketCallback>(bridge.Callback("SetDataReceivedCallbackPtr")))
            callback(int32_t(bytes.size()), bytes.data());
    });
}

const char* LocalKilnBridge::PersonaName()
{
    std::lock_guard<std::mutex> hold(m_Lock);
    m_PersonaOut = Cut(m_Persona);
    return m_PersonaOut.c_str();
}

uint64_t LocalKilnBridge::LocalUserId() const
{
    std::lock_guard<std::mutex> hold(m_Lock);
    return m_UserId;
}

LocalKilnBridge& GetLocalKilnBridge()
{
    static LocalKilnBridge bridge;
    return bridge;
}

// The entry points. The program exports them by name; the managed hook's "__Internal" methods
// find them among the program's own symbols.
#define KILN_EXPORT extern "C" __attribute__((visibility("default")))

namespace
{
LocalKilnBridge& Counted()
{
    LocalKilnBridge& bridge = GetLocalKilnBridge();
    bridge.CountCall();
    return bridge;
}

const char kEmptyText[] = "";
} // namespace

KILN_EXPORT int TestMe() { Counted(); return 0; }
KILN_EXPORT int KilnLink_Init() { return Counted().Init() ? 1 : 0; }
KILN_EXPORT int KilnLink_IsValidID(uint64_t) { Counted(); return 0; }
KILN_EXPORT void KilnLink_Shutdown() { Counted().Shutdown(); }
KILN_EXPORT void KilnLink_Update() { Counted().Update(); }
KILN_EXPORT void KilnLink_FindLeaderboard(const char* name) { Counted().FindLeaderboard(Text(name)); }
KILN_EXPORT void KilnLink_FindOrCreateLeaderboard(const char* name) { Counted().FindOrCreateLeaderboard(Text(name)); }
// The sort order and display kind are the store's own: the local boards sort ascending and hold times.
KILN_EXPORT void KilnLink_FindOrCreateLeaderboard_Specific(const char* name, int32_t sortOrder, int32_t displayType)
{
    LocalKilnBridge& bridge = Counted();
    bridge.NoteRequest("FindOrCreate " + Text(name) + " " + std::to_string(sortOrder) + " " + std::to_string(displayType));
    bridge.FindOrCreateLeaderboard(Text(name));
}
KILN_EXPORT void KilnLink_SetLeaderboardScore(const char* name, int32_t score)
{
    LocalKilnBridge& bridge = Counted();
    bridge.NoteRequest("Score " + Text(name) + " " + std::to_string(score));
    bridge.SetLeaderboardScore(Text(name), score);
}
KILN_EXPORT void KilnLink_DownloadLeaderboardEntries(const char* name, int32_t start, int32_t end)
{
    LocalKilnBridge& bridge = Counted();
    bridge.NoteRequest("Download " + Text(name) + " " + std::to_string(start) + " " + std::to_string(end));
    bridge.DownloadLeaderboardEntries(Text(name), start, end);
}
KILN_EXPORT uint64_t KilnLink_GetLeaderboardID(const char* name) { return Counted().GetLeaderboardID(Text(name)); }
KILN_EXPORT void KilnLink_StoreAchievement(const char* name) { Counted().StoreAchievement(Text(name)); }
KILN_EXPORT void KilnLink_ClearAchievement(const char* name) { Counted().ClearAchievement(Text(name)); }
KILN_EXPORT int KilnLink_GetAchievement(const char* name) { return Counted().GetAchievement(Text(name)) ? 1 : 0; }
KILN_EXPORT void KilnLink_RequestCurrentStats() { Counted().RequestCurrentStats(); }
KILN_EXPORT void KilnLink_ActivateGameOverlayToWebPage(const char* url) { Counted().ActivateOverlayToWebPage(Text(url)); }
KILN_EXPORT const char* KilnLink_User_GetPersonaName() { return Counted().PersonaName(); }
KILN_EXPORT uint64_t KilnLink_User_GetLocalUserKilnID() { return Counted().LocalUserId(); }

// What the game never uses: lobbies, peer sessions, server lists, images and a local server.
KILN_EXPORT int KilnLink_User_InitiateGameConnection(uint64_t, uint32_t, uint16_t) { Counted(); return 0; }
KILN_EXPORT void KilnLink_User_TerminateGameConnection(uint32_t, uint16_t) { Counted(); }
KILN_EXPORT int KilnLink_Networking_SendDataToClient(uint64_t, int32_t, const void*, int32_t) { Counted(); return 0; }
KILN_EXPORT int KilnLink_Networking_CloseP2PSessionWithUser(uint64_t) { Counted(); return 0; }
KILN_EXPORT int KilnLink_Networking_AcceptP2PSessionWithUser(uint64_t) { Counted(); return 0; }
KILN_EXPORT uint32_t KilnLink_Networking_GetP2P_IP(uint64_t) { Counted(); return 0; }
KILN_EXPORT uint16_t KilnLink_Networking_GetP2P_Port(uint64_t) { Counted(); return 0; }
KILN_EXPORT void KilnLink_Matchmaking_JoinLobby(uint64_t) { Counted(); }
KILN_EXPORT void KilnLink_Matchmaking_CreateLobby() { Counted(); }
KILN_EXPORT void KilnLink_Matchmaking_LeaveLobby(uint64_t) { Counted(); }
KILN_EXPORT void KilnLink_Matchmaking_KickFromLobby(uint64_t) { Counted(); }
KILN_EXPORT void KilnLink_Matchmaking_EndLobby() { Counted(); }
KILN_EXPORT int KilnLink_Matchmaking_IsInLobby() { Counted(); return 0; }
KILN_EXPORT int32_t KilnLink_Matchmaking_GetNumLobbyMembers(uint64_t) { Counted(); return 0; }
KILN_EXPORT uint64_t KilnLink_Matchmaking_GetLobbyMemberByIdx(uint64_t, int32_t) { Counted(); return 0; }
KILN_EXPORT int KilnLink_Matchmaking_SetLobbyData(uint64_t, const char*, const char*) { Counted(); return 0; }
KILN_EXPORT const char* KilnLink_Matchmaking_GetLobbyData(uint64_t, const char*) { Counted(); return kEmptyText; }
KILN_EXPORT void KilnLink_Matchmaking_SetLobbyMemberData(uint64_t, const char*, const char*) { Counted(); }
KILN_EXPORT const char* KilnLink_Matchmaking_GetLobbyMemberData(uint64_t, uint64_t, const char*) { Counted(); return kEmptyText; }
KILN_EXPORT int32_t KilnLink_Matchmaking_GetLobbyDataCount(uint64_t) { Counted(); return 0; }
KILN_EXPORT const char* KilnLink_Matchmaking_GetLobbyKeyByIdx(uint64_t, int32_t) { Counted(); return kEmptyText; }
KILN_EXPORT uint64_t KilnLink_Matchmaking_GetLobbyOwner(uint64_t) { Counted(); return 0; }
KILN_EXPORT void KilnLink_Matchmaking_RequestLobbyList(int32_t) { Counted(); }
KILN_EXPORT int32_t KilnLink_Matchmaking_GetLobbyListCount() { Counted(); return 0; }
KILN_EXPORT uint64_t KilnLink_Matchmaking_GetLobbyIDByIndex(int32_t) { Counted(); return 0; }
KILN_EXPORT const char* KilnLink_Friends_GetFriendPersonaName(uint64_t) { Counted(); return kEmptyText; }
KILN_EXPORT const char* KilnLink_Friends_GetPersonaName() { Counted(); return kEmptyText; }
KILN_EXPORT int KilnLink_Friends_IsUserInSource(uint64_t, uint64_t) { Counted(); return 0; }
KILN_EXPORT void KilnLink_Friends_ActivateGameOverlayInviteDialog(uint64_t) { Counted(); }
KILN_EXPORT int32_t KilnLink_Friends_GetMediumFriendAvatar(uint64_t) { Counted(); return 0; }
KILN_EXPORT void KilnLink_KilnMatchmakingServers_PingServer(uint32_t, uint16_t) { Counted(); }
KILN_EXPORT int32_t KilnLink_KilnMatchmakingServers_GetPingStatus() { Counted(); return 0; }
KILN_EXPORT void KilnLink_KilnMatchmakingServers_ReleaseRequest(uint32_t) { Counted(); }
KILN_EXPORT void KilnLink_KilnMatchmakingServers_RequestInternetServerList(uint32_t) { Counted(); }
KILN_EXPORT void KilnLink_KilnMatchmakingServers_RequestLANServerList(uint32_t) { Counted(); }
KILN_EXPORT int32_t KilnLink_KilnMatchmakingServers_GetServerListCount() { Counted(); return 0; }
KILN_EXPORT uint32_t KilnLink_KilnMatchmakingServers_GetServerIP(int32_t) { Counted(); return 0; }
KILN_EXPORT uint16_t KilnLink_KilnMatchmakingServers_GetServerPort(int32_t) { Counted(); return 0; }
KILN_EXPORT const char* KilnLink_KilnMatchmakingServers_GetServerName(int32_t) { Counted(); return kEmptyText; }
KILN_EXPORT const char* KilnLink_KilnMatchmakingServers_GetServerDescription(int32_t) { Counted(); return kEmptyText; }
KILN_EXPORT int32_t KilnLink_KilnMatchmakingServers_GetServerPing(int32_t) { Counted(); return 0; }
KILN_EXPORT int KilnLink_KilnMatchmakingServers_GetServerDoNotRefresh(int32_t) { Counted(); return 0; }
KILN_EXPORT uint32_t KilnLink_Utils_GetApId() { Counted(); return 0; }
KILN_EXPORT int32_t KilnLink_Utils_GetImageSize(int32_t) { Counted(); return 0; }
KILN_EXPORT int KilnLink_Utils_GetImageRGBA(int32_t, uint8_t*, int32_t) { Counted(); return 0; }
KILN_EXPORT void KilnLink_SetupGameServer() { Counted(); }
KILN_EXPORT int KilnLink_IsLocalServerStarted() { Counted(); return 0; }

// The callback setters: the bridge keeps the function under the setter's name, so a second call
// of one setter replaces the first's function.
#define KILN_SETTER(name)                                                                                              \
    KILN_EXPORT void KilnLink_##name(void* function) { Counted().SetCallback(#name, function); }
KILN_SETTER(SetMessageCallbackPtr)
KILN_SETTER(SetDataReceivedCallbackPtr)
KILN_SETTER(SetPersonaStateChangeCallbackPtr)
KILN_SETTER(SetLobbyChatUpdateCallbackPtr)
KILN_SETTER(SetLobbyDataUpdatedCallbackPtr)
KILN_SETTER(SetLobbyCreatedCallbackPtr)
KILN_SETTER(SetLobbyEnteredCallbackPtr)
KILN_SETTER(SetLobbyGameCreatedCallbackPtr)
KILN_SETTER(SetBeginAuthResponseCallbackPtr)
KILN_SETTER(SetP2PSessionRequestCallbackPtr)
KILN_SETTER(SetP2PSessionConnectFailCallbackPtr)
KILN_SETTER(SetAvatarImageLoadedCallbackPtr)
KILN_SETTER(SetKilnServersConnectedCallbackPtr)
KILN_SETTER(SetKilnServersDisconnectedCallbackPtr)
KILN_SETTER(SetKilnServerConnectFailureCallbackPtr)
KILN_SETTER(SetServerListRefreshCompleteCallbackPtr)
KILN_SETTER(SetIPCFailureCallbackPtr)
KILN_SETTER(SetKilnShutdownCallbackPtr)
KILN_SETTER(SetUserStatsReceivedCallbackPtr)
KILN_SETTER(SetUserStatsStoredCallbackPtr)
KILN_SETTER(SetFindLeaderboardCallbackPtr)
KILN_SETTER(SetFindOrCreateLeaderboardCallbackPtr)
KILN_SETTER(SetSetLeaderboardScoreCallbackPtr)
KILN_SETTER(SetDownloadLeaderboardEntriesCallbackPtr)
KILN_SETTER(SetAchievementStoredCallbackPtr)
KILN_SETTER(SetGameOverlayCallbackPtr)
KILN_SETTER(SetPolicyResponseCallbackPtr)
KILN_SETTER(SetGSClientApproveCallbackPtr)
KILN_SETTER(SetGSClientDenyCallbackPtr)
KILN_SETTER(SetGSClientKickCallbackPtr)
#undef KILN_SETTER
