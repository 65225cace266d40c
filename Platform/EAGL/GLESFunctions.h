// The table of OpenGL ES 2.0 entry points every GL call of the engine goes through, filled from
// eglGetProcAddress when a context is created. Tests swap entries for recording wrappers.
// Supports: the ES 2.0 core functions of GLESFunctionList.h and the ES 1.1 ones listed there; optional extension functions are
// looked up by name (LookUpGLESFunction).
#pragma once

#define GL_GLES_PROTOTYPES 0
#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

struct GLESFunctions
{
#define MIREL_GLES2_FUNCTION(ret, name, params, args) ret(GL_APIENTRY* name) params = nullptr;
#include "Platform/EAGL/GLESFunctionList.h"
#undef MIREL_GLES2_FUNCTION
};

// The process-wide table (one GL client: the main thread). Valid after LoadGLESFunctions.
GLESFunctions& GLES2();

// Fills the table from eglGetProcAddress; false (logged, naming the first missing function)
// when a core entry point is missing.
bool LoadGLESFunctions(GLESFunctions& table);

// True when every OpenGL ES 1.1 entry point of the list was found (logged, naming the first
// missing one, otherwise). The ES 1.1 device needs them all.
bool HasGLES1Functions(const GLESFunctions& table);

// Address of an optional entry point (extension functions), or null.
void* LookUpGLESFunction(const char* name);

// Whether the space-separated extension list names `name` as a whole token.
bool MatchGLExtension(const char* extensions, const char* name);
// Whether the current context's extension string names the extension.
bool HasGLESExtension(const char* name);
