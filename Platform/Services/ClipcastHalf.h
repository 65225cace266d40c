#pragma once
// The gameplay-video service's local native half. There is no capture service on this machine:
// the half keeps the recording state the service would (recording, paused, a last recording to
// play), answers the managed component "Clipcast" through the local service frame, writes a
// thumbnail of the presented frame when a recording stops, and logs what the service's own
// screens would show. From the service script's "clipcast" section:
//
//   {"clipcast": {"supported": true,     // what ClipcastIsSupported answers (default false)
//                 "startTicks": 1,       // frames until "ClipcastRecordingStarted"
//                 "stopTicks": 1,        // frames until "ClipcastRecordingStopped" and the thumbnail
//                 "hiddenTicks": 2,      // frames a shown screen or a playback stays up
//                 "paused": false}}      // a recording starts paused (the service's own pause)
//
// Nothing is recorded while the service is not supported. The client secret handed to the
// initialisation is a credential: only whether the three settings were given is kept, and none
// of them is logged or written.

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

// The presented frame as RGBA32 pixels, bottom row first; false when there is none. The shell
// installs the reader (the half sees no renderer).
using ClipcastFrameReader = bool (*)(int& width, int& height, std::vector<uint8_t>& rgba);

class ClipcastHalf
{
public:
    // The section's JSON text (empty: no section); wrong members are one logged error each.
    void Configure(const std::string& sectionText);
    // Forgets the settings and the recording state; the reader stays.
    void Reset();
    void InstallFrameReader(ClipcastFrameReader reader);

    void Init(const char* clientId, const char* clientSecret, const char* redirectUri);
    void Show(const char* path);
    void StartRecording();
    void StopRecording();
    void PauseRecording();
    void ResumeRecording();
    bool IsRecording() const;
    bool IsPaused() const;
    void SnapshotRenderbuffer();
    void PlayLastRecording();
    void SetMetadata(const char* json);
    void SetInt(const char* setting, int value);
    void SetBool(const char* setting, bool value);
    bool IsSupported() const;

    // What reached the half, one line per call ("StartRecording", "SetTargetFPS 30", ...); the
    // initialisation is "InitClipcast" and whether each setting was given.
    std::vector<std::string> Calls() const;
    void ClearCalls();
    std::string Metadata() const; // the last metadata object, as JSON text; "" for none
    int InitCount() const;
    bool Initialised() const;     // a client id, secret and redirect URI were all given

    // The folder thumbnails go to: Caches/Captures ("" when there is no Caches folder).
    static std::string CaptureFolder();

private:
    void Record(const std::string& line);
    // Writes the thumbnail of the presented frame; its path, or "" (logged) when there is none.
    std::string WriteThumbnail();

    mutable std::mutex m_Lock;
    ClipcastFrameReader m_Reader = nullptr;
    bool m_Supported = false;
    int m_StartTicks = 1;
    int m_StopTicks = 1;
    int m_HiddenTicks = 2;
    bool m_StartsPaused = false;
    bool m_Recording = false;
    bool m_Paused = false;
    bool m_HasLastRecording = false;
    bool m_Initialised = false;
    int m_InitCount = 0;
    int m_ThumbnailNumber = 0;
    std::string m_Metadata;
    std::vector<std::string> m_Calls;
};

ClipcastHalf& GetClipcastHalf();

// Shrinks an RGBA32 image by a whole factor (each output pixel the rounded mean of its block);
// the remainder rows and columns are dropped. False for a factor below 1 or an image smaller
// than one block.
bool ShrinkRGBA(const std::vector<uint8_t>& rgba, int width, int height, int factor, std::vector<uint8_t>& out,
                int& outWidth, int& outHeight);

// The half's entry points, registered by the shell under the binding's names.
extern "C" {
void ClipcastHalfInit(const char* clientId, const char* clientSecret, const char* redirectUri);
void ClipcastHalfShow();
void ClipcastHalfShowWithPath(const char* path);
void ClipcastHalfStartRecording();
void ClipcastHalfStopRecording();
void ClipcastHalfPauseRecording();
void ClipcastHalfResumeRecording();
int ClipcastHalfIsRecording();
int ClipcastHalfIsPaused();
void ClipcastHalfSnapshotRenderbuffer();
void ClipcastHalfPlayLastRecording();
void ClipcastHalfSetMetadata(const char* json);
void ClipcastHalfSetTargetFPS(int fps);
void ClipcastHalfSetMotionFactor(int factor);
void ClipcastHalfSetMaxRecordingMinutesLength(int minutes);
void ClipcastHalfSetLowMemoryDevice(int lowMemory);
void ClipcastHalfSetDisableSingleCoreDevices(int disable);
int ClipcastHalfIsSupported();
}
