// Process-wide slots for services that other subsystems install: the navigation manager, the
// physics world's batch ray query, the active colour space and the wind-zone list.
#pragma once

#include "Runtime/Utilities/LinkedList.h"

class IRaycast;
class WindZone;

// The active colour space before the graphics device or the player settings decide it.
enum { kColorSpaceUndecided = -1 };

// The navigation module's per-frame step, which the player loop runs once per frame.
class INavMeshManager
{
public:
    virtual ~INavMeshManager() = default;
    virtual void Update() = 0;
};

INavMeshManager* GetNavMeshManager();
void SetNavMeshManager(INavMeshManager* manager);

// The physics module installs its batch query at start-up and clears it at shut-down; null while
// no physics world exists.
IRaycast* GetRaycastInterface();
void SetRaycastInterface(IRaycast* raycast);

int GetActiveColorSpace();
void SetActiveColorSpace(int colorSpace);

typedef List<ListNode<WindZone>> WindZoneList;
// The global list of wind zones, created empty on the first call; at exit the links of its
// nodes are cleared and the list is freed.
WindZoneList& GetStaticIntrusiveList();
