/*
 * Answers small system questions from SDL, the C library and OpenSSL. Both copy buffer calls take
 * one mutex and then choose, on each call, between SDL's clipboard and a string held in the
 * process, so a text stored in one place is not found in the other. The remaining calls keep no
 * state except the memory size, which is worked out once.
 */
#include "Platform/Shell/SystemInfo.h"

#include "Platform/Shell/DeviceInfo.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Mutex.h"

#include <SDL.h>
#include <openssl/evp.h>
#include <sys/sysinfo.h>
#include <sys/utsname.h>
#include <unistd.h>

namespace
{
Mutex& CopyBufferMutex()
{
    static Mutex mutex;
    return mutex;
}

// Built on first use, so it exists even for a caller that runs during static initialisation.
std::string& CopyBuffer()
{
    static std::string buffer;
    return buffer;
}

// With a real display the copy buffer is the display's clipboard; headless (SDL's offscreen
// driver, or no video at all) it stays inside the process.
bool UseDisplayClipboard()
{
    // Null until the shell's window has started SDL's video.
    const char* driver = SDL_GetCurrentVideoDriver();
    return driver && std::string(driver) != "offscreen" && std::string(driver) != "dummy";
}
}

void OpenURL(const std::string& url)
{
    LogString("OpenURL: '" + url + "' is not opened (this build starts no outside program)");
}

std::string GetSystemCopyBuffer()
{
    Mutex::AutoLock lock(CopyBufferMutex());
    if (UseDisplayClipboard())
    {
        // SDL hands over an allocated text, so it is copied before SDL_free releases it.
        char* text = SDL_GetClipboardText();
        const std::string copy = text ? text : "";
        SDL_free(text);
        return copy;
    }
    return CopyBuffer();
}

void SetSystemCopyBuffer(const std::string& text)
{
    Mutex::AutoLock lock(CopyBufferMutex());
    if (UseDisplayClipboard())
    {
        // The text passes as a C string, so the clipboard gets it only up to the first NUL. A
        // refused text is logged and not kept in the process's buffer.
        if (SDL_SetClipboardText(text.c_str()) != 0)
            ErrorString(std::string("SetSystemCopyBuffer: the clipboard refused the text (") + SDL_GetError() + ")");
        return;
    }
    CopyBuffer() = text;
}

std::string GetOperatingSystemName()
{
    return GetSystemName() + " " + GetSystemVersion();
}

std::string GetProcessorTypeName()
{
    struct utsname host;
    if (uname(&host) != 0 || host.machine[0] == '\0')
        return "UNKNOWN";
    return host.machine;
}

int GetPhysicalMemoryMB()
{
    // With 2097152 pages of 4096 bytes the product is 8589934592, and shifting by 20 gives 8192.
    // The 64-bit casts come before the multiplication, which could overflow a 32-bit long.
    static const int megabytes = [] {
        const long pages = sysconf(_SC_PHYS_PAGES);
        const long pageSize = sysconf(_SC_PAGE_SIZE);
        if (pages > 0 && pageSize > 0)
            return static_cast<int>((static_cast<unsigned long long>(pages) * static_cast<unsigned long long>(pageSize)) >> 20);
        struct sysinfo info;
        if (sysinfo(&info) == 0)
            return static_cast<int>((static_cast<unsigned long long>(info.totalram) * info.mem_unit) >> 20);
        // When both sources fail, this 0 is remembered too.
        return 0;
    }();
    return megabytes;
}

int GetSystemLanguage()
{
    return DetectSystemLanguage();
}

int ComputeMD5(const unsigned char* data, size_t length, unsigned char digest[16])
{
    unsigned int digestLength = 16;
    if (EVP_Digest(data, length, digest, &digestLength, EVP_md5(), nullptr) != 1)
    {
        ErrorString("ComputeMD5: the digest failed");
        return 0;
    }
    return 1;
}
