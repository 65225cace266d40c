// What a level switch asks of the physics subsystem: a fresh physics scene once the old scene's
// objects are gone. Physics installs its implementation; until one is installed the step is skipped.
#pragma once

class Object;

class LevelPhysicsHook
{
public:
    virtual ~LevelPhysicsHook() {}

    // PhysicsManager::RecreateScene of the manager in its game-manager slot: releases the physics
    // scenes and creates a fresh one with the current settings.
    virtual void RecreateScene(Object& physicsManager) = 0;
};

// The installed hook (borrowed; null for none).
void SetLevelPhysicsHook(LevelPhysicsHook* hook);
LevelPhysicsHook* GetLevelPhysicsHook();
