// Test helper: while alive, every entry point of the GL table is wrapped so that each call is
// recorded (name and numeric arguments) before it reaches the real driver.
#pragma once

#include "Platform/EAGL/GLESFunctions.h"

#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

// The constructor swaps the table's pointers for static wrappers, each of which records and then
// calls the saved original. Keep only one alive at a time: a second would save the first one's
// wrappers as originals, and each wrapper would then call itself without end.
class GLCallRecorder
{
public:
    struct Call
    {
        const char* name;
        std::vector<double> args; // numbers as given; pointers as 0
    };

    GLCallRecorder()
    {
        s_Original = GLES2();
        s_Active = this;
#define MIREL_GLES2_FUNCTION(ret, name, params, args) GLES2().name = &Wrap_##name;
#include "Platform/EAGL/GLESFunctionList.h"
#undef MIREL_GLES2_FUNCTION
    }
    ~GLCallRecorder()
    {
        GLES2() = s_Original;
        s_Active = nullptr;
    }
    GLCallRecorder(const GLCallRecorder&) = delete;
    GLCallRecorder& operator=(const GLCallRecorder&) = delete;

    void Clear() { m_Calls.clear(); }
    const std::vector<Call>& Calls() const { return m_Calls; }
    size_t Count() const { return m_Calls.size(); }
    size_t Count(const char* name) const
    {
        size_t count = 0;
        for (const Call& call : m_Calls)
            count += std::strcmp(call.name, name) == 0;
        return count;
    }
    // The first call of that name, or null.
    const Call* Find(const char* name) const
    {
        // The result points into m_Calls, so Clear or the next recorded call can leave it
        // dangling.
        for (const Call& call : m_Calls)
            if (std::strcmp(call.name, name) == 0)
                return &call;
        return nullptr;
    }
    // True when a call of that name had exactly these leading arguments.
    bool Has(const char* name, std::vector<double> leading) const
    {
        for (const Call& call : m_Calls)
        {
            // Trailing arguments are ignored, so {GL_TEXTURE_ENV, GL_COMBINE_ALPHA} matches
            // glTexEnvi with whatever value follows; an empty list matches on the name alone.
            if (std::strcmp(call.name, name) != 0 || call.args.size() < leading.size())
                continue;
            bool equal = true;
            for (size_t i = 0; i < leading.size(); ++i)
                equal = equal && call.args[i] == leading[i];
            if (equal)
                return true;
        }
        return false;
    }
    std::string Names() const
    {
        std::string text;
        for (const Call& call : m_Calls)
            text += std::string(call.name) + " ";
        return text;
    }

private:
    template <class T>
    static double ToNumber(T value)
    {
        // The branch is chosen at compile time because casting a pointer to double would not
        // compile. A float widens exactly, so a recorded 0.1f equals 0.1f in Has but not the
        // double 0.1.
        if constexpr (std::is_arithmetic_v<T> || std::is_enum_v<T>)
            return static_cast<double>(value);
        else
            return 0.0;
    }
    template <class... A>
    static void Record(const char* name, A... args)
    {
        if (s_Active != nullptr)
            s_Active->m_Calls.push_back(Call{name, {ToNumber(args)...}});
    }

    // The macro's args is a whole parenthesised list, so the name can't be put in front of it. It
    // travels in this object instead, which is then called with that list.
    struct Recorder
    {
        const char* name;
        template <class... A>
        void operator()(A... args) const
        {
            Record(name, args...);
        }
    };

#define MIREL_GLES2_FUNCTION(ret, name, params, args)                                                     \
    static ret GL_APIENTRY Wrap_##name params                                                            \
    {                                                                                                    \
        Recorder{#name} args;                                                                            \
        return s_Original.name args;                                                                     \
    }
#include "Platform/EAGL/GLESFunctionList.h"
#undef MIREL_GLES2_FUNCTION

    // Static because the wrappers are plain functions with no object to reach; inline lets several
    // source files include this definition.
    inline static GLESFunctions s_Original;
    inline static GLCallRecorder* s_Active = nullptr;
    std::vector<Call> m_Calls;
};
