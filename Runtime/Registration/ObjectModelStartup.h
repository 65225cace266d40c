// The object model's start-up in one call, for the hosts that run it without the player's
// two-phase start (tests, benchmarks, fuzz targets, the data builder): the main thread's
// identity, the class list and the host's own classes, the class registry, the message handlers,
// the game-manager table and every class callback, in the order the engine runs them.
#pragma once

struct ObjectModelHost
{
    // The host's own classes, registered after the class list and before the registry is built.
    void (*registerClasses)() = nullptr;
    // Their transfer functions, registered once every class is initialised.
    void (*registerTransfers)() = nullptr;
};

// Runs once per process; later calls do nothing.
void StartObjectModel(const ObjectModelHost& host = ObjectModelHost());
