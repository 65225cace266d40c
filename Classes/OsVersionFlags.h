#pragma once
// What main records before anything else: which OS versions the system is at least, and where
// console lines go (standard output when it can be written, else the system log).

#include <cstdarg>
#include <string>

struct OsVersionFlags
{
    bool atLeast3_0 = false;
    bool atLeast3_1 = false;
    bool atLeast4_3 = false;
    bool atLeast5_0 = false;
    bool atLeast6_0 = false;
};

// Numeric, part by part ("4.10" is above "4.9"; a missing part counts as 0).
int CompareVersionTexts(const std::string& a, const std::string& b);
OsVersionFlags OsVersionFlagsFor(const std::string& systemVersion);

// Fills the process's flags from the device's system version, then writes one newline and, when
// standard output cannot be written (closed), makes the system log the console's sink.
void DetectOsVersionFlags();
const OsVersionFlags& GetOsVersionFlags();

// The console sink for a process without usable standard output: the formatted line goes to the
// system log.
void LogToSystemConsole(int level, const char* format, va_list arguments);
