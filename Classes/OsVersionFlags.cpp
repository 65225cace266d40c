#include "Classes/OsVersionFlags.h"

#include "Platform/Shell/DeviceInfo.h"
#include "Runtime/Utilities/LogAssert.h"

#include <fcntl.h>
#include <syslog.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace
{
OsVersionFlags g_Flags;

// The next dotted part as a number; `position` moves past it and its dot.
long NextPart(const std::string& text, size_t& position)
{
    if (position >= text.size())
        return 0;
    const size_t dot = text.find('.', position);
    const std::string part = text.substr(position, dot == std::string::npos ? std::string::npos : dot - position);
    position = dot == std::string::npos ? text.size() : dot + 1;
    return std::strtol(part.c_str(), nullptr, 10);
}
}

int CompareVersionTexts(const std::string& a, const std::string& b)
{
    size_t positionA = 0, positionB = 0;
    while (positionA < a.size() || positionB < b.size())
    {
        const long partA = NextPart(a, positionA);
        const long partB = NextPart(b, positionB);
        if (partA != partB)
            return partA < partB ? -1 : 1;
    }
    return 0;
}

OsVersionFlags OsVersionFlagsFor(const std::string& systemVersion)
{
    OsVersionFlags flags;
    flags.atLeast3_0 = CompareVersionTexts(systemVersion, "3.0") >= 0;
    flags.atLeast3_1 = CompareVersionTexts(systemVersion, "3.1") >= 0;
    flags.atLeast4_3 = CompareVersionTexts(systemVersion, "4.3") >= 0;
    flags.atLeast5_0 = CompareVersionTexts(systemVersion, "5.0") >= 0;
    flags.atLeast6_0 = CompareVersionTexts(systemVersion, "6.0") >= 0;
    return flags;
}

void DetectOsVersionFlags()
{
    g_Flags = OsVersionFlagsFor(GetSystemVersion());
    // A pipe or a terminal has no file position but is read all the same: only a closed or
    // unwritable standard output sends the console to the system log.
    const bool written = std::fputc('\n', stdout) != EOF && std::fflush(stdout) == 0;
    if (!written || fcntl(STDOUT_FILENO, F_GETFD) == -1)
        SetConsoleOutputCallback(&LogToSystemConsole);
}

const OsVersionFlags& GetOsVersionFlags()
{
    return g_Flags;
}

void LogToSystemConsole(int, const char* format, va_list arguments)
{
    char line[4096];
    std::vsnprintf(line, sizeof(line), format, arguments);
    syslog(LOG_NOTICE, "%s", line);
}
