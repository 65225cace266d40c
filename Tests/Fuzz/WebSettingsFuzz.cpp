// Reads one input as a settings file's text. Whatever it holds, the web settings that come out
// have positive time-outs (a refused value keeps its default).
#include "Platform/Web/WebSettings.h"
#include "Tests/Fuzz/FuzzSupport.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QuietFuzzConsole();
    bool parsed = false;
    const WebSettings settings =
        ParseWebSettings(std::string(reinterpret_cast<const char*>(data), size), "fuzz input", &parsed);
    if (!(settings.connectTimeout > 0.0) || !(settings.noProgressTimeout > 0.0))
        __builtin_trap();
    if (parsed)
        FuzzInputAccepted();
    return 0;
}
