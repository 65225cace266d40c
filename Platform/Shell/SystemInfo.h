#pragma once
// Small system services for the managed API and the shell's reports: URL opening (logged only:
// this build starts no outside program), the process's copy buffer, OS and hardware facts, MD5.

#include <cstddef>
#include <string>

// Logs the request and opens nothing.
void OpenURL(const std::string& url);

// The display's clipboard when the shell's window is on a real display; else a process-wide text,
// empty at start, shared with no other application. Any thread.
std::string GetSystemCopyBuffer();
void SetSystemCopyBuffer(const std::string& text);

// "<system name> <system version>" of the device profile.
std::string GetOperatingSystemName();
// The running processor's architecture name, "UNKNOWN" when the system gives none.
std::string GetProcessorTypeName();
// Physical memory in megabytes (rounded down), computed once.
int GetPhysicalMemoryMB();
// The engine's language number (DetectSystemLanguage).
int GetSystemLanguage();

// The MD5 digest of the bytes into `digest` (16 bytes); returns 1 (0 with a logged error if the
// digest could not be made).
int ComputeMD5(const unsigned char* data, size_t length, unsigned char digest[16]);
