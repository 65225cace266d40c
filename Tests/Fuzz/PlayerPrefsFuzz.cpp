// Reads one input as a preferences file. Whatever it accepts must write back to a file that reads
// to the same entries and the same bytes; a refusal must leave the entries untouched and say why.
#include "Platform/Shell/PlayerPrefsFileFormat.h"
#include "Tests/Fuzz/FuzzSupport.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QuietFuzzConsole();
    const char* text = reinterpret_cast<const char*>(data);
    PlayerPrefsEntries entries;
    entries["sentinel"] = PlayerPrefsValue::Int(42);
    std::string error;
    if (!PlayerPrefsFileFormat::Read(text, size, entries, error))
    {
        if (error.empty() || entries.size() != 1 || entries.at("sentinel").intValue != 42)
            __builtin_trap();
        return 0;
    }
    FuzzInputAccepted();
    const std::string written = PlayerPrefsFileFormat::Write(entries);
    PlayerPrefsEntries reread;
    if (!PlayerPrefsFileFormat::Read(written.data(), written.size(), reread, error) || reread != entries)
        __builtin_trap();
    if (PlayerPrefsFileFormat::Write(reread) != written)
        __builtin_trap();
    return 0;
}
