// Pushes arbitrary bytes as a procedural package, twice (so that identifiers collide and are
// renamed), shuffles and fixes what the package offers, links, and renders every output small.
#include "Platform/ProceduralKit/ProceduralKit.h"
#include "Tests/Fuzz/FuzzSupport.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace
{
// Shared state rather than a local, because the Rename callback is handed no pointer through which
// it could reach the caller's data.
std::vector<unsigned> g_Outputs;
void Rename(unsigned kind, unsigned, unsigned newUID)
{
    // Only renames of kind 0 are kept, and only by their new UID; the old one is dropped.
    if (kind == 0)
        g_Outputs.push_back(newUID);
}

void Check(bool condition)
{
    // An ordinary function, so the calls passed to it run in every build, as they would not inside
    // an assert compiled out.
    if (!condition)
        std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QuietFuzzConsole();
    SubstanceLinkerContext* linkerContext = nullptr;
    SubstanceLinkerHandle* linker = nullptr;
    Check(substanceLinkerContextInit(&linkerContext, kSubstanceAPIVersion, kSubstancePlatformCode) == 0);
    Check(substanceLinkerContextSetCallback(linkerContext, kSubstanceCallbackIdentifierChange, &Rename) == 0);
    Check(substanceLinkerHandleInit(&linker, linkerContext) == 0);
    // The list outlives one call, so UIDs of the previous input must go before a push can report
    // new ones.
    g_Outputs.clear();
    // A refused package skips to the releases at the end.
    if (substanceLinkerHandlePushAssemblyMemory(linker, data, size) == 0)
    {
        FuzzInputAccepted();
        substanceLinkerHandlePushAssemblyMemory(linker, data, size);
        SubstanceContext* context = nullptr;
        Check(substanceContextInit(&context) == 0);
        // The first linked description lists the inputs and tells which outputs exist.
        const void* bytes = nullptr;
        size_t linkedSize = 0;
        SubstanceHandle* handle = nullptr;
        if (substanceLinkerHandleLink(linker, &bytes, &linkedSize) == 0 &&
            substanceHandleInit(&handle, context, bytes, linkedSize, nullptr) == 0)
        {
            SubstanceInputDesc desc;
            for (unsigned i = 0; substanceHandleGetInputDesc(handle, i, &desc) == 0; ++i)
            {
                // Input 2, for example, is fixed to {2, 3, 0, 0}; odd inputs stay unfixed.
                const int32_t values[4] = {int32_t(i), 3, 0, 0};
                if (i % 2 == 0)
                    substanceLinkerHandleSetConstant(linker, desc.uid, values);
            }
            // The second link reuses this handle variable, so the first handle has to be released
            // here.
            substanceHandleRelease(handle);
        }
        // Shuffles of every UID the renames reported and of small UIDs the package may hold.
        for (unsigned uid = 0; uid < 32; ++uid)
            g_Outputs.push_back(uid);
        std::vector<unsigned> shuffled;
        for (unsigned uid : g_Outputs)
        {
            // The channels are taken in reverse: 0 to 3 name 3, 2, 1, 0 of the same UID.
            SubstanceShuffleDesc desc{};
            for (int c = 0; c < 4; ++c)
                desc.channels[c] = {uid, 3 - c, 0.5f, 0.25f};
            desc.useFloats = int(uid & 1);
            unsigned made = 0;
            // Guessed UIDs may be refused; only shuffles that were made are remembered, which lets
            // their renders be checked strictly below.
            if (substanceLinkerHandleCreateShuffledOutput(linker, &made, 0, 0, 2, &desc) == 0)
                shuffled.push_back(made);
        }
        substanceLinkerHandleSelectOutputs(linker, 2, 0);
        for (unsigned uid : g_Outputs)
            substanceLinkerHandleSelectOutputs(linker, 1, uid);
        if (substanceLinkerHandleLink(linker, &bytes, &linkedSize) == 0)
        {
            // A link may fail, but data it did produce must load.
            Check(substanceHandleInit(&handle, context, bytes, linkedSize, nullptr) == 0);
            // 4 x 4 pixels of 4 bytes, 64 in all; it must grow with the render size below.
            uint8_t pixels[4 * 4 * 4];
            // Results are ignored here, as a UID from 0 to 31 may name no output.
            for (unsigned uid : g_Outputs)
                substanceHandleRender(handle, uid, 4, 4, pixels);
            for (unsigned uid : shuffled)
                Check(substanceHandleRender(handle, uid, 4, 4, pixels) == 0);
            substanceHandleRelease(handle);
        }
        Check(substanceContextRelease(context) == 0);
    }
    Check(substanceLinkerHandleRelease(linker) == 0);
    Check(substanceLinkerContextRelease(linkerContext) == 0);
    return 0;
}
