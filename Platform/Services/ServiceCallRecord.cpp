#include "Platform/Services/ServiceCallRecord.h"

#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/PlatformFolders.h"

#include <filesystem>
#include <fstream>

namespace
{
const size_t kMaxCalls = 4096;
}

void ServiceCallRecord::Configure(const std::string& sectionText)
{
    Reset();
    std::lock_guard<std::mutex> hold(m_Lock);
    m_ToFile = sectionText == "true";
    if (!sectionText.empty() && sectionText != "true" && sectionText != "false")
        ErrorString("callRecord service script: the section is neither true nor false; the calls stay in memory");
}

void ServiceCallRecord::Reset()
{
    std::lock_guard<std::mutex> hold(m_Lock);
    m_ToFile = m_FileFailed = false;
    m_Calls.clear();
}

std::string ServiceCallRecord::FilePath()
{
    const std::string caches = GetCachesDirectory();
    return caches.empty() ? std::string() : caches + "/" + kFileName;
}

void ServiceCallRecord::Record(const char* entry)
{
    const std::string name = entry ? entry : "";
    std::lock_guard<std::mutex> hold(m_Lock);
    if (m_Calls.size() >= kMaxCalls)
        m_Calls.erase(m_Calls.begin());
    m_Calls.push_back(name);
    if (!m_ToFile || m_FileFailed)
        return;
    const std::string path = FilePath();
    bool written = false;
    if (!path.empty())
    {
        std::error_code ignored;
        std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ignored);
        std::ofstream file(path, std::ios::app | std::ios::binary);
        file << name << '\n';
        written = bool(file);
    }
    if (!written)
    {
        m_FileFailed = true;
        ErrorString("ServiceCallRecord: " + (path.empty() ? std::string("no Caches folder") : path) +
                    " could not be written; the calls stay in memory");
    }
}

std::vector<std::string> ServiceCallRecord::Take()
{
    std::lock_guard<std::mutex> hold(m_Lock);
    std::vector<std::string> taken;
    taken.swap(m_Calls);
    return taken;
}

ServiceCallRecord& GetServiceCallRecord()
{
    static ServiceCallRecord record;
    return record;
}
