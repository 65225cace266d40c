#pragma once
// The hooks that the libraries leave for a program to fill: each library registers the name of
// every hook setter it declares on the line before the setter's definition, and the registrations
// are gathered into one list while the program starts. The shipped program's wiring is checked
// against this list, so a hook that a library declares and nobody fills cannot go unnoticed.

#include <vector>

struct HookDeclaration
{
    const char* name; // the setter as the wiring names its slot, e.g. "SetScriptMessageHook"
    const char* file; // where it is declared
    const HookDeclaration* next;
};

// One registration; constructed before main, before any other code reads the list.
class HookDeclarationRegistrar
{
public:
    HookDeclarationRegistrar(const char* name, const char* file);

private:
    HookDeclaration m_Declaration;
};

// Every hook registered by the libraries linked into this program, in no particular order.
std::vector<const HookDeclaration*> ListDeclaredHooks();

#define MIREL_HOOK_DECLARATION_JOIN2(a, b) a##b
#define MIREL_HOOK_DECLARATION_JOIN(a, b) MIREL_HOOK_DECLARATION_JOIN2(a, b)
// Registers the setter named by `setter` (written as the wiring names it, namespace included).
#define DECLARE_ENGINE_HOOK(setter)                                                                                    \
    static HookDeclarationRegistrar MIREL_HOOK_DECLARATION_JOIN(s_HookDeclaration, __LINE__)(#setter, __FILE__)
