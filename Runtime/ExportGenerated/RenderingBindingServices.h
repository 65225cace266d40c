// The graphics-device service of the rendering bindings that the shell calls: it forgets the
// device's cached render state (after outside code drew with the context) but keeps the world,
// view and projection matrices, saved on process-wide stacks of 16 entries.
#pragma once

void PushGfxMatrices();
void PopGfxMatrices();
void InvalidateGfxStateKeepMatricesInternal();
