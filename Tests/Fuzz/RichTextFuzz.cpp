// Parses arbitrary text (two bytes per code unit, and the bytes as Latin-1 units) for rich-text
// tags and checks what the layout relies on: tags lie in order inside the text and nest properly.
#include "Runtime/Filters/Misc/RichText.h"
#include "Tests/Fuzz/FuzzSupport.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace
{
void Check(bool condition)
{
    if (!condition)
        std::abort();
}

void ParseAndCheck(const std::vector<uint16_t>& units)
{
    std::vector<RichTextTag> tags;
    ParseRichTextTags(units.data(), int(units.size()), tags);
    if (tags.empty())
        return;
    FuzzInputAccepted();
    Check(ValidateRichTextTags(tags));
    int previousStart = -1;
    for (const RichTextTag& tag : tags)
    {
        Check(tag.start >= previousStart && tag.start < int(units.size()));
        Check(tag.length >= 0 && tag.start + tag.length <= int(units.size()) + 1);
        previousStart = tag.start;
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QuietFuzzConsole();
    std::vector<uint16_t> latin(data, data + size);
    ParseAndCheck(latin);
    std::vector<uint16_t> wide(size / 2);
    for (size_t i = 0; i < wide.size(); ++i)
        wide[i] = uint16_t(data[2 * i] | (data[2 * i + 1] << 8));
    ParseAndCheck(wide);
    return 0;
}
