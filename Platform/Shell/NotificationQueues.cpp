/*
 * Stores what the system reports about notifications until it is read or cleared. The On...
 * functions write to one shared Queues object: local and remote records go through Append, which
 * drops the oldest at the limit, while the device token and the error text are simply replaced.
 * Remote payloads are first parsed from JSON into a record, with unusable fields left at their
 * defaults. The two calendar maps are separate from this state and are built from a fixed table on
 * each call. No lock guards the shared object.
 */
#include "Platform/Shell/NotificationQueues.h"

#include "Runtime/Utilities/LogAssert.h"

#include <nlohmann/json.hpp>

#include <cmath>

namespace
{
struct Queues
{
    std::vector<LocalNotificationRecord> local;
    std::vector<RemoteNotificationRecord> remote;
    std::vector<uint8_t> deviceToken;
    std::string registrationError;
};

Queues& GetQueues()
{
    static Queues queues;
    return queues;
}

template <typename Record>
void Append(std::vector<Record>& queue, Record&& record)
{
    // Trims before adding, so the queue never ends above the limit: when it is exactly full, size
    // - limit + 1 = 1 record goes, the oldest, and the new one takes the room.
    if (queue.size() >= kMaxQueuedNotifications)
        queue.erase(queue.begin(), queue.begin() + ptrdiff_t(queue.size() - kMaxQueuedNotifications + 1));
    queue.push_back(std::move(record));
}

// A number's value as the system's boolValue reads it; texts as "YES", "true" or a non-zero
// number do. Anything else keeps `fallback`.
bool BoolValue(const nlohmann::json& value, bool fallback)
{
    if (value.is_boolean())
        return value.get<bool>();
    if (value.is_number())
        return value.get<double>() != 0.0;
    if (value.is_string())
    {
        const std::string text = value.get<std::string>();
        size_t at = text.find_first_not_of(" \t\n");
        // Blank text is a definite false, not the fallback; the fallback is for null, arrays and
        // objects.
        if (at == std::string::npos)
            return false;
        if (text[at] == '+' || text[at] == '-')
            ++at;
        // Skipping the sign and leading zeros leaves the deciding character: "-007" stops at 7 and
        // is true, "000" runs out and is false, "0.5" stops at the point and is false.
        while (at < text.size() && text[at] == '0')
            ++at;
        if (at >= text.size())
            return false;
        const char c = text[at];
        return c == 'Y' || c == 'y' || c == 'T' || c == 't' || (c >= '1' && c <= '9');
    }
    return fallback;
}

// Writes `out` only on success, so the caller's value survives a refusal. Whole floats are
// accepted: 3.0 gives 3, while 3.5 and 1e10 are refused.
bool Int32Value(const nlohmann::json& value, int32_t& out)
{
    if (value.is_number_integer())
    {
        // The library holds non-negative integers as unsigned, so they are compared as unsigned;
        // read as signed, a value above the signed 64-bit range could turn negative.
        if (value.is_number_unsigned())
        {
            const unsigned long long number = value.get<unsigned long long>();
            if (number > unsigned(INT32_MAX))
                return false;
            out = int32_t(number);
            return true;
        }
        const long long number = value.get<long long>();
        if (number < INT32_MIN || number > INT32_MAX)
            return false;
        out = int32_t(number);
        return true;
    }
    if (value.is_number_float())
    {
        const double number = value.get<double>();
        // Range and wholeness are checked before the cast, because converting an out-of-range
        // double to an integer is undefined.
        if (!std::isfinite(number) || number != std::floor(number) || number < INT32_MIN || number > INT32_MAX)
            return false;
        out = int32_t(number);
        return true;
    }
    return false;
}

// Fills the record in place and takes each field on its own: a member that is missing or has the
// wrong type leaves its default and does not stop the others.
void ReadSystemPart(const nlohmann::json& aps, RemoteNotificationRecord& record)
{
    if (!aps.is_object())
        return;
    if (const auto alert = aps.find("alert"); alert != aps.end())
    {
        if (alert->is_string())
            record.alertBody = alert->get<std::string>();
        else if (alert->is_object())
        {
            if (const auto body = alert->find("body"); body != alert->end() && body->is_string())
                record.alertBody = body->get<std::string>();
            // The current hasAction serves as the fallback, so a value that cannot be read as a
            // boolean changes nothing.
            if (const auto showView = alert->find("show-view"); showView != alert->end())
                record.hasAction = BoolValue(*showView, record.hasAction);
        }
    }
    if (const auto badge = aps.find("badge"); badge != aps.end())
    {
        int32_t value = 0;
        if (Int32Value(*badge, value))
            record.badge = value;
    }
    if (const auto sound = aps.find("sound"); sound != aps.end() && sound->is_string())
        record.sound = sound->get<std::string>();
}

// The calendar identifiers of the system, numbered as stored with a notification's repeat.
const char* const kCalendars[11] = {"gregorian", "buddhist",      "chinese", "hebrew", "islamic", "islamic-civil",
                                    "japanese",  "roc",           "persian", "indian", "iso8601"};
// The older set is the first 7 names of the table, "gregorian" to "japanese" (0 to 6). Names must
// keep their places, as the position is the stored number.
int CalendarCount(bool systemAtLeast4_0)
{
    return systemAtLeast4_0 ? 11 : 7;
}
} // namespace

RemoteNotificationRecord ParseRemoteNotification(const std::string& payload)
{
    RemoteNotificationRecord record;
    const nlohmann::json root = nlohmann::json::parse(payload, nullptr, false);
    if (root.is_discarded() || !root.is_object())
    {
        ErrorString("ParseRemoteNotification: the payload is not a JSON object; the notification keeps its defaults");
        return record;
    }
    for (auto member = root.begin(); member != root.end(); ++member)
    {
        if (member.key() == "aps")
        {
            ReadSystemPart(member.value(), record);
            continue;
        }
        record.hasUserInfo = true;
        // dump() gives JSON text, not the bare value: the string hi arrives with its quotes, a
        // nested object as its serialised form.
        record.userInfo[member.key()] = member.value().dump();
    }
    return record;
}

void OnLocalNotificationReceived(const LocalNotificationRecord& notification)
{
    // Append takes an rvalue, so the caller's record is copied into a temporary that can be moved
    // into the queue.
    Append(GetQueues().local, LocalNotificationRecord(notification));
}

void OnRemoteNotificationReceived(const std::string& payload)
{
    // A malformed payload is still queued, as a record of defaults, so the arrival itself is not
    // lost.
    Append(GetQueues().remote, ParseRemoteNotification(payload));
}

// Replaces the previous token whole. An earlier registration error stays, just as a failure does
// not clear the token.
void OnDeviceTokenReceived(const std::vector<uint8_t>& token)
{
    GetQueues().deviceToken = token;
}

std::string CopyRegistrationErrorText(const char* localizedDescription)
{
    return localizedDescription && *localizedDescription ? std::string(localizedDescription) : std::string("unknown error");
}

void OnRemoteNotificationRegistrationFailed(const char* localizedDescription)
{
    GetQueues().registrationError = CopyRegistrationErrorText(localizedDescription);
}

// Returns the live queue, not a copy: a later arrival or ClearNotificationQueues can invalidate
// references and iterators into it.
const std::vector<LocalNotificationRecord>& GetLocalNotifications()
{
    return GetQueues().local;
}

const std::vector<RemoteNotificationRecord>& GetRemoteNotifications()
{
    return GetQueues().remote;
}

const std::vector<uint8_t>& GetDeviceToken()
{
    return GetQueues().deviceToken;
}

const std::string& GetRegistrationErrorText()
{
    return GetQueues().registrationError;
}

void ClearNotificationQueues()
{
    // Assigning a fresh object also clears the device token and the error text, not only the two
    // queues.
    GetQueues() = Queues();
}

// Maps name to number, so "japanese" gives 6 with either flag, while "roc" (7) is present only
// when the flag is true.
std::map<std::string, int> BuildCalendarToIndexMap(bool systemAtLeast4_0)
{
    std::map<std::string, int> map;
    for (int i = 0; i < CalendarCount(systemAtLeast4_0); ++i)
        map[kCalendars[i]] = i;
    return map;
}

// The inverse of BuildCalendarToIndexMap for the same flag; both use the same table and count, so
// they agree.
std::map<int, std::string> BuildIndexToCalendarMap(bool systemAtLeast4_0)
{
    std::map<int, std::string> map;
    for (int i = 0; i < CalendarCount(systemAtLeast4_0); ++i)
        map[i] = kCalendars[i];
    return map;
}
