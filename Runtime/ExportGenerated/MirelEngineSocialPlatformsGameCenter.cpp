// Native side of MirelEngine.SocialPlatforms.GameCenter.GameCenterPlatform and GcLeaderboard: the
// calls only start work in the engine's Game Center; results come back later by name.
#include "Runtime/ExportGenerated/InternalCallRegistry.h"

#include "Runtime/Scripting/ScriptingStrings.h"
#include "Runtime/Social/GameCenter.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
// The identifiers of a managed string array in order; a null array is empty, null entries are
// left out.
std::vector<std::string> StringArrayToVector(MonoArray* array)
{
    // Null entries close up rather than leave a gap: {"a", null, "b"} gives {"a", "b"}, so
    // positions and length may differ from the managed array's.
    std::vector<std::string> ids;
    if (!array)
        return ids;
    const uintptr_t count = mono_array_length(array);
    for (uintptr_t i = 0; i < count; ++i)
        if (MonoString* id = mono_array_get(array, MonoString*, i))
            ids.push_back(ScriptingStringToCppString(id));
    return ids;
}

// The GcLeaderboard's first instance field, which holds its record's address.
MonoClassField* RecordField(MonoObject* leaderboard)
{
    if (!leaderboard)
        return nullptr;
    // The runtime keeps its place in this iterator: it must start as null, and the walk ends when
    // the runtime returns a null field.
    void* iterator = nullptr;
    MonoClass* klass = mono_object_get_class(leaderboard);
    while (MonoClassField* field = mono_class_get_fields(klass, &iterator))
    {
        // A static field has no storage inside the object, so it cannot hold one leaderboard's
        // address and does not count as the first field.
        if (mono_field_get_flags(field) & 0x0010) // static
            continue;
        // The type is checked because the callers copy a whole pointer in or out; with a narrower
        // field, a write would spill into the field's neighbours.
        if (mono_type_get_type(mono_field_get_type(field)) == MONO_TYPE_I)
            return field;
        // The first instance field decides. A class with an int followed by an IntPtr ends here
        // with the error, and the later IntPtr is not tried.
        break;
    }
    ErrorString("GcLeaderboard: its first field is no address (IntPtr); the call does nothing");
    return nullptr;
}

// The address in the field, unchecked: only the main thread may ask the registry about it.
GameCenterLeaderboard* RawRecord(MonoObject* leaderboard)
{
    MonoClassField* field = RecordField(leaderboard);
    if (!field)
        return nullptr;
    void* address = nullptr;
    mono_field_get_value(leaderboard, field, &address);
    return static_cast<GameCenterLeaderboard*>(address);
}

// Main thread only, because it asks the registry. The result is null for a null object, an
// unsuitable first field, or an address that is not a live record, so callers need just one null
// test.
GameCenterLeaderboard* GetRecord(MonoObject* leaderboard)
{
    MonoClassField* field = RecordField(leaderboard);
    if (!field)
        return nullptr;
    void* address = nullptr;
    mono_field_get_value(leaderboard, field, &address);
    // Only addresses of live records are followed.
    GameCenterLeaderboard* record = static_cast<GameCenterLeaderboard*>(address);
    // The field can still hold the address of a record that has since gone, so the address is
    // looked up before anyone dereferences it.
    return GameCenterLeaderboard::IsLive(record) ? record : nullptr;
}

// Overwrites the address without releasing the record it pointed to; a caller replacing a record
// must release the old one first. Does nothing when the object has no suitable field.
void SetRecord(MonoObject* leaderboard, GameCenterLeaderboard* record)
{
    if (MonoClassField* field = RecordField(leaderboard))
    {
        void* address = record;
        // For a value-type field the runtime expects a pointer to the value, hence the address of
        // the local and not the record itself.
        mono_field_set_value(leaderboard, field, &address);
    }
}

void GameCenterPlatform_Internal_Authenticate()
{
    GameCenterAuthenticateLocalUser();
}

MonoBoolean GameCenterPlatform_Internal_Authenticated()
{
    return GameCenterIsAuthenticated();
}

MonoString* GameCenterPlatform_Internal_UserName()
{
    return CreateScriptingStringFromStdString(GameCenterGetUserName());
}

MonoString* GameCenterPlatform_Internal_UserID()
{
    return CreateScriptingStringFromStdString(GameCenterGetUserID());
}

MonoBoolean GameCenterPlatform_Internal_Underage()
{
    return GameCenterIsUnderage();
}

MonoObject* GameCenterPlatform_Internal_UserImage()
{
    return GameCenterGetUserImage();
}

void GameCenterPlatform_Internal_LoadFriends()
{
    GameCenterLoadFriends();
}

void GameCenterPlatform_Internal_LoadAchievementDescriptions()
{
    GameCenterLoadAchievementDescriptions();
}

void GameCenterPlatform_Internal_LoadAchievements()
{
    GameCenterLoadAchievements();
}

// The percentage is passed on as the script gave it, with no range check or scaling here.
void GameCenterPlatform_Internal_ReportProgress(MonoString* identifier, double percent)
{
    GameCenterReportProgress(ScriptingStringToCppString(identifier), percent);
}

void GameCenterPlatform_Internal_ReportScore(int64_t score, MonoString* category)
{
    GameCenterReportScore(score, ScriptingStringToCppString(category));
}

// Asks for the local score in the category; the ranges of a leaderboard are loaded through the
// GcLeaderboard calls below.
void GameCenterPlatform_Internal_LoadScores(MonoString* category)
{
    GameCenterLoadLocalScore(ScriptingStringToCppString(category));
}

void GameCenterPlatform_Internal_ShowAchievementsUI()
{
    GameCenterShowAchievementsUI();
}

void GameCenterPlatform_Internal_ShowLeaderboardUI()
{
    GameCenterShowLeaderboardUI();
}

// A null array still starts a load, with an empty list of identifiers.
void GameCenterPlatform_Internal_LoadUsers(MonoArray* userIDs)
{
    GameCenterLoadUsers(StringArrayToVector(userIDs));
}

void GameCenterPlatform_Internal_ResetAllAchievements()
{
    GameCenterResetAllAchievements();
}

void GameCenterPlatform_Internal_ShowDefaultAchievementBanner(MonoBoolean value)
{
    GameCenterSetShowDefaultAchievementBanner(value != 0);
}

void GameCenterPlatform_Internal_ShowSpecificLeaderboardUI(MonoString* leaderboardID, int timeScope)
{
    GameCenterShowSpecificLeaderboardUI(ScriptingStringToCppString(leaderboardID), timeScope);
}

// A second load on the same leaderboard releases the record of the first, whose results are
// then dropped.
void GcLeaderboard_Internal_LoadScores(MonoObject* self, MonoString* category, int from, int count, int playerScope, int timeScope)
{
    // Tested before anything is created: without a field to keep the address in, Loading and
    // Dispose could not find the new record.
    if (!RecordField(self))
        return;
    // The old record goes first, because SetRecord overwrites the address by which this object
    // finds it. On a first load GetRecord gives null here.
    GameCenterLeaderboard::Release(GetRecord(self));
    GameCenterLeaderboard* record = GameCenterLeaderboard::Create(self);
    // Stored before the load starts, so that Loading and Dispose can already find the record while
    // the load is running.
    SetRecord(self, record);
    // The order differs from the managed call's: time scope and player scope come before the
    // range. All four are ints, so the compiler would not notice a swap.
    record->LoadScores(ScriptingStringToCppString(category), timeScope, playerScope, from, count);
}

// Always ranks 1 to 10 of everyone, whatever the leaderboard's own range and scope.
void GcLeaderboard_Internal_LoadScoresWithUsers(MonoObject* self, MonoString* category, int timeScope, MonoArray* userIDs)
{
    if (!RecordField(self))
        return;
    GameCenterLeaderboard::Release(GetRecord(self));
    GameCenterLeaderboard* record = GameCenterLeaderboard::CreateWithPlayerIDs(self, StringArrayToVector(userIDs));
    SetRecord(self, record);
    // In LoadScores' order, 0 is the player scope, 1 the first rank and 10 the count.
    record->LoadScores(ScriptingStringToCppString(category), timeScope, 0, 1, 10);
}

// False for a leaderboard never loaded or disposed.
MonoBoolean GcLeaderboard_Loading(MonoObject* self)
{
    GameCenterLeaderboard* record = GetRecord(self);
    return record && record->IsLoading();
}

// Also the finalizer's call, on the collector's thread.
void GcLeaderboard_Dispose(MonoObject* self)
{
    // The raw address is used because GetRecord would query the registry, which the collector's
    // thread may not do. Clearing the field afterwards means that a finalizer running after an
    // explicit Dispose passes null instead of the old address.
    GameCenterLeaderboard::ReleaseFromAnyThread(RawRecord(self));
    SetRecord(self, nullptr);
}
} // namespace

void AppendGameCenterBindings(std::vector<InternalCallEntry>& table)
{
// One name yields both halves of an entry: Internal_UserName becomes the text
// "...GameCenterPlatform::Internal_UserName" and the function
// GameCenterPlatform_Internal_UserName. Renaming a function therefore changes the name it is bound
// under. The cast drops the signature, so parameters must be matched to the managed declaration by
// hand.
#define GC_PLATFORM(name)                                                                                              \
    {"MirelEngine.SocialPlatforms.GameCenter.GameCenterPlatform::" #name,                                              \
     reinterpret_cast<const void*>(&GameCenterPlatform_##name)}
    const InternalCallEntry entries[] = {
        GC_PLATFORM(Internal_Authenticate),
        GC_PLATFORM(Internal_Authenticated),
        GC_PLATFORM(Internal_UserName),
        GC_PLATFORM(Internal_UserID),
        GC_PLATFORM(Internal_Underage),
        GC_PLATFORM(Internal_UserImage),
        GC_PLATFORM(Internal_LoadFriends),
        GC_PLATFORM(Internal_LoadAchievementDescriptions),
        GC_PLATFORM(Internal_LoadAchievements),
        GC_PLATFORM(Internal_ReportProgress),
        GC_PLATFORM(Internal_ReportScore),
        GC_PLATFORM(Internal_LoadScores),
        GC_PLATFORM(Internal_ShowAchievementsUI),
        GC_PLATFORM(Internal_ShowLeaderboardUI),
        GC_PLATFORM(Internal_LoadUsers),
        GC_PLATFORM(Internal_ResetAllAchievements),
        GC_PLATFORM(Internal_ShowDefaultAchievementBanner),
        GC_PLATFORM(Internal_ShowSpecificLeaderboardUI),
        {"MirelEngine.SocialPlatforms.GameCenter.GcLeaderboard::Internal_LoadScores",
         reinterpret_cast<const void*>(&GcLeaderboard_Internal_LoadScores)},
        {"MirelEngine.SocialPlatforms.GameCenter.GcLeaderboard::Internal_LoadScoresWithUsers",
         reinterpret_cast<const void*>(&GcLeaderboard_Internal_LoadScoresWithUsers)},
        {"MirelEngine.SocialPlatforms.GameCenter.GcLeaderboard::Loading", reinterpret_cast<const void*>(&GcLeaderboard_Loading)},
        {"MirelEngine.SocialPlatforms.GameCenter.GcLeaderboard::Dispose", reinterpret_cast<const void*>(&GcLeaderboard_Dispose)},
    };
#undef GC_PLATFORM
    table.insert(table.end(), std::begin(entries), std::end(entries));
}
