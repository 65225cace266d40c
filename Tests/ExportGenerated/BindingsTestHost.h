// The binding tests' engine host: the runtime started once with the internal calls bound, a time
// manager on a manual clock and an input manager in their slots; suites reach them through here.
#pragma once

#include "Runtime/BaseClasses/InputManager.h"
#include "Runtime/BaseClasses/TimeManager.h"
#include "Runtime/ExportGenerated/InternalCallRegistry.h"
#include "Runtime/Mono/MonoManager.h"

#include <string>

MonoImage* BindingTestsImage();
MonoImage* EngineImage();
const std::string& BindingsDataFolder();
TimeManager& HostTimeManager();
InputManager& HostInputManager();
// Moves the host clock that the time manager reads.
void AdvanceHostClock(double seconds);
// The names the host binds for its own test helpers (namespace MirelTests).
const std::vector<std::string>& HostInternalCallNames();
// The host helpers of the rendering binding tests (RenderingTestHelpers.cpp).
const std::vector<InternalCallEntry>& RenderingHostCalls();
// Invokes a static method of the binding tests (namespace MirelTests); the managed exception, if
// any, is returned.
MonoObject* InvokeTestMethod(const char* className, const char* methodName, void** arguments, MonoObject** result = nullptr);
// The GUI binding tests' helpers (GUIHostCalls.cpp): a GUI manager and state for the run, passes
// driven from C#.
const std::vector<InternalCallEntry>& GUIHostCalls();
// The animation binding tests' helpers (AnimationHostCalls.cpp): events built and dispatched.
const std::vector<InternalCallEntry>& AnimationHostCalls();
void StartHostGUI();
void StopHostGUI();
