/*
 * Holds the one table of shell functions that the media code calls through, and a queue of
 * deferred work that RunMediaPass drains.
 */
#include "Platform/Media/MediaHost.h"
#include "Runtime/Utilities/HookDeclarations.h"

#include <vector>

namespace
{
MediaHost g_Host;
std::vector<std::function<void()>>& Work()
{
    static std::vector<std::function<void()>> work;
    return work;
}
} // namespace

DECLARE_ENGINE_HOOK(SetMediaHost);
void SetMediaHost(const MediaHost& host)
{
    g_Host = host;
}

const MediaHost& GetMediaHost()
{
    return g_Host;
}

void PerformOnNextMediaPass(std::function<void()> work)
{
    Work().push_back(std::move(work));
}

void RunMediaPass()
{
    std::vector<std::function<void()>> due;
    // The swap empties the queue before any item runs, so an item may queue more without changing
    // the vector being walked.
    due.swap(Work());
    for (std::function<void()>& work : due)
        work();
}

size_t GetQueuedMediaWork()
{
    return Work().size();
}
