#pragma once
// The shell around the on-screen keyboard: the main view the keyboard's input is laid out over,
// and the system keyboard, which SDL's text input stands for. An input that becomes first
// responder starts SDL's text input (typed text then arrives as text events, which go into the
// input) and brings the system keyboard up over the bottom of the view; one that resigns stops
// it. As on a device, the system keyboard's notifications reach the keyboard later: at the next
// frame's input, laid out for the view's size then.

#include "Platform/Shell/KeyboardDelegate.h"

// Creates the keyboard at launch (once per process) and connects it to the shell; SDL's text
// input stays off until an input takes it.
void InstallShellKeyboard();
void UninstallShellKeyboard();
// Once a frame, before its input: delivers the system keyboard's notifications since the last.
void DeliverShellKeyboardNotifications();

// The system keyboard's frame over a view of that size, in its points: the view's width, from
// the bottom up a height in the proportion a tablet's keyboard has (352 of 768 points in
// landscape, 264 of 1024 in portrait).
KeyboardRect SystemKeyboardFrame(float viewWidth, float viewHeight);
