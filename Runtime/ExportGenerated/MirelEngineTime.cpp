// Native side of MirelEngine.Time: the TimeManager's clocks as the scripts read them.
#include "Runtime/ExportGenerated/InternalCallRegistry.h"

#include "Runtime/BaseClasses/TimeManager.h"

namespace
{
// Scripts may run in hosts without a time manager (tools, tests of other subsystems): time then
// reads as 0 and writes are dropped.
float Time_get_time()
{
    // Looked up again on every call, so a manager that appears or goes away between two reads is
    // noticed.
    TimeManager* time = GetTimeManagerPtrIfExists();
    // The conversion to float costs precision as the clock grows: from 131072 on, neighbouring
    // floats are 1/64 apart, so smaller steps no longer show.
    return time ? float(time->GetCurTime()) : 0.0f;
}

float Time_get_timeSinceLevelLoad()
{
    TimeManager* time = GetTimeManagerPtrIfExists();
    return time ? float(time->GetTimeSinceLevelLoad()) : 0.0f;
}

float Time_get_deltaTime()
{
    TimeManager* time = GetTimeManagerPtrIfExists();
    return time ? time->GetDeltaTime() : 0.0f;
}

float Time_get_fixedDeltaTime()
{
    TimeManager* time = GetTimeManagerPtrIfExists();
    return time ? time->GetFixedDeltaTime() : 0.0f;
}

void Time_set_fixedDeltaTime(float value)
{
    // The value is handed over unchecked; this call sets no limits of its own.
    if (TimeManager* time = GetTimeManagerPtrIfExists())
        time->SetFixedDeltaTime(value);
}

float Time_get_timeScale()
{
    TimeManager* time = GetTimeManagerPtrIfExists();
    // The exception among these getters: without a manager the scale reads as 1, so multiplying by
    // it changes nothing and dividing by it stays defined.
    return time ? time->GetTimeScale() : 1.0f;
}

void Time_set_timeScale(float value)
{
    // Without a manager, setting 0.5 is dropped and the getter still answers 1.
    if (TimeManager* time = GetTimeManagerPtrIfExists())
        time->SetTimeScale(value);
}

float Time_get_realtimeSinceStartup()
{
    TimeManager* time = GetTimeManagerPtrIfExists();
    return time ? float(time->GetRealtimeSinceStartup()) : 0.0f;
}
}

void AppendTimeBindings(std::vector<InternalCallEntry>& table)
{
    // The cast hides the signature, so a changed parameter or return type must be matched in the
    // managed declaration by hand.
    table.push_back({"MirelEngine.Time::get_time", reinterpret_cast<const void*>(&Time_get_time)});
    table.push_back({"MirelEngine.Time::get_timeSinceLevelLoad", reinterpret_cast<const void*>(&Time_get_timeSinceLevelLoad)});
    table.push_back({"MirelEngine.Time::get_deltaTime", reinterpret_cast<const void*>(&Time_get_deltaTime)});
    table.push_back({"MirelEngine.Time::get_fixedDeltaTime", reinterpret_cast<const void*>(&Time_get_fixedDeltaTime)});
    table.push_back({"MirelEngine.Time::set_fixedDeltaTime", reinterpret_cast<const void*>(&Time_set_fixedDeltaTime)});
    table.push_back({"MirelEngine.Time::get_timeScale", reinterpret_cast<const void*>(&Time_get_timeScale)});
    table.push_back({"MirelEngine.Time::set_timeScale", reinterpret_cast<const void*>(&Time_set_timeScale)});
    table.push_back({"MirelEngine.Time::get_realtimeSinceStartup", reinterpret_cast<const void*>(&Time_get_realtimeSinceStartup)});
}
