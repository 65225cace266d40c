#pragma once
// The analytics and ad-space service's local native half. What the service would send off the
// device, each session start and each event, is appended as one JSON line to the record
// "statwise-record.jsonl" under Caches:
//
//   {"type":"session","keyDigest":"<16 hex digits>"}
//   {"type":"event","name":"LevelStart","parameters":{"LevelName":"Level02"},"timed":false}
//   {"type":"endTimedEvent","name":"...","parameters":{}}
//   {"type":"user","age":30} / {"type":"user","gender":"f"} / {"type":"user","id":"..."}
//
// The session's API key is a credential: the record holds only its digest (KeyDigest), which
// tells which key began the session without storing the key. Ad spaces answer the manager object
// "StatwiseManager" from the service script's "statwise" section:
//
//   {"statwise": {"ads": "fail",     // or "receive": the answer to a fetch
//                 "adTicks": 3}}     // ticks a displayed ad holds the engine (FullScreenAd)
//
// A fetch answers "spaceDidReceiveAd" or "spaceDidFailToReceiveAd"; displaying a received ad
// pauses the engine and the tick that resumes it posts "spaceDidDismiss"; displaying one that was
// not received posts "spaceDidFailToRender".

#include <cstdint>
#include <mutex>
#include <set>
#include <string>

class StatwiseHalf
{
public:
    static const char kRecordName[];

    void Configure(const std::string& sectionText);
    // Forgets the settings, the ad spaces and the session; the record stays.
    void Reset();

    void StartSession(const char* apiKey);
    void LogEvent(const char* name, const char* parametersJson, bool timed);
    void EndTimedEvent(const char* name, const char* parametersJson);
    void SetAge(int age);
    void SetGender(const char* gender);
    void SetUserId(const char* userId);
    void SetSessionReportsOnClose(bool enabled);
    void SetSessionReportsOnPause(bool enabled);
    void AdsInitialize(bool testAds);
    void SetUserCookies(const char* cookiesJson);
    void ClearUserCookies();
    void SetKeywords(const char* keywordsJson);
    void ClearKeywords();
    void FetchAd(const char* space, int size, bool display);
    bool IsAdAvailable(const char* space, int size) const;
    void DisplayAd(const char* space, int size);
    void RemoveAd(const char* space);

    bool SessionStarted() const;
    bool SessionReportsOnClose() const;
    bool SessionReportsOnPause() const;

    // The record's path: Caches/statwise-record.jsonl; empty when there is no Caches folder.
    static std::string RecordPath();
    // FNV-1a (64 bits) of the key, as 16 lower-case hex digits.
    static std::string KeyDigest(const std::string& key);

private:
    void Append(const std::string& line);

    mutable std::mutex m_Lock;
    bool m_AdsReceive = false;
    int m_AdTicks = 3;
    bool m_SessionStarted = false;
    bool m_ReportsOnClose = false;
    bool m_ReportsOnPause = false;
    bool m_RecordFailed = false;
    bool m_TestAds = false;
    std::string m_Cookies = "{}", m_Keywords = "{}"; // JSON objects
    std::set<std::string> m_Available;
};

StatwiseHalf& GetStatwiseHalf();

// The half's entry points, registered by the shell under the binding's "_statwise..." names.
extern "C" {
void StatwiseHalfStartSession(const char* apiKey);
void StatwiseHalfLogEvent(const char* name, int timed);
void StatwiseHalfLogEventWithParameters(const char* name, const char* parameters, int timed);
void StatwiseHalfEndTimedEvent(const char* name, const char* parameters);
void StatwiseHalfSetAge(int age);
void StatwiseHalfSetGender(const char* gender);
void StatwiseHalfSetUserId(const char* userId);
void StatwiseHalfSetSessionReportsOnCloseEnabled(int enabled);
void StatwiseHalfSetSessionReportsOnPauseEnabled(int enabled);
void StatwiseHalfAdsInitialize(int testAds);
void StatwiseHalfAdsSetUserCookies(const char* cookies);
void StatwiseHalfAdsClearUserCookies();
void StatwiseHalfAdsSetKeywords(const char* keywords);
void StatwiseHalfAdsClearKeywords();
void StatwiseHalfFetchAdForSpace(const char* space, int size);
int StatwiseHalfIsAdAvailableForSpace(const char* space, int size);
void StatwiseHalfFetchAndDisplayAdForSpace(const char* space, int size);
void StatwiseHalfDisplayAdForSpace(const char* space, int size);
void StatwiseHalfRemoveAdFromSpace(const char* space);
}
