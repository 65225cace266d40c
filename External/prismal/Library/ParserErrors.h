// Messages of one shader parse and build (errors and warnings with their lines), kept ordered
// by line and text without duplicates.
#pragma once

#include <set>
#include <string>

namespace Prismal
{
struct ParserError
{
    std::string message;
    std::string file;
    int line = 0; // -1 and 0: the message belongs to no line
    bool isWarning = false;
    bool persistent = false;

    bool operator<(const ParserError& other) const
    {
        if (line != other.line)
            return line < other.line;
        return message < other.message;
    }
};

class ParserErrors
{
public:
    typedef std::set<ParserError> Container;

    static void Add(ParserErrors& messages, const std::string& text, int line, bool isWarning, bool persistent);
    static void RemoveTransient(ParserErrors& messages);
    static bool HasErrors(const ParserErrors& messages);

    void Add(const std::string& text, int line, bool isWarning) { Add(*this, text, line, isWarning, false); }
    bool HasErrors() const { return HasErrors(*this); }
    const Container& Items() const { return m_Items; }
    size_t size() const { return m_Items.size(); }
    bool empty() const { return m_Items.empty(); }
    void clear() { m_Items.clear(); }

private:
    Container m_Items;
};
} // namespace Prismal
