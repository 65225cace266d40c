/*
 * Keeps a bounded list of entry-point names behind a mutex: Record appends, Take hands the list
 * over and Configure switches console output.
 */
#include "Platform/Services/ServiceCallRecord.h"

#include "Runtime/Utilities/LogAssert.h"

namespace
{
const size_t kMaxCalls = 4096;
}

void ServiceCallRecord::Configure(const std::string& sectionText)
{
    Reset();
    std::lock_guard<std::mutex> hold(m_Lock);
    // An exact comparison; empty text turns printing off without an error.
    m_Printed = sectionText == "true";
    if (!sectionText.empty() && sectionText != "true" && sectionText != "false")
        ErrorString("callRecord service script: the section is neither true nor false; the calls are not printed");
}

void ServiceCallRecord::Reset()
{
    std::lock_guard<std::mutex> hold(m_Lock);
    m_Printed = false;
    m_Calls.clear();
}

void ServiceCallRecord::Record(const char* entry)
{
    const std::string name = entry ? entry : "";
    bool printed;
    {
        std::lock_guard<std::mutex> hold(m_Lock);
        // At the limit the oldest call makes room for the new one.
        if (m_Calls.size() >= kMaxCalls)
            m_Calls.erase(m_Calls.begin());
        m_Calls.push_back(name);
        printed = m_Printed;
    }
    // Printed outside the lock, so lines from two threads may come in another order than the
    // record's.
    if (printed)
        PrintfConsole("ServiceCall %s\n", name.c_str());
}

std::vector<std::string> ServiceCallRecord::Take()
{
    std::lock_guard<std::mutex> hold(m_Lock);
    std::vector<std::string> taken;
    // The swap empties the record, so the next Take returns later calls only.
    taken.swap(m_Calls);
    return taken;
}

ServiceCallRecord& GetServiceCallRecord()
{
    static ServiceCallRecord record;
    return record;
}
