// The gameplay-video service's local half in the game test bed: the component's "Clipcast..."
// calls reach the real local half (linked into this program, whose symbols are exported), and
// the tests steer and read it through the "ClipcastHalfTest_..." controls.
#include "Platform/Services/ClipcastHalf.h"

#include <string>

#define CLIPCAST_EXPORT extern "C" __attribute__((visibility("default")))

CLIPCAST_EXPORT void InitClipcast(const char* clientId, const char* clientSecret, const char* redirectUri)
{
    ClipcastHalfInit(clientId, clientSecret, redirectUri);
}
CLIPCAST_EXPORT void ClipcastShow() { ClipcastHalfShow(); }
CLIPCAST_EXPORT void ClipcastShowWithPath(const char* path) { ClipcastHalfShowWithPath(path); }
CLIPCAST_EXPORT void ClipcastStartRecording() { ClipcastHalfStartRecording(); }
CLIPCAST_EXPORT void ClipcastStopRecording() { ClipcastHalfStopRecording(); }
CLIPCAST_EXPORT void ClipcastPauseRecording() { ClipcastHalfPauseRecording(); }
CLIPCAST_EXPORT void ClipcastResumeRecording() { ClipcastHalfResumeRecording(); }
CLIPCAST_EXPORT int ClipcastIsRecording() { return ClipcastHalfIsRecording(); }
CLIPCAST_EXPORT int ClipcastIsPaused() { return ClipcastHalfIsPaused(); }
CLIPCAST_EXPORT void ClipcastSnapshotRenderbuffer() { ClipcastHalfSnapshotRenderbuffer(); }
CLIPCAST_EXPORT void ClipcastPlayLastRecording() { ClipcastHalfPlayLastRecording(); }
CLIPCAST_EXPORT void ClipcastSetMetadata(const char* json) { ClipcastHalfSetMetadata(json); }
CLIPCAST_EXPORT void ClipcastSetTargetFPS(int fps) { ClipcastHalfSetTargetFPS(fps); }
CLIPCAST_EXPORT void ClipcastSetMotionFactor(int factor) { ClipcastHalfSetMotionFactor(factor); }
CLIPCAST_EXPORT void ClipcastSetMaxRecordingMinutesLength(int minutes) { ClipcastHalfSetMaxRecordingMinutesLength(minutes); }
CLIPCAST_EXPORT void ClipcastSetLowMemoryDevice(int lowMemory) { ClipcastHalfSetLowMemoryDevice(lowMemory); }
CLIPCAST_EXPORT void ClipcastSetDisableSingleCoreDevices(int disable) { ClipcastHalfSetDisableSingleCoreDevices(disable); }
CLIPCAST_EXPORT int ClipcastIsSupported() { return ClipcastHalfIsSupported(); }

// Forgets everything, then takes the script's "clipcast" section (JSON text).
CLIPCAST_EXPORT void ClipcastHalfTest_Configure(const char* section)
{
    GetClipcastHalf().Configure(section ? section : "");
}

// The calls that reached the half since the last take, one a line; valid until the next call.
CLIPCAST_EXPORT const char* ClipcastHalfTest_TakeCalls()
{
    static std::string calls;
    calls.clear();
    for (const std::string& line : GetClipcastHalf().Calls())
        calls += line + "\n";
    GetClipcastHalf().ClearCalls();
    return calls.c_str();
}

// The last metadata object the half keeps; valid until the next call.
CLIPCAST_EXPORT const char* ClipcastHalfTest_Metadata()
{
    static std::string metadata;
    metadata = GetClipcastHalf().Metadata();
    return metadata.c_str();
}

CLIPCAST_EXPORT int ClipcastHalfTest_InitCount()
{
    return GetClipcastHalf().InitCount();
}
