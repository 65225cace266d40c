/*
 * Stands in for Game Center in the script tests by logging calls as text instead of contacting a
 * service. A test first sets the player's state through Native_Answer, then runs game code that
 * calls the exported C functions. Those either append a line to one shared log or answer from the
 * stored state, and a few do both. Native_Take hands the log to the test and empties it, while the
 * stored state stays until the next Native_Answer.
 */
#include "Tests/GameScripts/GameCenterTestHalf.h"

#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Scripting/ScriptingStrings.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace
{
struct Answers
{
    bool available = false;
    bool authenticated = false;
    std::string identifier, alias;
};

Answers& State()
{
    static Answers answers;
    return answers;
}

// One line per call: "<entry>|<argument>|...", a null text as "(null)".
std::string& Calls()
{
    static std::string calls;
    return calls;
}

std::string Arg(const char* text) { return text ? text : "(null)"; }
std::string Arg(int value) { return std::to_string(value); }
std::string Arg(long long value) { return std::to_string(value); }
// The entry points pass flags as `flag != 0`, so this overload is chosen and the log reads "true"
// or "false"; a plain int would be logged as a number.
std::string Arg(bool value) { return value ? "true" : "false"; }
std::string Arg(float value)
{
    char text[32];
    // %g keeps six significant digits and drops trailing zeros: 50.0f gives "50" and 33.333332f
    // gives "33.3333".
    std::snprintf(text, sizeof text, "%g", double(value));
    return text;
}

// The fold appends the arguments left to right, each through the Arg overload of its type.
// Record("_gameCenterRetrieveScores", true, 2, 1, 25) adds
// "_gameCenterRetrieveScores|true|2|1|25"; without arguments the line is the bare entry name.
template <typename... Args>
void Record(const char* entry, Args... args)
{
    std::string line = entry;
    ((line += "|" + Arg(args)), ...);
    Calls() += line + "\n";
}

// The runtime frees a returned text with free().
char* Copy(const std::string& text)
{
    // The extra byte holds the terminator, so an empty text still returns an allocated "" and not
    // null.
    char* copy = static_cast<char*>(std::malloc(text.size() + 1));
    std::memcpy(copy, text.c_str(), text.size() + 1);
    return copy;
}

MonoString* Native_Take()
{
    MonoString* taken = CreateScriptingStringFromStdString(Calls());
    // Cleared only after the managed copy is made, so each call is taken once and a second take in
    // a row gives an empty string.
    Calls().clear();
    return taken;
}

void Native_Answer(bool available, bool authenticated, MonoString* identifier, MonoString* alias)
{
    State().available = available;
    State().authenticated = authenticated;
    // A null text is stored as empty, so it also replaces the identifier of an earlier answer.
    State().identifier = identifier ? ScriptingStringToCppString(identifier) : std::string();
    State().alias = alias ? ScriptingStringToCppString(alias) : std::string();
}
} // namespace

// C linkage and default visibility keep the plain names exported, which the runtime needs to find
// them in this program.
#define HALF extern "C" __attribute__((visibility("default")))

HALF int _gameCenterIsGameCenterAvailable()
{
    Record("_gameCenterIsGameCenterAvailable");
    return State().available;
}
HALF void _gameCenterAuthenticateLocalPlayer() { Record("_gameCenterAuthenticateLocalPlayer"); }
// This query and the two text queries below leave no line in the log, unlike the availability and
// underage ones.
HALF int _gameCenterIsPlayerAuthenticated() { return State().authenticated; }
HALF char* _gameCenterPlayerAlias() { return Copy(State().alias); }
HALF char* _gameCenterPlayerIdentifier() { return Copy(State().identifier); }
// The answer is fixed at 0; Native_Answer cannot change it.
HALF int _gameCenterIsUnderage() { Record("_gameCenterIsUnderage"); return 0; }
HALF void _gameCenterRetrieveFriends(int photos) { Record("_gameCenterRetrieveFriends", photos != 0); }
HALF void _gameCenterLoadPlayerData(const char* ids, int photos) { Record("_gameCenterLoadPlayerData", ids, photos != 0); }
HALF void _gameCenterLoadProfilePhotoForLocalPlayer() { Record("_gameCenterLoadProfilePhotoForLocalPlayer"); }
HALF void _gameCenterLoadLeaderboardLeaderboardTitles() { Record("_gameCenterLoadLeaderboardLeaderboardTitles"); }
HALF void _gameCenterReportScore(long long score, const char* id) { Record("_gameCenterReportScore", score, id); }
HALF void _gameCenterShowLeaderboardWithTimeScope(int scope) { Record("_gameCenterShowLeaderboardWithTimeScope", scope); }
HALF void _gameCenterShowLeaderboardWithTimeScopeAndLeaderboardId(int scope, const char* id)
{
    Record("_gameCenterShowLeaderboardWithTimeScopeAndLeaderboardId", scope, id);
}
HALF void _gameCenterRetrieveScores(int friends, int scope, int start, int length)
{
    Record("_gameCenterRetrieveScores", friends != 0, scope, start, length);
}
HALF void _gameCenterRetrieveScoresForLeaderboard(int friends, int scope, int start, int length, const char* id)
{
    Record("_gameCenterRetrieveScoresForLeaderboard", friends != 0, scope, start, length, id);
}
HALF void _gameCenterRetrieveScoresForPlayerId(const char* player) { Record("_gameCenterRetrieveScoresForPlayerId", player); }
HALF void _gameCenterRetrieveScoresForPlayerIdAndLeaderboard(const char* player, const char* id)
{
    Record("_gameCenterRetrieveScoresForPlayerIdAndLeaderboard", player, id);
}
HALF void _gameCenterReportAchievement(const char* id, float percent) { Record("_gameCenterReportAchievement", id, percent); }
HALF void _gameCenterGetAchievements() { Record("_gameCenterGetAchievements"); }
HALF void _gameCenterResetAchievements() { Record("_gameCenterResetAchievements"); }
HALF void _gameCenterShowAchievements() { Record("_gameCenterShowAchievements"); }
HALF void _gameCenterRetrieveAchievementMetadata() { Record("_gameCenterRetrieveAchievementMetadata"); }
HALF void _gameCenterShowCompletionBannerForAchievements() { Record("_gameCenterShowCompletionBannerForAchievements"); }

#undef HALF

// The host both binds these entries and adds their names to the list it verifies, so a new call
// needs only a row here.
const std::vector<InternalCallEntry>& GameCenterHostCalls()
{
    static const std::vector<InternalCallEntry> calls = {
        {"MirelGameTests.GameCenterCalls::Take", reinterpret_cast<const void*>(&Native_Take)},
        {"MirelGameTests.GameCenterCalls::Answer", reinterpret_cast<const void*>(&Native_Answer)},
    };
    return calls;
}
