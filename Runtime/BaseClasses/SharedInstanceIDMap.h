// Spans in which a thread other than the main one may create, destroy or look up objects (the
// loading thread). The main thread opens a span before such a thread may start and closes it once
// that thread is done: inside a span every lookup takes the object mutex, outside it the main
// thread's lookups take none. Spans nest.
#pragma once

void BeginSharedInstanceIDMap();
void EndSharedInstanceIDMap();
bool IsInstanceIDMapShared();
