// Engine start and shutdown around the serializer: the two initialisation phases, the loading of
// the global game managers from the main data file, the binding of every manager slot to exactly
// one manager, and the destruction of every object at clean-up.
#pragma once

#include <string>

class LoadedObjectActivationQueue;

// Start-up steps that belong to subsystems not linked here (render textures, screen, GUI,
// shaders). Each reports success; a null step is skipped.
struct EngineInitializationSteps
{
    bool (*createTemporaryRenderTexturePool)() = nullptr;
    bool (*createScreenManager)() = nullptr;
    bool (*initGUIManager)() = nullptr;
    bool (*initializeShaderGlobals)() = nullptr;
    bool (*createDefaultShader)() = nullptr;
    // Clean-up counterparts, called in the clean-up order.
    void (*finishRendering)() = nullptr;
    void (*unloadDefaultShader)() = nullptr;
    void (*destroyTemporaryRenderTexturePool)() = nullptr;
    void (*cleanupGUIManager)() = nullptr;
    void (*releaseCursorRecord)() = nullptr;
    void (*releaseScreenManager)() = nullptr;
};
void SetEngineInitializationSteps(const EngineInitializationSteps& steps);
// The record itself, so that each subsystem sets its own steps without touching the others'.
EngineInitializationSteps& GetEngineInitializationSteps();

// Engine start without graphics; false, with the failed step logged, when a step fails.
bool InitializeEngine();
// The graphics-dependent start, once; a second call reports success and does nothing.
bool InitializeEngineGraphics();
bool IsEngineGraphicsInitialized();

// The five managers needed before graphics (player settings, input, build, render, quality).
// Empty on success, else the error text.
std::string PreloadGlobalManagers(const std::string& path);
// Every global manager slot from the file, or a fresh manager where the file has none; then the
// slots are verified and the instance-ID ranges reserved. Empty on success, else the error text.
std::string PlayerLoadGlobalManagers(const std::string& path);
// Binds each slot to the one live manager derived from its class; reports missing and duplicate
// global managers in the text, which is empty when all is well.
std::string VerifyAndBindGlobalManagers();
// Awakens and clears the queue's managers, then binds each slot to the live manager of exactly
// its class, creating missing ones and logging duplicates.
void BindGameManagers(LoadedObjectActivationQueue& queue);

void CleanupEngine();
void DestroyAllObjects();
