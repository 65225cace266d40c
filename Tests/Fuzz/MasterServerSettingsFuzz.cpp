// Reads one input as the settings file's text for the master server's section. Whatever it
// holds, no exception leaves the reader.
#include "Runtime/Network/MasterServerInterface.h"
#include "Tests/Fuzz/FuzzSupport.h"
#include "Runtime/Utilities/LogAssert.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QuietFuzzLogAndConsole();
    MasterServerSettings settings;
    try
    {
        settings = ParseMasterServerSettings(std::string(reinterpret_cast<const char*>(data), size), "fuzz input");
    }
    catch (...)
    {
        __builtin_trap();
    }
    if (!settings.host.empty())
        FuzzInputAccepted();
    return 0;
}
