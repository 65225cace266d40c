// The player entry points the shell calls around the frame loop: pre-initialisation, engine start
// without and with graphics, the first scene, the pause states, quit and clean-up, plus the
// player-wide settings scripts change (target frame rate, run in background).
#pragma once

#include <string>

enum PlayerPauseState
{
    kPlayerRunning = 0,
    kPlayerPausedByCaller = 1, // movie playback and the like
    kPlayerPausedBySystem = 2, // background, quitting
};

// Services of subsystems not linked here (audio, screen, managed runtime, shell). Null entries
// are skipped; each subsystem fills its own when it starts.
struct PlayerServices
{
    void (*audioSetPause)(bool paused) = nullptr;
    // Pause by the system: the cursor counts as outside and may not be locked.
    void (*screenSystemPause)() = nullptr;
    // Quit: cursor shown, outside, unlocked, locking disallowed.
    void (*screenReleaseCursor)() = nullptr;
    void (*startHardwareStatisticsReport)() = nullptr;
    void (*cleanupManagedRuntime)() = nullptr;
    void (*resetInputQueues)() = nullptr;
    void (*setDisplayLinkFrameRate)(int rate) = nullptr;
    void (*hideTouchKeyboard)() = nullptr;
    // Replaces the first scene's loading operation (tests); null queues the real one ("mainData"
    // with "sharedassets0.assets", level 0, load mode 2, must complete).
    void (*queueFirstSceneLoad)() = nullptr;
};
PlayerServices& GetPlayerServices();

void PlayerPreInitialize();
// Names what a data folder lacks of what start-up reads ("mainData", "Managed/MirelEngine.dll"),
// in one sentence; empty when nothing is missing. The shell prints it before the runtime starts.
std::string PlayerCheckDataFolder(const std::string& dataFolder);
bool PlayerInitEngineNoGraphics(const std::string& dataFolder, const std::string& applicationFolder);
bool PlayerInitEngineGraphics();
void PlayerLoadFirstScene();

int GetPlayerPause();
void SetPlayerPause(int state);

bool PlayerQuit(bool force);
bool PlayerCleanup(bool cleanupEngine, bool force);
void PlayerStaticCleanup();

// The data folder given to PlayerInitEngineNoGraphics; empty after PlayerStaticCleanup.
const std::string& GetPlayerDataFolder();

int GetTargetFrameRate();
void SetTargetFrameRate(int rate);
bool GetRunInBackground();
void SetRunInBackground(bool runInBackground);
