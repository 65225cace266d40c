#pragma once
// What the EAGL layer takes of the shell's window: the native handles a window surface is made
// on. The one header of the shell that the EAGL layer sees; it names no SDL or X11 type.

struct ShellNativeWindow
{
    void* display = nullptr;  // the X11 display (an Xlib Display*); null without an X11 window
    unsigned long window = 0; // the X11 window; 0 without one
};
