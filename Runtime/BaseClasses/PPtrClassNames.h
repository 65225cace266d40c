// Class names for PPtrs that a lower layer holds to classes defined above it: the lower layer
// declares the class, this header names it, and the class's own header includes this one.
#pragma once

#include "Runtime/BaseClasses/PPtr.h"

class Texture2D;
template<>
struct PPtrClassName<Texture2D>
{
    static const char* Get() { return "Texture2D"; }
};
