#pragma once
// The desktop store client's bridge, answered locally: the managed hook calls the "KilnLink_..."
// entry points (found as ordinary symbols of the program, exported by name), and the bridge keeps
// a persona, its 64-bit id, leaderboards and achievements in memory from the service script's
// "kiln" section:
//
//   {"kiln": {
//      "init": true,                        // what KilnLink_Init answers (default true)
//      "persona": "Ada", "id": 76561190000000001,
//      "leaderboards": {"Level02": {"known": false,    // known: has an id before any find
//                                   "entries": [{"name": "Bo", "score": 1234}, ...]}},
//      "achievements": ["FirstWin"],
//      "findOrCreate": "create"}}           // or "notFound" (a missing board is not made), "silent"
//
// Leaderboards sort ascending (scores are times); a stored score keeps the player's best. Every
// answer is queued and handed to the registered callbacks only from within KilnLink_Update, on
// the thread that calls it, whichever thread raised it. The overlay opens no page: the page is
// logged and the overlay reports itself open in the next update and closed in the one after.
// Entry points the game does not use answer 0 or "".

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

class LocalKilnBridge
{
public:
    // Texts handed out (results and callback arguments) are cut to this many bytes.
    static constexpr size_t kMaxTextBytes = 64 * 1024 - 1;

    // The section's JSON text (empty: no section, an empty store with "init" true). A section
    // that is not an object, or members of the wrong kind, are logged and left out.
    void Configure(const std::string& sectionText);
    // Forgets the store, the callbacks, the queue and the counts.
    void Reset();

    // Every entry point call counts one (the callback setters too).
    void CountCall();
    uint64_t CallCount() const;
    // The callback setters called so far, by name without "KilnLink_", in call order, ";"-separated.
    std::string SetterLog() const;

    // The bridge side of the entry points.
    bool Init();
    void Shutdown();
    void Update();
    void SetCallback(const char* setterName, void* function);
    void FindLeaderboard(const std::string& name);
    void FindOrCreateLeaderboard(const std::string& name);
    void SetLeaderboardScore(const std::string& name, int32_t score);
    void DownloadLeaderboardEntries(const std::string& name, int32_t start, int32_t end);
    uint64_t GetLeaderboardID(const std::string& name) const;
    void StoreAchievement(const std::string& name);
    void ClearAchievement(const std::string& name);
    bool GetAchievement(const std::string& name) const;
    void RequestCurrentStats();
    void ActivateOverlayToWebPage(const std::string& url);
    const char* PersonaName();
    uint64_t LocalUserId() const;

    // Raised as the store client would, from any thread: delivered in a later update.
    void PostPacket(const std::vector<uint8_t>& bytes);
    void PostOverlay(bool active);
    // The board requests so far, in order, ";"-separated ("FindOrCreate Level02 1 3",
    // "Download Level02 0 11", "Score Level02 1234"); taking them forgets them.
    std::string TakeRequests();
    void NoteRequest(const std::string& request);
    // Events waiting for an update.
    size_t QueuedCount() const;

private:
    struct Board
    {
        uint64_t id = 0; // 0 until found
        std::vector<std::pair<std::string, int32_t>> entries;
    };
    struct Event
    {
        uint64_t dueUpdate;
        std::function<void(LocalKilnBridge&)> deliver;
    };

    void Queue(std::function<void(LocalKilnBridge&)> deliver, uint64_t updatesFromNow = 1);
    void* Callback(const char* setterName) const;
    void AnswerFind(const char* setter, const std::string& name, bool found);

    mutable std::mutex m_Lock;
    bool m_InitAnswer = true;
    bool m_Initialised = false;
    std::string m_Persona;
    std::string m_PersonaOut; // the text handed out, kept until the next call
    uint64_t m_UserId = 0;
    std::string m_FindOrCreate = "create";
    std::map<std::string, Board> m_Boards;
    std::vector<std::string> m_Achievements;
    uint64_t m_NextBoardId = 1001;
    std::map<std::string, void*> m_Callbacks;
    std::vector<std::string> m_Setters;
    std::string m_Requests;
    std::vector<Event> m_Queue;
    uint64_t m_Updates = 0;
    uint64_t m_Calls = 0;
};

LocalKilnBridge& GetLocalKilnBridge();
