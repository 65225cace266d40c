#include "Platform/Shell/TouchKeyboard.h"

namespace
{
// The one keyboard. The text of a secure request is wiped when the next request replaces it.
TouchKeyboardView& Keyboard()
{
    static TouchKeyboardView keyboard;
    return keyboard;
}

void Wipe(std::string& text)
{
    for (char& c : text)
        c = '\0';
    text.clear();
}

void Show(const std::string& text, int keyboardType, bool autocorrection, bool multiline, bool secure, bool alert,
          const std::string& placeholder)
{
    TouchKeyboardView& keyboard = Keyboard();
    Wipe(keyboard.text);
    keyboard.text = text;
    keyboard.placeholder = placeholder;
    keyboard.keyboardType = keyboardType;
    keyboard.autocorrection = autocorrection;
    keyboard.multiline = multiline;
    keyboard.secure = secure;
    keyboard.alert = alert;
    keyboard.active = true;
    keyboard.done = false;
    ++keyboard.requests;
}

// A UTF-8 continuation byte: 10xxxxxx.
bool IsContinuation(char c)
{
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}
} // namespace

TouchKeyboard::TouchKeyboard(const std::string& text, int keyboardType, bool autocorrection, bool multiline,
                             bool secure, bool alert, const std::string& placeholder)
    : m_KeyboardType(keyboardType), m_Placeholder(placeholder), m_Autocorrection(autocorrection),
      m_Multiline(multiline), m_Secure(secure), m_Alert(alert)
{
    Show(text, keyboardType, autocorrection, multiline, secure, alert, placeholder);
}

TouchKeyboard::~TouchKeyboard() = default;

std::string TouchKeyboard::GetText() const
{
    return Keyboard().text;
}

bool TouchKeyboard::IsDone() const
{
    return Keyboard().done;
}

bool TouchKeyboard::IsActive() const
{
    return Keyboard().active;
}

void TouchKeyboard::SetActive(bool active)
{
    if (active)
        Show(std::string(), m_KeyboardType, m_Autocorrection, m_Multiline, m_Secure, m_Alert, m_Placeholder);
    else
        HideTouchKeyboard();
}

bool TouchKeyboard::IsVisible()
{
    return Keyboard().active;
}

void TouchKeyboard::SetInputHidden(bool hidden)
{
    Keyboard().inputHidden = hidden;
}

void HideTouchKeyboard()
{
    TouchKeyboardView& keyboard = Keyboard();
    if (!keyboard.active)
        return;
    keyboard.active = false;
    keyboard.done = true;
}

void TypeIntoTouchKeyboard(const std::string& utf8)
{
    TouchKeyboardView& keyboard = Keyboard();
    if (keyboard.active)
        keyboard.text += utf8;
}

void BackspaceTouchKeyboard()
{
    TouchKeyboardView& keyboard = Keyboard();
    if (!keyboard.active || keyboard.text.empty())
        return;
    size_t end = keyboard.text.size() - 1;
    while (end > 0 && IsContinuation(keyboard.text[end]))
        --end;
    keyboard.text.erase(end);
}

void FinishTouchKeyboard()
{
    HideTouchKeyboard();
}

TouchKeyboardView GetTouchKeyboardView()
{
    return Keyboard();
}

void ResetTouchKeyboard()
{
    TouchKeyboardView& keyboard = Keyboard();
    Wipe(keyboard.text);
    keyboard = TouchKeyboardView();
}
