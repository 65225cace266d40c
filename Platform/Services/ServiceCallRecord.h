#pragma once
// The record of the local halves' entry points, by name, in the order the bindings called them:
// kept in memory (the latest 4096) and, when the service script's "callRecord" is true, also
// printed on the console as "ServiceCall <name>", one line a call, for a scripted run to compare.
// Arguments are never recorded: some are credentials.
//
//   {"callRecord": true}

#include <mutex>
#include <string>
#include <vector>

class ServiceCallRecord
{
public:
    // The section's JSON text: "true" prints the calls; anything else keeps them in memory only.
    void Configure(const std::string& sectionText);
    void Reset();

    void Record(const char* entry);
    std::vector<std::string> Take();

private:
    std::mutex m_Lock;
    bool m_Printed = false;
    std::vector<std::string> m_Calls;
};

ServiceCallRecord& GetServiceCallRecord();

inline void RecordServiceCall(const char* entry)
{
    GetServiceCallRecord().Record(entry);
}
