/*
 * Carries the scripts' Game Center requests to the GameKit layer and brings the answers back into
 * managed code. A layer callback copies its results into a closure and queues it under a mutex;
 * ProcessGameCenterCallbacks runs these closures on the main thread, where managed objects are
 * built and static methods of GameCenterPlatform are called. Closing notices mostly go through a
 * second queue of signals, delivered one per step, after the data they announce. The achievement
 * cache, the availability flag and the live leaderboard records are shared state for the main
 * thread only. Leaderboard results find their record by serial number, so an answer that comes
 * after the record's release is dropped.
 */
#include "Runtime/Social/GameCenter.h"

#include "Platform/GameKit/GameKitLayer.h"
#include "Platform/Shell/ShellServices.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Scripting/ScriptingObjectHelpers.h"
#include "Runtime/Scripting/ScriptingStrings.h"
#include "Runtime/Textures/Assets/Texture2D.h"
#include "Runtime/Textures/Assets/TextureImageLoading.h"
#include "Runtime/Textures/TextureFormat.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Mutex.h"
#include "Runtime/Utilities/Thread.h"

#include <ctime>
#include <deque>
#include <functional>
#include <map>
#include <set>

namespace
{
const char kNamespace[] = "MirelEngine.SocialPlatforms.GameCenter";
// Marks a signal without an argument. CallStaticInt tests for exactly this value, so no real
// argument may be -1000.
const int kNoArgument = -1000;
const int kBlankImageSize = 76;

// ---- the queue ----------------------------------------------------------------------------------

struct Signal
{
    // Only the pointer is kept, so the name must outlive the queue; string literals do.
    const char* method; // one of the constant names below
    int argument;       // kNoArgument: the method takes none
};

struct CallbackQueue
{
    // Guards both deques. It is held only to push, pop, count or clear, and is released before
    // queued work or a managed method runs.
    Mutex mutex;
    std::deque<std::function<void()>> work; // from the layer's thread; run on the main thread
    std::deque<Signal> signals;
};

CallbackQueue& GetQueue()
{
    // A function-local static is built on first use, and C++ makes that construction thread-safe,
    // so the first caller may be on any thread.
    static CallbackQueue queue;
    return queue;
}

// From any thread.
void QueueWork(std::function<void()> work)
{
    CallbackQueue& queue = GetQueue();
    Mutex::AutoLock lock(queue.mutex);
    // The closure is moved into the queue, so whatever it captured by value lives until the main
    // thread has run it.
    queue.work.push_back(std::move(work));
}

// A signal is a delayed CallStaticInt. Signals keep their order, and each step of
// ProcessGameCenterCallbacks delivers at most one, so two queued together reach the scripts in
// successive steps.
void QueueSignal(const char* method, int argument = kNoArgument)
{
    CallbackQueue& queue = GetQueue();
    Mutex::AutoLock lock(queue.mutex);
    queue.signals.push_back({method, argument});
}

// ---- state kept between requests (main thread only) ---------------------------------------------

struct CachedAchievement
{
    double percent = 0;
};

// Everything remembered between requests. There is no lock here: layer callbacks must go through
// QueueWork before they touch it.
struct SocialState
{
    // Set once availability has been determined, so the system is asked, and the warning printed,
    // a single time until ResetGameCenter.
    bool created = false;
    GameCenterState state;
    // Kept apart from the map because a player without achievements has a loaded cache that is
    // empty; testing the map alone would load again for each report.
    bool hasCache = false;
    std::map<std::string, CachedAchievement> cache;
    bool showCompletionBanner = false;
    // The map owns its records: Release and ResetGameCenter delete them.
    std::map<uint64_t, GameCenterLeaderboard*> records; // live records by serial
    // Starts at 1 because DeliverScores reads serial 0 as a load without a leaderboard record.
    uint64_t nextSerial = 1;
};

SocialState& Social()
{
    static SocialState state;
    return state;
}

// Turns the range test into a minimum test by giving an upper bound far beyond real system
// versions.
bool SystemAtLeast(const char* version)
{
    return IsSystemVersionInRange(version, "999999");
}

// The system log: the console too, here.
template<class... Arguments>
void PlatformLog(const char* format, Arguments... arguments)
{
    PrintfConsole(format, arguments...);
}

// A GameKit error with code 3 reads: Error Domain=GameKit Code=3 "description".
std::string DescribeError(const GameKitError& error)
{
    return "Error Domain=" + std::string(error.inGameKitDomain ? "GameKit" : "Other") + " Code=" + std::to_string(error.code) +
           " \"" + error.description + "\"";
}

std::string DescribeDate(int64_t seconds)
{
    const std::time_t time = std::time_t(seconds);
    std::tm parts = {};
    // gmtime_r fills the caller's own structure and works in UTC, which is why the format can end
    // in a fixed +0000. Zero seconds give 1970-01-01 00:00:00 +0000.
    gmtime_r(&time, &parts);
    char text[64];
    std::strftime(text, sizeof(text), "%Y-%m-%d %H:%M:%S +0000", &parts);
    return text;
}

// ---- managed calls (main thread only) -----------------------------------------------------------

MonoClass* FindSocialClass(const char* name)
{
    MonoManager* manager = GetMonoManagerPtr();
    // Without a manager the class is null, which FindMethod and ManagedRecord both accept, so the
    // failure ends in a logged error instead of a crash.
    return manager ? manager->FindClassInAssemblies(name, kNamespace) : nullptr;
}

// A call from another thread is logged and dropped, not queued; code that may run elsewhere has to
// use QueueSignal or QueueWork itself.
bool OnMainThreadForManagedCall(const char* method)
{
    if (CurrentThreadIsMainThread())
        return true;
    ErrorString(std::string("GameCenter: '") + method + "' was to be called off the main thread; not called");
    return false;
}

// Methods are matched by name and number of arguments alone. Parameter types are not compared, so
// the caller must pass arguments in the form the managed method declares.
MonoMethod* FindMethod(MonoClass* klass, const char* method, int argumentCount)
{
    return klass ? mono_class_get_method_from_name(klass, method, argumentCount) : nullptr;
}

// Exceptions of the called method are logged and go no further.
void CallStatic(const char* method, void** arguments, int argumentCount)
{
    if (!OnMainThreadForManagedCall(method))
        return;
    // The method is looked up for every call, so no method pointer is kept here that could go
    // stale when scripts are reloaded.
    MonoMethod* found = FindMethod(FindSocialClass("GameCenterPlatform"), method, argumentCount);
    if (!found)
    {
        ErrorString(std::string("GameCenter: ") + kNamespace + ".GameCenterPlatform has no method '" + method + "' taking " +
                    std::to_string(argumentCount) + " arguments");
        return;
    }
    MonoObject* exception = nullptr;
    InvokeScriptingMethod(found, arguments, &exception);
}

// Picks the overload from the argument. A real value needs a method with one parameter. For
// kNoArgument, a method without parameters is preferred, and one with a single parameter is tried
// only when the first does not exist; if neither exists, CallStatic logs the error.
void CallStaticInt(const char* method, int argument)
{
    if (argument == kNoArgument)
    {
        // A receiver declared with an integer it ignores is given the no-argument code.
        if (!FindMethod(FindSocialClass("GameCenterPlatform"), method, 0) &&
            FindMethod(FindSocialClass("GameCenterPlatform"), method, 1))
        {
            void* arguments[] = {&argument};
            CallStatic(method, arguments, 1);
            return;
        }
        CallStatic(method, nullptr, 0);
        return;
    }
    // Mono takes a value-type argument as a pointer to the value, so the address of the local
    // integer is passed.
    void* arguments[] = {&argument};
    CallStatic(method, arguments, 1);
}

// A null object is skipped without a message, which lets DeliverScores make its calls without
// testing the leaderboard before each one.
void CallOnObject(MonoObject* object, const char* method, void** arguments, int argumentCount)
{
    if (!object || !OnMainThreadForManagedCall(method))
        return;
    MonoMethod* found = FindMethod(mono_object_get_class(object), method, argumentCount);
    if (!found)
    {
        ErrorString(std::string("GameCenter: the leaderboard has no method '") + method + "'");
        return;
    }
    MonoObject* exception = nullptr;
    mono_runtime_invoke(found, object, arguments, &exception);
    if (exception)
        mono_print_unhandled_exception(exception);
}

// The type of a method's first parameter.
int FirstParameterType(MonoObject* object, const char* method)
{
    MonoMethod* found = object ? FindMethod(mono_object_get_class(object), method, 1) : nullptr;
    // MONO_TYPE_END is not the type of a real parameter, so callers can compare the result without
    // a separate test for a missing method.
    if (!found)
        return MONO_TYPE_END;
    // The iterator must start as null for Mono to return the first parameter.
    void* iterator = nullptr;
    MonoType* type = mono_signature_get_params(mono_method_signature(found), &iterator);
    return type ? mono_type_get_type(type) : MONO_TYPE_END;
}

// A record of the managed API, filled field by field in declaration order. Value types are
// filled boxed and copied out; the fields take what their types hold.
class ManagedRecord
{
public:
    // Collects the instance fields and allocates the object. With a null class both stay empty,
    // the setters then do nothing, and IsValid returns false. The setters fill fields by position,
    // so the order of the chained calls must match the order of the managed declaration.
    explicit ManagedRecord(MonoClass* klass) : m_Class(klass)
    {
        if (!klass)
            return;
        void* iterator = nullptr;
        while (MonoClassField* field = mono_class_get_fields(klass, &iterator))
            if (!(mono_field_get_flags(field) & 0x0010)) // not static
                m_Fields.push_back(field);
        // mono_object_new gives zeroed memory without running a constructor. A value type is
        // complete that way, while a class still needs its constructor run.
        m_Object = mono_object_new(mono_domain_get(), klass);
        if (m_Object && !mono_class_is_valuetype(klass))
            mono_runtime_object_init(m_Object);
    }

    ManagedRecord& Integer(int64_t value)
    {
        if (MonoClassField* field = Next())
        {
            // Mono copies as many bytes as the field's type holds, so the value is first converted
            // to exactly that type. Integer(1) becomes true in a boolean field and 1.0 in a double
            // field.
            switch (mono_type_get_type(mono_field_get_type(field)))
            {
            case MONO_TYPE_BOOLEAN: { MonoBoolean v = value != 0; mono_field_set_value(m_Object, field, &v); break; }
            case MONO_TYPE_I4: case MONO_TYPE_U4: { int32_t v = int32_t(value); mono_field_set_value(m_Object, field, &v); break; }
            case MONO_TYPE_I8: case MONO_TYPE_U8: { int64_t v = value; mono_field_set_value(m_Object, field, &v); break; }
            case MONO_TYPE_R8: { double v = double(value); mono_field_set_value(m_Object, field, &v); break; }
            case MONO_TYPE_R4: { float v = float(value); mono_field_set_value(m_Object, field, &v); break; }
            // A field of an unsuitable type is reported and keeps its value. Next has already
            // moved on, so the following values still reach their own fields.
            default: Mismatch(field, "an integer");
            }
        }
        return *this;
    }

    // A 64-bit value: one 64-bit field, or two 32-bit fields, the low word first.
    ManagedRecord& Integer64(int64_t value)
    {
        if (m_Next < m_Fields.size())
        {
            const int type = mono_type_get_type(mono_field_get_type(m_Fields[m_Next]));
            if (type == MONO_TYPE_I4 || type == MONO_TYPE_U4)
            {
                // The value is split by bits: 4294967298 (0x100000002) stores 2 in the first field
                // and 1 in the second. The casts through uint32_t keep the bit pattern when a half
                // has its top bit set, as for negative values.
                Integer(int64_t(int32_t(uint32_t(uint64_t(value) & 0xffffffffu))));
                return Integer(int64_t(int32_t(uint32_t(uint64_t(value) >> 32))));
            }
        }
        return Integer(value);
    }

    ManagedRecord& Double(double value)
    {
        if (MonoClassField* field = Next())
        {
            const int type = mono_type_get_type(mono_field_get_type(field));
            if (type == MONO_TYPE_R8)
                mono_field_set_value(m_Object, field, &value);
            else if (type == MONO_TYPE_R4)
            {
                float v = float(value);
                mono_field_set_value(m_Object, field, &v);
            }
            else
                Mismatch(field, "a floating-point number");
        }
        return *this;
    }

    ManagedRecord& String(const std::string& value)
    {
        if (MonoClassField* field = Next())
        {
            if (mono_type_get_type(mono_field_get_type(field)) == MONO_TYPE_STRING)
                mono_field_set_value(m_Object, field, CreateScriptingStringFromStdString(value));
            else
                Mismatch(field, "a string");
        }
        return *this;
    }

    // Null is a valid value here and leaves the reference empty, as for pictures that are
    // delivered later by a separate call.
    ManagedRecord& Object(MonoObject* value)
    {
        if (MonoClassField* field = Next())
        {
            const int type = mono_type_get_type(mono_field_get_type(field));
            if (type == MONO_TYPE_CLASS || type == MONO_TYPE_OBJECT)
                mono_field_set_value(m_Object, field, value);
            else
                Mismatch(field, "an object");
        }
        return *this;
    }

    bool IsValid() const { return m_Object != nullptr; }
    // What a method taking the record is given.
    void* Argument() const { return m_Object && mono_class_is_valuetype(m_Class) ? mono_object_unbox(m_Object) : m_Object; }
    // Arrays of value types hold the data itself, so the unboxed record is copied in. Arrays of
    // classes hold references, and mono_array_setref stores one in the way the garbage collector
    // requires. A missing class or array makes this do nothing.
    void StoreInto(MonoArray* array, int index) const
    {
        if (!m_Object || !array)
            return;
        if (mono_class_is_valuetype(m_Class))
            mono_value_copy_array(array, index, mono_object_unbox(m_Object), 1);
        else
            mono_array_setref(array, index, m_Object);
    }

private:
    // Once the fields are used up this returns null and the setters drop further values, so a
    // managed type with fewer fields is filled as far as it goes.
    MonoClassField* Next()
    {
        if (!m_Object || m_Next >= m_Fields.size())
            return nullptr;
        return m_Fields[m_Next++];
    }
    void Mismatch(MonoClassField* field, const char* what)
    {
        ErrorString(std::string("GameCenter: the field '") + mono_field_get_name(field) + "' of " + mono_class_get_name(m_Class) +
                    " cannot hold " + what + "; left as it is");
    }

    MonoClass* m_Class;
    MonoObject* m_Object = nullptr;
    std::vector<MonoClassField*> m_Fields;
    size_t m_Next = 0;
};

// Gives null, with a logged error, when the class is missing. StoreInto accepts that null, so
// callers can fill the array without a test.
MonoArray* NewRecordArray(const char* className, size_t count)
{
    MonoClass* klass = FindSocialClass(className);
    if (!klass)
    {
        ErrorString(std::string("GameCenter: there is no class ") + kNamespace + "." + className);
        return nullptr;
    }
    return mono_array_new(mono_domain_get(), klass, count);
}

// ---- images -------------------------------------------------------------------------------------

Texture2D* NewImageTexture()
{
    // 76 x 76, no mip maps; a block the size refuses leaves a texture without pixels, which the
    // scripts can still hold.
    Texture2D* texture = CreateTexture2DObject(kInstantiateOrCreateFromCodeAwakeFromLoad, kMemTexture);
    if (texture)
        texture->InitTexture(kBlankImageSize, kBlankImageSize, kTexFormatARGB32, 0);
    return texture;
}

MonoObject* NewBlankImage()
{
    Texture2D* texture = NewImageTexture();
    return texture ? ObjectToScriptingObject(texture) : nullptr;
}

// The result of the load is not tested: the texture object is returned whether or not the bytes
// could be decoded, and null means only that no texture could be created.
MonoObject* ImageFromPNG(const std::vector<uint8_t>& png)
{
    Texture2D* texture = NewImageTexture();
    if (!texture)
        return nullptr;
    LoadMemoryBufferIntoTexture(*texture, png.data(), png.size(), false);
    return ObjectToScriptingObject(texture);
}

// The image a photo request gives: its photo, else a blank image.
MonoObject* ImageFromPhoto(const std::vector<uint8_t>& png, const GameKitError& error)
{
    if (error.Failed())
    {
        PrintfConsole("Failed to download image: %s\n", error.description.c_str());
        if (error.inGameKitDomain && error.code == 3)
            PrintfConsole("The user probably does not have a profile photo set up\n");
        // An error does not rule out a picture: when bytes came along with it they are used, and
        // only an empty buffer falls back to the blank image.
        if (png.empty())
            return NewBlankImage();
        PrintfConsole("Using cached image\n");
    }
    return png.empty() ? NewBlankImage() : ImageFromPNG(png);
}

// ---- players ------------------------------------------------------------------------------------

const int kUsers = 0;
const int kFriends = 1;

// Both kinds of load end here, whether they succeeded or not. The friends signal carries 1 on
// every path, and the users signal carries no argument.
void TriggerPlayersEnd(int condition)
{
    if (condition == kFriends)
        QueueSignal("TriggerFriendsCallbackWrapper", 1);
    else
        QueueSignal("TriggerUsersCallbackWrapper");
}

// One load's photo count: two loads in flight each end once, with their own counts.
struct PhotoLoad
{
    // Both counters are read and changed only in work run on the main thread, so they need no
    // atomics. The photo closures share the object and the last one frees it.
    int count = 0;
    int done = 0;
};

// Clears the scripts' list, sets one profile per player, and then fetches the photos one by one
// where the system supports it. The end signal must come after the last picture, so it is either
// raised by the last photo's work or, when no photo is awaited, at the end of this function.
void ProcessUsers(const std::vector<GameKitPlayer>& players, int condition)
{
    const int count = int(players.size());
    // The clear call gets the number of players before the first entry is set, and each later call
    // names its slot by index.
    CallStaticInt(condition == kFriends ? "ClearFriends" : "ClearUsers", count);
    const bool photos = SystemAtLeast("5.0");
    std::shared_ptr<PhotoLoad> load = std::make_shared<PhotoLoad>();
    load->count = count;
    for (int i = 0; i < count; ++i)
    {
        const GameKitPlayer& player = players[size_t(i)];
        ManagedRecord record(FindSocialClass("GcUserProfileData"));
        // The order is that of the managed fields: alias, player ID, friend flag, image. On
        // systems with photos the image stays null until its photo arrives; on older ones a blank
        // image is put in at once.
        record.String(player.alias).String(player.playerID).Integer(player.isFriend ? 1 : 0).Object(photos ? nullptr : NewBlankImage());
        int index = i;
        void* arguments[] = {record.Argument(), &index};
        if (record.IsValid())
            CallStatic(condition == kFriends ? "SetFriends" : "SetUser", arguments, 2);
        else
            ErrorString(std::string("GameCenter: there is no class ") + kNamespace + ".GcUserProfileData");
        if (!photos)
            continue;
        // The photo is requested even when the record could not be made, because each of the
        // players must add one to the count or the end signal would not be raised. Everything the
        // closures need is captured by value, as this function has returned by the time they run.
        GetGameKitLayer().LoadPhoto(player.playerID, [load, index, condition](const std::vector<uint8_t>& png, const GameKitError& error) {
            QueueWork([load, index, condition, png, error] {
                MonoObject* image = ImageFromPhoto(png, error);
                int slot = index;
                void* arguments[] = {image, &slot};
                CallStatic(condition == kFriends ? "SetFriendImage" : "SetUserImage", arguments, 2);
                // Photos may arrive in any order, so arrivals are counted instead of waiting for
                // the last index. With three players the third arrival raises the end signal, and
                // a failed photo counts as well.
                if (++load->done == load->count)
                    TriggerPlayersEnd(condition);
            });
        });
    }
    // Without this test a load of no players, or one on a system without photos, would have no
    // photo to end it.
    if (count == 0 || !photos)
        TriggerPlayersEnd(condition);
}

void LoadUsersWithCondition(const std::vector<std::string>& ids, int condition)
{
    // An empty list ends the load without asking the layer and without clearing the list the
    // scripts hold.
    if (ids.empty())
    {
        TriggerPlayersEnd(condition);
        return;
    }
    GetGameKitLayer().LoadPlayers(ids, [condition](const std::vector<GameKitPlayer>& players, const GameKitError& error) {
        QueueWork([players, error, condition] {
            // No players for a non-empty request is handled like an error: the load ends and the
            // scripts' list stays as it was.
            if (error.Failed() || players.empty())
            {
                PrintfConsole("Error while loading user list\n");
                TriggerPlayersEnd(condition);
                return;
            }
            ProcessUsers(players, condition);
        });
    });
}

// ---- scores -------------------------------------------------------------------------------------

ManagedRecord ScoreRecord(const GameKitScore& score)
{
    ManagedRecord record(FindSocialClass("GcScoreData"));
    // Filled in field order: category, value, date, formatted value, player, rank. Integer64 lets
    // the managed type declare the value as one 64-bit field or as two 32-bit halves.
    record.String(score.category).Integer64(score.value).Integer(int32_t(score.date)).String(score.formattedValue)
        .String(score.playerID).Integer(score.rank);
    return record;
}

// Serials, not pointers, travel with a load, so a record deleted in the meantime is found missing
// instead of being read.
GameCenterLeaderboard* FindRecord(uint64_t serial)
{
    const auto found = Social().records.find(serial);
    return found == Social().records.end() ? nullptr : found->second;
}

} // namespace

struct GameCenterLeaderboardAccess
{
    static uint64_t Serial(const GameCenterLeaderboard& record) { return record.m_Serial; }
    // Hands the handle over to the caller, who must release it. Zeroing the field keeps the
    // destructor from releasing the same handle again.
    static uint32_t TakeHandle(GameCenterLeaderboard& record)
    {
        const uint32_t handle = record.m_ManagedHandle;
        record.m_ManagedHandle = 0;
        return handle;
    }
};

namespace
{
// A score load's results: on the managed leaderboard of the record `serial`, or (serial 0) to
// "ScoreLoaderCallbackWrapper". A record released meanwhile takes nothing.
void DeliverScores(const GameKitLeaderboardResult& result, const GameKitError& error, uint64_t serial)
{
    GameCenterLeaderboard* record = nullptr;
    MonoObject* leaderboard = nullptr;
    if (serial != 0)
    {
        // Looked up only now, on the main thread, since the scripts may have released the record
        // while the load ran.
        record = FindRecord(serial);
        if (!record)
            return;
        const uint32_t handle = GameCenterLeaderboardAccess::TakeHandle(*record);
        // The target is read before the handle is released, as a released handle no longer leads
        // to the object. A handle of 0 gives a null leaderboard, which CallOnObject skips.
        leaderboard = handle ? ScriptingGCHandleGetTarget(handle) : nullptr;
        ScriptingGCHandleRelease(handle); // the object stays reachable from this stack frame
    }
    // A failed load yields an array of length 0, so a load without a record still reports to the
    // scripts, with no scores.
    MonoArray* scores = NewRecordArray("GcScoreData", error.Failed() ? 0 : result.scores.size());
    if (error.Failed())
    {
        PlatformLog("Failed to load scores %s\n", DescribeError(error).c_str());
        if (record)
            QueueSignal("LeaderboardCallbackWrapper", 0);
    }
    else
    {
        for (size_t i = 0; i < result.scores.size(); ++i)
        {
            const GameKitScore& score = result.scores[i];
            PlatformLog("Nr %d: %s - %s - %s\n", int(i), score.playerID.c_str(), score.formattedValue.c_str(),
                        DescribeDate(score.date).c_str());
            ScoreRecord(score).StoreInto(scores, int(i));
        }
        if (record)
        {
            void* setScores[] = {scores};
            CallOnObject(leaderboard, "SetScores", setScores, 1);
            if (result.hasLocalPlayerScore)
            {
                // The local player's score is a separate part of the result and need not be among
                // the scores listed, so it is set by a call of its own.
                ManagedRecord local = ScoreRecord(result.localPlayerScore);
                void* setLocal[] = {local.Argument()};
                CallOnObject(leaderboard, "SetLocalScore", setLocal, 1);
            }
            else
                PrintfConsole("No local player score found\n");
            uint32_t maxRange = result.maxRange;
            const int rangeType = FirstParameterType(leaderboard, "SetMaxRange");
            // A parameter declared as object needs a boxed integer, while one declared as a number
            // takes a pointer to the raw value. Passing the wrong form would make Mono read a
            // number as an object, so the declared type decides.
            void* setMaxRange[] = {rangeType == MONO_TYPE_OBJECT ? static_cast<void*>(mono_value_box(mono_domain_get(), mono_get_uint32_class(), &maxRange))
                                                                 : static_cast<void*>(&maxRange)};
            CallOnObject(leaderboard, "SetMaxRange", setMaxRange, 1);
            void* setTitle[] = {CreateScriptingStringFromStdString(result.title)};
            CallOnObject(leaderboard, "SetTitle", setTitle, 1);
            // Queued after the setters above have been called directly, so the leaderboard is
            // filled by the time the scripts hear of it.
            QueueSignal("LeaderboardCallbackWrapper", 1);
        }
    }
    if (!record)
    {
        // This path has no managed leaderboard to fill, so the array itself is the callback's
        // argument, after success and failure alike.
        void* arguments[] = {scores};
        CallStatic("ScoreLoaderCallbackWrapper", arguments, 1);
    }
}

// ---- achievements -------------------------------------------------------------------------------

void ReportProgressWithCache(const std::string& identifier, double percent)
{
    // Needs a loaded cache; GameCenterReportProgress sees to that. It sends a report only when the
    // progress is new or higher than the cached value, and each path ends in a
    // ProgressCallbackWrapper signal, 1 when the layer accepted the report and 0 otherwise.
    SocialState& social = Social();
    PrintfConsole("Looking for %s, cache count is %d\n", identifier.c_str(), int(social.cache.size()));
    bool showsBanner = false;
    auto cached = social.cache.find(identifier);
    if (cached != social.cache.end())
    {
        // With 40 cached, a report of 40 or 30 is answered with 0 and not sent, while 60 goes
        // through; after 100 nothing more is sent. The negated comparison also turns away NaN, for
        // which every comparison is false.
        if (cached->second.percent >= 100.0 || !(percent > cached->second.percent))
        {
            PrintfConsole("Already reported %s\n", identifier.c_str());
            QueueSignal("ProgressCallbackWrapper", 0);
            return;
        }
        // Stored before the request goes out, so another report made while it is under way is
        // compared with the new value.
        cached->second.percent = percent;
    }
    else
    {
        // The banner is asked for only when the identifier was not in the cache yet, the scripts
        // have turned banners on and the system is at least 5.0. An identifier already cached goes
        // out without it.
        showsBanner = SystemAtLeast("5.0") && social.showCompletionBanner;
        social.cache[identifier].percent = percent;
    }
    PrintfConsole("Reporting achievement %s, with %f\n", identifier.c_str(), percent);
    GetGameKitLayer().ReportAchievement(identifier, percent, showsBanner, [](const GameKitError& error) {
        QueueWork([error] { QueueSignal("ProgressCallbackWrapper", error.Failed() ? 0 : 1); });
    });
}
} // namespace

// ---- the operations -----------------------------------------------------------------------------

GameCenterState& GetGameCenterState()
{
    SocialState& social = Social();
    if (!social.created)
    {
        // Availability needs both the layer and system version 4.1. The result is kept, so the
        // public operations can call this first without cost and return early when it is false.
        social.created = true;
        social.state.available = GetGameKitLayer().IsAvailable() && SystemAtLeast("4.1");
        if (!social.state.available)
            PrintfConsole("Warning, GameCenter is not supported on this device\n");
    }
    return social.state;
}

// When the outcome is already known, because the service is unavailable or the player is signed
// in, the callback is called directly within this call. Otherwise the answer comes later through
// the queues, so scripts must cope with both.
void GameCenterAuthenticateLocalUser()
{
    if (!GetGameCenterState().available)
    {
        CallStaticInt("AuthenticateCallbackWrapper", 0);
        return;
    }
    if (GetGameKitLayer().GetLocalPlayer().authenticated)
    {
        CallStaticInt("AuthenticateCallbackWrapper", 1);
        return;
    }
    GetGameKitLayer().Authenticate([](const GameKitError& error) {
        QueueWork([error] {
            if (error.Failed())
            {
                PrintfConsole("Failed to authenticate local user %s\n", error.description.c_str());
                QueueSignal("AuthenticateCallbackWrapper", 0);
                return;
            }
            if (!SystemAtLeast("5.0"))
            {
                // Older systems have no player photo, so a blank image stands in and success can
                // be signalled right away.
                PrintfConsole("User authenticated\n");
                MonoObject* image = NewBlankImage();
                // Only the instance ID is kept. That does not keep the texture alive, so
                // GameCenterGetUserImage has to look it up again.
                GetGameCenterState().userImageID = image ? GetInstanceIDFromScriptingWrapper(image) : 0;
                QueueSignal("AuthenticateCallbackWrapper", 1);
                return;
            }
            PrintfConsole("User authenticated (>iOS5)\n");
            // A second request inside the first: success is signalled only after the photo's
            // answer, so the image is ready when the scripts are told. A failed photo still
            // signals 1, since signing in did succeed.
            GetGameKitLayer().LoadPhoto(GetGameKitLayer().GetLocalPlayer().playerID,
                                        [](const std::vector<uint8_t>& png, const GameKitError& photoError) {
                                            QueueWork([png, photoError] {
                                                MonoObject* image = ImageFromPhoto(png, photoError);
                                                GetGameCenterState().userImageID = image ? GetInstanceIDFromScriptingWrapper(image) : 0;
                                                QueueSignal("AuthenticateCallbackWrapper", 1);
                                            });
                                        });
        });
    });
}

bool GameCenterIsAuthenticated()
{
    // The availability test comes first so that the layer is not asked for a player where the
    // service does not exist.
    return GetGameCenterState().available && GetGameKitLayer().GetLocalPlayer().authenticated;
}

std::string GameCenterGetUserName()
{
    // An unavailable service gives an empty name without asking the layer.
    return GetGameCenterState().available ? GetGameKitLayer().GetLocalPlayer().alias : std::string();
}

std::string GameCenterGetUserID()
{
    return GetGameCenterState().available ? GetGameKitLayer().GetLocalPlayer().playerID : std::string();
}

bool GameCenterIsUnderage()
{
    return GetGameCenterState().available && GetGameKitLayer().GetLocalPlayer().underage;
}

MonoObject* GameCenterGetUserImage()
{
    GameCenterState& state = GetGameCenterState();
    // The stored image is reused only while the player is signed in and the object still exists.
    // In every other case a new blank image is made and its ID replaces the stored one.
    if (GameCenterIsAuthenticated() && state.userImageID != 0)
    {
        // The scripts may have destroyed it: then a new one is made.
        if (Object* image = FindObjectInIDMap(state.userImageID))
            if (MonoObject* wrapper = ObjectToScriptingObject(image))
                return wrapper;
    }
    MonoObject* image = NewBlankImage();
    state.userImageID = image ? GetInstanceIDFromScriptingWrapper(image) : 0;
    return image;
}

void GameCenterLoadFriends()
{
    if (!GameCenterIsAuthenticated())
    {
        PrintfConsole("Must authenticate first\n");
        CallStaticInt("FriendsCallbackWrapper", 0);
        return;
    }
    // Friends load in two stages: this request gives only player IDs, and LoadUsersWithCondition
    // then asks for the profiles. On failure it is given an empty list, which ends the load
    // without touching the scripts' list.
    GetGameKitLayer().LoadFriends([](const std::vector<std::string>& ids, const GameKitError& error) {
        QueueWork([ids, error] {
            // A friend list that came back empty still clears the scripts' list.
            if (!error.Failed() && ids.empty())
                ProcessUsers({}, kFriends);
            else
                LoadUsersWithCondition(error.Failed() ? std::vector<std::string>() : ids, kFriends);
        });
    });
}

void GameCenterLoadUsers(const std::vector<std::string>& playerIDs)
{
    if (!GetGameCenterState().available)
        return;
    LoadUsersWithCondition(playerIDs, kUsers);
}

void GameCenterLoadAchievementDescriptions()
{
    if (!GetGameCenterState().available)
        return;
    GetGameKitLayer().LoadAchievementDescriptions([](const std::vector<GameKitAchievementDescription>& descriptions,
                                                     const GameKitError& error) {
        QueueWork([descriptions, error] {
            if (error.Failed())
            {
                PlatformLog("Failed to load achievement descriptions %s\n", DescribeError(error).c_str());
                // Two signals reach the scripts in two successive steps in this order, so the list
                // is cleared before the end of the load is announced.
                QueueSignal("ClearAchievementDescriptions", 0);
                QueueSignal("TriggerAchievementDescriptionCallback");
                return;
            }
            const int count = int(descriptions.size());
            // Called directly, not queued, because the descriptions set below must find the list
            // already cleared.
            CallStaticInt("ClearAchievementDescriptions", count);
            if (count == 0)
            {
                PrintfConsole("Achievement description loading was successful but none were returned\n");
                QueueSignal("TriggerAchievementDescriptionCallback");
                return;
            }
            std::shared_ptr<PhotoLoad> load = std::make_shared<PhotoLoad>();
            load->count = count;
            for (int i = 0; i < count; ++i)
            {
                const GameKitAchievementDescription& description = descriptions[size_t(i)];
                ManagedRecord record(FindSocialClass("GcAchievementDescriptionData"));
                // The third field is the image. It stays null here and is filled by
                // SetAchievementDescriptionImage when the picture arrives.
                record.String(description.identifier).String(description.title).Object(nullptr)
                    .String(description.achievedDescription).String(description.unachievedDescription)
                    .Integer(description.hidden ? 1 : 0).Integer(description.maximumPoints);
                int index = i;
                void* arguments[] = {record.Argument(), &index};
                if (record.IsValid())
                    CallStatic("SetAchievementDescription", arguments, 2);
                // One image is requested per description, including one whose record could not be
                // made, so that the count can reach its total and end the load.
                GetGameKitLayer().LoadAchievementImage(description.identifier, [load, index](const std::vector<uint8_t>& png,
                                                                                              const GameKitError& imageError) {
                    QueueWork([load, index, png, imageError] {
                        // Counted before the error test, so a failed image also brings the load
                        // nearer to its end; its description then simply keeps a null image.
                        ++load->done;
                        if (imageError.Failed())
                            PrintfConsole("Failed to load achievement image nr %d\n", index);
                        else
                        {
                            MonoObject* image = ImageFromPNG(png);
                            int slot = index;
                            void* arguments[] = {image, &slot};
                            CallStatic("SetAchievementDescriptionImage", arguments, 2);
                        }
                        if (load->done == load->count)
                            QueueSignal("TriggerAchievementDescriptionCallback");
                    });
                });
            }
        });
    });
}

void GameCenterLoadAchievements()
{
    if (!GetGameCenterState().available)
        return;
    GetGameKitLayer().LoadAchievements([](const std::vector<GameKitAchievement>& achievements, const GameKitError& error) {
        QueueWork([achievements, error] {
            if (error.Failed())
            {
                PlatformLog("Failed to load achievements %s\n", DescribeError(error).c_str());
                // The scripts are given an empty array after an error, and the cache is left as it
                // was.
                MonoArray* empty = NewRecordArray("GcAchievementData", 0);
                void* arguments[] = {empty};
                CallStatic("AchievementCallbackWrapper", arguments, 1);
                return;
            }
            PrintfConsole("Achievements loaded %d\n", int(achievements.size()));
            SocialState& social = Social();
            // The fresh list replaces the cache completely, and the flag is set even when the list
            // is empty. Later progress reports then need no load of their own.
            social.cache.clear();
            social.hasCache = true;
            MonoArray* array = NewRecordArray("GcAchievementData", achievements.size());
            for (size_t i = 0; i < achievements.size(); ++i)
            {
                const GameKitAchievement& achievement = achievements[i];
                PlatformLog("Nr %d: %s - %d - %s\n", int(i), achievement.identifier.c_str(), achievement.Completed() ? 1 : 0,
                            DescribeDate(achievement.lastReportedDate).c_str());
                // The cache and the managed array are filled in the same pass, so reports made
                // after this are compared with what the scripts were shown.
                social.cache[achievement.identifier].percent = achievement.percentComplete;
                ManagedRecord record(FindSocialClass("GcAchievementData"));
                record.String(achievement.identifier).Double(achievement.percentComplete).Integer(achievement.Completed() ? 1 : 0)
                    .Integer(achievement.hidden ? 1 : 0).Integer(int32_t(achievement.lastReportedDate));
                record.StoreInto(array, int(i));
            }
            void* arguments[] = {array};
            CallStatic("AchievementCallbackWrapper", arguments, 1);
        });
    });
}

void GameCenterReportProgress(const std::string& identifier, double percent)
{
    if (!GetGameCenterState().available)
        return;
    // Progress can be compared only with a loaded cache. The first report therefore loads the
    // achievements, fills the cache and then continues into the same function; later ones go there
    // at once.
    if (Social().hasCache)
    {
        ReportProgressWithCache(identifier, percent);
        return;
    }
    GetGameKitLayer().LoadAchievements([identifier, percent](const std::vector<GameKitAchievement>& achievements,
                                                            const GameKitError& error) {
        QueueWork([identifier, percent, achievements, error] {
            if (error.Failed())
            {
                PrintfConsole("Failed to populate achievement cache\n");
                return;
            }
            SocialState& social = Social();
            social.cache.clear();
            social.hasCache = true;
            for (const GameKitAchievement& achievement : achievements)
            {
                PrintfConsole("Adding to cache %s - %f\n", achievement.identifier.c_str(), achievement.percentComplete);
                social.cache[achievement.identifier].percent = achievement.percentComplete;
            }
            ReportProgressWithCache(identifier, percent);
        });
    });
}

void GameCenterReportScore(int64_t value, const std::string& category)
{
    if (!GetGameCenterState().available)
        return;
    GetGameKitLayer().ReportScore(category, value, [](const GameKitError& error) {
        // The layer's callback only queues work; the signal itself is queued once that work runs
        // on the main thread, 1 for success and 0 for an error.
        QueueWork([error] { QueueSignal("ScoreCallbackWrapper", error.Failed() ? 0 : 1); });
    });
}

void GameCenterLoadLocalScore(const std::string& category)
{
    if (!GetGameCenterState().available)
        return;
    // The query is held by a shared pointer that the layer is given, so it does not depend on this
    // function's stack. Serial 0 sends the result to ScoreLoaderCallbackWrapper instead of a
    // leaderboard record.
    std::shared_ptr<GameKitLeaderboard> board = std::make_shared<GameKitLeaderboard>();
    board->query.category = category;
    board->query.timeScope = 2;
    board->query.rangeFrom = 1;
    board->query.rangeCount = 1;
    GetGameKitLayer().LoadScores(board, [](const GameKitLeaderboardResult& result, const GameKitError& error) {
        QueueWork([result, error] { DeliverScores(result, error, 0); });
    });
}

void GameCenterShowAchievementsUI()
{
    if (GetGameCenterState().available)
        GetGameKitLayer().PresentScreen("achievements", nullptr);
}

void GameCenterShowLeaderboardUI()
{
    if (GetGameCenterState().available)
        GetGameKitLayer().PresentScreen("leaderboard", nullptr);
}

void GameCenterShowSpecificLeaderboardUI(const std::string& category, int timeScope)
{
    // The choice is written into the screen's name: category top with time scope 1 gives
    // leaderboard 'top' (time scope 1).
    if (GetGameCenterState().available)
        GetGameKitLayer().PresentScreen("leaderboard '" + category + "' (time scope " + std::to_string(timeScope) + ")", nullptr);
}

void GameCenterResetAllAchievements()
{
    if (!GetGameCenterState().available)
        return;
    // The cache stays as it is.
    GetGameKitLayer().ResetAchievements([](const GameKitError& error) {
        QueueWork([error] { QueueSignal("TriggerResetAchievementCallback", error.Failed() ? 0 : 1); });
    });
}

void GameCenterSetShowDefaultAchievementBanner(bool show)
{
    // Read when a report is sent, so it affects later reports only, and among those only
    // identifiers that are not in the cache yet.
    Social().showCompletionBanner = show;
}

// ---- leaderboard records ------------------------------------------------------------------------

GameCenterLeaderboard* GameCenterLeaderboard::Create(MonoObject* managedLeaderboard)
{
    GameCenterLeaderboard* record = new GameCenterLeaderboard();
    record->m_Leaderboard = std::make_shared<GameKitLeaderboard>();
    // The handle lets the record reach the managed leaderboard when scores arrive. It is given up
    // at the first delivery, when a load cannot run, or in the destructor, whichever comes first.
    record->m_ManagedHandle = ScriptingGCHandleNew(managedLeaderboard, false);
    SocialState& social = Social();
    // Serials only count up until ResetGameCenter, so the number of a deleted record does not come
    // to mean a newer one in the meantime.
    record->m_Serial = social.nextSerial++;
    social.records[record->m_Serial] = record;
    return record;
}

GameCenterLeaderboard* GameCenterLeaderboard::CreateWithPlayerIDs(MonoObject* managedLeaderboard,
                                                                  const std::vector<std::string>& playerIDs)
{
    GameCenterLeaderboard* record = Create(managedLeaderboard);
    record->m_Leaderboard->query.forPlayerIDs = true;
    // The list is copied into the query now; LoadScores later fills in the other settings and
    // leaves this one alone.
    record->m_Leaderboard->query.playerIDs = playerIDs;
    return record;
}

// Only compares addresses and does not read through the pointer, so it can be asked about a record
// that has already been deleted. It walks all the live records, as the map is ordered by serial
// and not by address.
bool GameCenterLeaderboard::IsLive(const GameCenterLeaderboard* record)
{
    if (!record)
        return false;
    for (const auto& entry : Social().records)
        if (entry.second == record)
            return true;
    return false;
}

void GameCenterLeaderboard::ReleaseFromAnyThread(GameCenterLeaderboard* record)
{
    if (!record)
        return;
    if (CurrentThreadIsMainThread())
    {
        Release(record);
        return;
    }
    // The map of live records belongs to the main thread, so the whole release, its check
    // included, waits in the work queue until that thread runs it.
    QueueWork([record] { Release(record); });
}

size_t GameCenterLeaderboard::GetLiveCount()
{
    return Social().records.size();
}

void GameCenterLeaderboard::Release(GameCenterLeaderboard* record)
{
    // A second release of the same record finds it gone and does nothing.
    if (!IsLive(record))
        return;
    // The entry is removed first because its key is read from the record, which the next line
    // destroys.
    Social().records.erase(record->m_Serial);
    delete record;
}

GameCenterLeaderboard::~GameCenterLeaderboard()
{
    // Nonzero only when neither a delivery nor an unavailable service has given the handle up
    // before.
    if (m_ManagedHandle)
        ScriptingGCHandleRelease(m_ManagedHandle);
}

void GameCenterLeaderboard::LoadScores(const std::string& category, int timeScope, int playerScope, int rangeFrom, int rangeCount)
{
    // The settings go into the query shared with the layer, so each load overwrites those of the
    // one before.
    GameKitLeaderboardQuery& query = m_Leaderboard->query;
    query.category = category;
    query.timeScope = timeScope;
    query.playerScope = playerScope;
    query.rangeFrom = rangeFrom;
    query.rangeCount = rangeCount;
    if (!GetGameCenterState().available)
    {
        // No load runs: nothing needs the managed leaderboard held.
        ScriptingGCHandleRelease(m_ManagedHandle);
        m_ManagedHandle = 0;
        return;
    }
    // The callback captures the number and not this record, which may be deleted before the scores
    // arrive.
    const uint64_t serial = m_Serial;
    GetGameKitLayer().LoadScores(m_Leaderboard, [serial](const GameKitLeaderboardResult& result, const GameKitError& error) {
        QueueWork([result, error, serial] { DeliverScores(result, error, serial); });
    });
}

bool GameCenterLeaderboard::IsLoading() const
{
    return m_Leaderboard && m_Leaderboard->loading;
}

// ---- the frame's step ---------------------------------------------------------------------------

void ProcessGameCenterCallbacks()
{
    // The layer goes first, so work it queues during its step is run below in the same frame.
    GetGameKitLayer().Tick();
    CallbackQueue& queue = GetQueue();
    // Work queued by work that runs here runs in this frame too, after it.
    for (;;)
    {
        // Declared outside the locked block so that the closure runs after the lock is released.
        // Work queues signals and further work, which takes the same mutex.
        std::function<void()> work;
        {
            Mutex::AutoLock lock(queue.mutex);
            if (queue.work.empty())
                break;
            work = std::move(queue.work.front());
            queue.work.pop_front();
        }
        work();
    }
    // At most one signal is taken per call: with three waiting, the scripts get them over three
    // frames, and a method's effects are complete before the next one is called.
    Signal signal = {nullptr, 0};
    {
        Mutex::AutoLock lock(queue.mutex);
        if (queue.signals.empty())
            return;
        signal = queue.signals.front();
        queue.signals.pop_front();
    }
    // Outside the lock: the delivered method may start operations that queue again.
    CallStaticInt(signal.method, signal.argument);
}

// Counts waiting work as well as signals, so 0 means that nothing is left for the next step to
// deliver from either queue.
size_t GetGameCenterQueuedSignalCount()
{
    CallbackQueue& queue = GetQueue();
    Mutex::AutoLock lock(queue.mutex);
    return queue.signals.size() + queue.work.size();
}

void ResetGameCenter()
{
    {
        // The queues are emptied first, so no closure or signal from before the reset runs
        // afterwards.
        CallbackQueue& queue = GetQueue();
        Mutex::AutoLock lock(queue.mutex);
        queue.work.clear();
        queue.signals.clear();
    }
    SocialState& social = Social();
    // Records are deleted directly because Release would erase entries from the map this loop is
    // walking. Each destructor releases its managed handle if it still has one.
    for (auto& entry : social.records)
        delete entry.second;
    // Fresh state drops the freed pointers and the cache, restarts the serials at 1, and makes the
    // next request determine availability again.
    social = SocialState();
}
