/*
 * Chains registrations by pushing each one at the head, then copies the chain into a vector on
 * request. The nodes live inside their registrars, which must therefore outlive any use of the
 * list.
 */
#include "Runtime/Utilities/HookDeclarations.h"

namespace
{
// Constant-initialised, so registrations from any translation unit find it ready.
const HookDeclaration* g_FirstDeclaration = nullptr;
} // namespace

HookDeclarationRegistrar::HookDeclarationRegistrar(const char* name, const char* file)
    : m_Declaration{name, file, g_FirstDeclaration}
{
    g_FirstDeclaration = &m_Declaration;
}

std::vector<const HookDeclaration*> ListDeclaredHooks()
{
    std::vector<const HookDeclaration*> hooks;
    for (const HookDeclaration* declaration = g_FirstDeclaration; declaration; declaration = declaration->next)
        hooks.push_back(declaration);
    return hooks;
}
