#pragma once
// Facts about the device and the application's environment for the engine, the graphics device
// and the managed API: language, reachability, model and generation, density, versions, the
// device identifier and the idle timer. Answers come from the device profile and the host;
// every query gives a neutral value rather than failing. Cached answers are made thread-safely.

#include "Runtime/Utilities/Thread.h" // GetProcessorCount: the foundation's, which the job scheduler reads too

#include <string>

// $MIREL_HOME/Library, else $XDG_DATA_HOME/mirel/Library (~/.local/share/mirel/Library).
std::string GetLibraryDirectory();

// The engine's language number for a language code (its first two letters, any case): 0..39,
// 40 when none matches.
int SystemLanguageFromCode(const std::string& code);
// From the first preferred language of the environment (LANGUAGE, LC_ALL, LC_MESSAGES, LANG);
// 40 when none is set. Cached.
int DetectSystemLanguage();

// 0 not reachable, 2 reachable through a local network (an interface other than loopback is up);
// this machine has no carrier network, so 1 never occurs. MIREL_REACHABILITY (0, 1 or 2) answers
// in its place (tests, an offline run).
int GetInternetReachability();

const std::string& GetMachineModel();
// 1..16 for known models, 10001/10002/10003 for other iPhone/iPad/iPod models, 0 otherwise.
int DeviceGenerationFromModel(const std::string& model);
// DeviceGenerationFromModel of the profile's model, cached (until the profile is replaced).
int GetDeviceGeneration();
// The same: the name the graphics device asks by.
int DeviceGenerationFromModel();

// What Application.platform answers: the device profile's player code (8 handheld, 2 desktop).
int GetApplicationPlatformCode();

float ScreenDpiForModel(const std::string& model, float screenScale);
float ComputeScreenDpi();

// minimum <= version < maximum, comparing dotted versions number by number.
bool IsVersionInRange(const std::string& version, const std::string& minimum, const std::string& maximum);
bool IsSystemVersionInRange(const std::string& minimum, const std::string& maximum);
const std::string& GetSystemName();
const std::string& GetSystemVersion();

// 32 lowercase hex digits, stable for this installation of the system; "" when it cannot be made
// (tried again on the next call).
std::string ComputeDeviceIdentifier();

// The idle timer: true (the default) lets the screen dim.
bool GetScreenMayDim();
void SetScreenMayDim(bool mayDim);
