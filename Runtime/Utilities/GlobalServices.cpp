/*
 * Keeps one process-wide slot per service behind plain get and set functions. The setters store
 * the pointer as given and never delete it, so the installer keeps ownership. The wind-zone list
 * alone is created here, on first request, and freed at exit.
 */
#include "Runtime/Utilities/GlobalServices.h"

#include <cstdlib>

namespace
{
INavMeshManager* s_NavMeshManager = nullptr;
IRaycast* s_Raycast = nullptr;
int s_ActiveColorSpace = kColorSpaceUndecided;
WindZoneList* s_WindZones = nullptr;

void ReleaseWindZones()
{
    // Nodes that outlive the list must not reach back into freed memory when they unlink.
    s_WindZones->clear();
    delete s_WindZones;
    // Null again, so a later GetStaticIntrusiveList call builds a new list instead of returning
    // the freed one.
    s_WindZones = nullptr;
}
} // namespace

INavMeshManager* GetNavMeshManager()
{
    return s_NavMeshManager;
}

void SetNavMeshManager(INavMeshManager* manager)
{
    s_NavMeshManager = manager;
}

IRaycast* GetRaycastInterface()
{
    return s_Raycast;
}

void SetRaycastInterface(IRaycast* raycast)
{
    s_Raycast = raycast;
}

int GetActiveColorSpace()
{
    return s_ActiveColorSpace;
}

void SetActiveColorSpace(int colorSpace)
{
    s_ActiveColorSpace = colorSpace;
}

WindZoneList& GetStaticIntrusiveList()
{
    if (!s_WindZones)
    {
        s_WindZones = new WindZoneList();
        std::atexit(&ReleaseWindZones);
    }
    return *s_WindZones;
}
