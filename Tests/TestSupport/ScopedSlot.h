// A test's replacement of one wiring slot (a hook, a query, a frame step), undone when the test's
// scope ends: the slot gets back whatever it held before, so no test leaves its stand-in behind.
#pragma once

#include <functional>
#include <utility>

class ScopedSlot
{
public:
    // A slot behind a setter and a getter: ScopedSlot(GetXFunction, SetXFunction, &Replacement).
    template<class Getter, class Setter, class Value>
    ScopedSlot(Getter get, Setter set, Value replacement)
    {
        auto previous = get();
        m_Restore = [set, previous] { set(previous); };
        set(replacement);
    }
    // A field of a table of steps or services: ScopedSlot(GetPlayerLoopSteps().field, &Replacement).
    template<class Field, class Value>
    ScopedSlot(Field& field, Value replacement)
    {
        Field previous = field;
        Field* where = &field;
        m_Restore = [where, previous] { *where = previous; };
        field = replacement;
    }
    ~ScopedSlot() { m_Restore(); }
    ScopedSlot(const ScopedSlot&) = delete;
    ScopedSlot& operator=(const ScopedSlot&) = delete;

private:
    std::function<void()> m_Restore;
};
