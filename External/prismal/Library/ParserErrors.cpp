/*
 * Fills, prunes and queries a set of shader messages in which errors and warnings share one
 * container.
 */
#include "External/prismal/Library/ParserErrors.h"

namespace Prismal
{
void ParserErrors::Add(ParserErrors& messages, const std::string& text, int line, bool isWarning, bool persistent)
{
    ParserError error;
    error.message = text;
    error.line = line;
    error.isWarning = isWarning;
    error.persistent = persistent;
    // The set compares line and text alone, so a repeat is dropped and the first one's isWarning
    // and persistent flags stay.
    messages.m_Items.insert(error);
}

void ParserErrors::RemoveTransient(ParserErrors& messages)
{
    for (auto it = messages.m_Items.begin(); it != messages.m_Items.end();)
    {
        if (!it->persistent)
            it = messages.m_Items.erase(it);
        else
            ++it;
    }
}

bool ParserErrors::HasErrors(const ParserErrors& messages)
{
    for (const ParserError& error : messages.m_Items)
        if (!error.isWarning)
            return true;
    return false;
}
} // namespace Prismal
