// Process-wide slots for services that other subsystems install: the navigation manager, the
// ray-cast interface of height-mesh queries, the active colour space and the wind-zone list.
#pragma once

#include "Runtime/Utilities/LinkedList.h"

class NavMeshManager;
class RaycastInterface;
class WindZone;

// The active colour space before the graphics device or the player settings decide it.
enum { kColorSpaceUndecided = -1 };

NavMeshManager* GetNavMeshManager();
void SetNavMeshManager(NavMeshManager* manager);

// Nothing installs one in this system, so height-mesh queries find it null and report no hit.
RaycastInterface* GetRaycastInterface();

int GetActiveColorSpace();
void SetActiveColorSpace(int colorSpace);

typedef List<ListNode<WindZone>> WindZoneList;
// The global list of wind zones, created empty on the first call; at exit the links of its
// nodes are cleared and the list is freed.
WindZoneList& GetStaticIntrusiveList();
