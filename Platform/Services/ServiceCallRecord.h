#pragma once
// The record of the local halves' entry points, by name, in the order the bindings called them:
// kept in memory (the latest 4096) and, when the service script's "callRecord" is true, also
// appended to "service-calls.txt" in Caches, one name a line, for a scripted run to compare.
// Arguments are never recorded: some are credentials.
//
//   {"callRecord": true}

#include <mutex>
#include <string>
#include <vector>

class ServiceCallRecord
{
public:
    static constexpr const char* kFileName = "service-calls.txt";

    // The section's JSON text: "true" writes the file; anything else keeps the record in memory.
    void Configure(const std::string& sectionText);
    void Reset();

    void Record(const char* entry);
    std::vector<std::string> Take();
    static std::string FilePath();

private:
    std::mutex m_Lock;
    bool m_ToFile = false;
    bool m_FileFailed = false;
    std::vector<std::string> m_Calls;
};

ServiceCallRecord& GetServiceCallRecord();

inline void RecordServiceCall(const char* entry)
{
    GetServiceCallRecord().Record(entry);
}
