#pragma once
// The game's own plug-in: its two native entry points, the shell's services that answer in place
// of people and outside services (the service script), and what the application delegate hands
// on: notifications, and the window's orientation answer.

#include <string>

// The entry points, as the managed side calls them.
extern "C" void ext_ShowAlert(int kind);
extern "C" void ext_LaunchGameCenter();

// Registers both with the plug-in entry-point table; before the runtime loads the bindings.
void RegisterNativeAlertPlugin();

// Reads the service script (MIREL_SERVICE_SCRIPT) once and hands the alerts their section; a
// windowed run asks the person through a message box where the script gives no answer. The
// plug-ins' local halves answer through the message queue from here on.
void InstallShellServices(bool windowed);
void UninstallShellServices();
// Once a frame the shell starts, paused or not, before its player loop: the answers whose frame
// has come.
void TickShellServices();

// application:supportedInterfaceOrientationsForWindow: every orientation (portrait 2, upside
// down 4, both landscapes 8 and 16); the view controllers narrow it.
int SupportedInterfaceOrientationsForWindow();

// A notification line of the input script: {"remote": payload}, {"local": fields},
// {"token": "hex digits"} or {"error": "description"}; anything else is refused with one error.
// False when refused.
bool ForwardNotification(const std::string& json);
