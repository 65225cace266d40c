// Frames whose pixels nobody sees, drawn without pixel work: a headless run that keeps only some of
// its frames (its shots) still runs every engine step and issues every draw, but while pixels are
// discarded the rasteriser touches none, because the scissor test is held on over an empty box.
// The engine's own scissor requests are kept meanwhile and put back when pixels count again, so
// the graphics device's state cache never disagrees with the context.
// Supports: the scissor enable, box and query of the current context, one context at a time.
#pragma once

struct GLESFunctions;

// Turns the discarding on or off for the context current now. The first call wraps the table's
// scissor entry points (again after the table was reloaded); with `discarded` false and nothing
// wrapped it does nothing.
void SetPixelsDiscarded(GLESFunctions& table, bool discarded);
// The same for the process's table (GLES2()), the one the engine draws through.
void SetPixelsDiscarded(bool discarded);

// Whether the table's context draws no pixels now.
bool ArePixelsDiscarded();
