/*
 * Fills a table of OpenGL ES entry points through eglGetProcAddress and answers questions about
 * what the context offers. GLESFunctionList.h is included once per pass with different macro
 * definitions, so loading and checking walk the same list. LoadGLESFunctions has to run before the
 * table is used; HasGLES1Functions then inspects the pointers it stored.
 */
#include "Platform/EAGL/GLESFunctions.h"

#include "Runtime/Utilities/LogAssert.h"

#include <EGL/egl.h>

#include <cstring>
#include <string>

GLESFunctions& GLES2()
{
    static GLESFunctions table;
    return table;
}

// A non-null address does not prove support, as EGL may return one for a function the context
// lacks. Check the extension string as well.
void* LookUpGLESFunction(const char* name)
{
    if (name == nullptr || name[0] == '\0')
        return nullptr;
    return reinterpret_cast<void*>(eglGetProcAddress(name));
}

// Goes on after a missing core function, so the remaining entries are still filled, but logs just
// the first. A missing ES 1.1 function leaves its entry null and does not change the result.
bool LoadGLESFunctions(GLESFunctions& table)
{
    bool complete = true;
#define MIREL_GLES2_FUNCTION(ret, name, params, args)                                                     \
    table.name = reinterpret_cast<ret(GL_APIENTRY*) params>(LookUpGLESFunction(#name));                  \
    if (table.name == nullptr && complete)                                                               \
    {                                                                                                    \
        ErrorString(std::string("LoadGLESFunctions: entry point '") + #name + "' not found");            \
        complete = false;                                                                                \
    }
#define MIREL_GLES1_FUNCTION(ret, name, params, args)                                                     \
    table.name = reinterpret_cast<ret(GL_APIENTRY*) params>(LookUpGLESFunction(#name));
#include "Platform/EAGL/GLESFunctionList.h"
#undef MIREL_GLES1_FUNCTION
#undef MIREL_GLES2_FUNCTION
    return complete;
}

bool HasGLES1Functions(const GLESFunctions& table)
{
// Expands to nothing, so core entries are passed over in this walk.
#define MIREL_GLES2_FUNCTION(ret, name, params, args)
#define MIREL_GLES1_FUNCTION(ret, name, params, args)                                                     \
    if (table.name == nullptr)                                                                           \
    {                                                                                                    \
        ErrorString(std::string("HasGLES1Functions: entry point '") + #name + "' not found");            \
        return false;                                                                                    \
    }
#include "Platform/EAGL/GLESFunctionList.h"
#undef MIREL_GLES1_FUNCTION
#undef MIREL_GLES2_FUNCTION
    return true;
}

bool MatchGLExtension(const char* extensions, const char* name)
{
    if (extensions == nullptr || name == nullptr || name[0] == '\0' || std::strchr(name, ' ') != nullptr)
        return false;
    const size_t length = std::strlen(name);
    // A hit inside a longer name does not end the search. For "GL_OES_depth" in "GL_OES_depth24
    // GL_OES_depth", the hit at 0 is followed by '2' and rejected; the one at 15 follows a space
    // and ends the string, so it matches.
    for (const char* found = std::strstr(extensions, name); found != nullptr; found = std::strstr(found + 1, name))
    {
        const bool startsToken = found == extensions || found[-1] == ' ';
        const char after = found[length];
        if (startsToken && (after == '\0' || after == ' '))
            return true;
    }
    return false;
}

// Gives false while glGetString is not loaded, since the null text fails the match.
bool HasGLESExtension(const char* name)
{
    const GLubyte* text = GLES2().glGetString ? GLES2().glGetString(GL_EXTENSIONS) : nullptr;
    return MatchGLExtension(reinterpret_cast<const char*>(text), name);
}
