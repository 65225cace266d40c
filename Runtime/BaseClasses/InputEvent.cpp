#include "Runtime/BaseClasses/InputEvent.h"

#include <cstring>

namespace
{
char* DuplicateName(const char* name)
{
    if (!name)
        return nullptr;
    size_t length = std::strlen(name);
    char* copy = new char[length + 1];
    std::memcpy(copy, name, length + 1);
    return copy;
}
} // namespace

InputEvent::InputEvent()
    : type(kIgnore), mousePosition(0.0f, 0.0f), delta(0.0f, 0.0f), button(0), modifiers(0), pressure(0.0f),
      clickCount(0), character(0), keyCode(0), commandName(nullptr)
{
}

InputEvent::~InputEvent()
{
    delete[] commandName;
}

void InputEvent::CopyConstruct(const InputEvent& source)
{
    type = source.type;
    mousePosition = source.mousePosition;
    delta = source.delta;
    button = source.button;
    modifiers = source.modifiers;
    pressure = source.pressure;
    clickCount = source.clickCount;
    character = source.character;
    keyCode = source.keyCode;
    commandName = DuplicateName(source.commandName);
}

InputEvent& InputEvent::operator=(const InputEvent& source)
{
    // Self-assignment would free the name before duplicating it.
    if (this == &source)
        return *this;
    delete[] commandName;
    CopyConstruct(source);
    return *this;
}

void InputEvent::SetCommandName(const char* name)
{
    delete[] commandName;
    commandName = (name && name[0]) ? DuplicateName(name) : nullptr;
}

size_t InputEvent::CommandNameOffset()
{
    // The record mixes public fields with its private name, so it is not standard-layout and
    // offsetof is only conditionally supported: measure the member's place in an object instead.
    const InputEvent probe;
    return size_t(reinterpret_cast<const char*>(&probe.commandName) - reinterpret_cast<const char*>(&probe));
}
