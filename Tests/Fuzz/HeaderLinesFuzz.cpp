// Reads one input as a response's header block, cut after each line feed as the transfer hands
// the lines over, into the block the scripts read. Whatever the server sent, every line of the
// block is one "name: value" header with a name, and neither the block nor the status reason
// holds a CR or a NUL (which would end a line or the text for the block's readers).
#include "Platform/Web/WebConnection.h"
#include "Tests/Fuzz/FuzzSupport.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QuietFuzzConsole();
    const char* text = reinterpret_cast<const char*>(data);
    std::string header, reason;
    size_t start = 0;
    while (start < size)
    {
        const void* feed = std::memchr(text + start, '\n', size - start);
        const size_t end = feed ? size_t(static_cast<const char*>(feed) - text) + 1 : size;
        WebConnection::ReadHeaderLine(text + start, end - start, header, reason);
        start = end;
    }
    if (header.find_first_of(std::string("\r\0", 2)) != std::string::npos ||
        reason.find_first_of(std::string("\r\n\0", 3)) != std::string::npos)
        __builtin_trap();
    size_t line = 0;
    while (line < header.size())
    {
        const size_t feed = header.find('\n', line);
        const size_t colon = header.find(": ", line);
        if (feed == std::string::npos || colon == std::string::npos || colon == line || colon > feed)
            __builtin_trap();
        line = feed + 1;
    }
    if (!header.empty() || !reason.empty())
        FuzzInputAccepted();
    return 0;
}
