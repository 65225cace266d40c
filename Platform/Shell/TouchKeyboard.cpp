/*
 * Turns requests for an on-screen keyboard into calls on the shell's single KeyboardDelegate, and
 * passes typing on to it. Constructing a request or activating it again goes through Show, which
 * counts the show and sends the request's serial along. The state readers ask the shared keyboard
 * and not the request, so an older request sees what a newer one caused. Typing, Done and Cancel
 * act only while the input view is first responder.
 */
#include "Platform/Shell/TouchKeyboard.h"

#include "Platform/Shell/KeyboardDelegate.h"

namespace
{
int g_Requests = 0;
// Starts at 1 because owner 0 means that no request owns the keyboard.
unsigned g_NextSerial = 1;

void Show(const std::string* text, int keyboardType, bool autocorrection, bool multiline, bool secure, bool alert,
          const std::string& placeholder, unsigned serial)
{
    ShowKeyboard(keyboardType, autocorrection, multiline, secure, alert, text, placeholder, serial);
    ++g_Requests;
}

// The input that typing reaches: the current request's, while it is first responder.
KeyboardDelegate* TypingKeyboard()
{
    // InstanceIfExists is used so that stray typing finds no keyboard instead of needing one.
    KeyboardDelegate* keyboard = KeyboardDelegate::InstanceIfExists();
    const KeyboardTextInput* input = keyboard ? keyboard->GetInputView() : nullptr;
    return input && input->firstResponder ? keyboard : nullptr;
}
} // namespace

TouchKeyboard::TouchKeyboard(const std::string& text, int keyboardType, bool autocorrection, bool multiline,
                             bool secure, bool alert, const std::string& placeholder)
    : m_KeyboardType(keyboardType), m_Placeholder(placeholder), m_Autocorrection(autocorrection),
      m_Multiline(multiline), m_Secure(secure), m_Alert(alert), m_Serial(g_NextSerial++)
{
    Show(&text, keyboardType, autocorrection, multiline, secure, alert, placeholder, m_Serial);
}

TouchKeyboard::~TouchKeyboard()
{
    // What was typed into a secure request leaves the keyboard with it.
    KeyboardDelegate* keyboard = KeyboardDelegate::InstanceIfExists();
    // The serial comparison protects a newer request: if secure request 1 is freed while the owner
    // is 2, nothing is wiped. The owner is then set to 0, so the wiped keyboard belongs to nobody.
    if (m_Secure && keyboard && keyboard->GetRequestOwner() == m_Serial)
    {
        keyboard->WipeTexts();
        keyboard->SetRequestOwner(0);
    }
}

std::string TouchKeyboard::GetText() const
{
    return GetKeyboardText();
}

bool TouchKeyboard::IsDone() const
{
    return IsKeyboardDone();
}

bool TouchKeyboard::IsActive() const
{
    return IsKeyboardActive();
}

void TouchKeyboard::SetActive(bool active)
{
    // The serial stays the same on a repeated show, so the destructor's ownership test still works
    // after it. A null text marks a show without an initial text.
    if (active)
        Show(nullptr, m_KeyboardType, m_Autocorrection, m_Multiline, m_Secure, m_Alert, m_Placeholder, m_Serial);
    else
        HideKeyboard();
}

bool TouchKeyboard::IsVisible()
{
    return IsKeyboardActive();
}

void TouchKeyboard::SetInputHidden(bool hidden)
{
    SetKeyboardInputHidden(hidden);
}

void HideTouchKeyboard()
{
    HideKeyboard();
}

void TypeIntoTouchKeyboard(const std::string& utf8)
{
    if (KeyboardDelegate* keyboard = TypingKeyboard())
        keyboard->InsertText(utf8);
}

void BackspaceTouchKeyboard()
{
    if (KeyboardDelegate* keyboard = TypingKeyboard())
        keyboard->DeleteBackward();
}

void FinishTouchKeyboard()
{
    KeyboardDelegate* keyboard = TypingKeyboard();
    if (!keyboard)
        return;
    // Return in the text field; a text view has the toolbar's Done.
    if (keyboard->IsMultiline())
        keyboard->TextInputDone();
    else
        keyboard->TextFieldShouldReturn();
}

void CancelTouchKeyboard()
{
    if (KeyboardDelegate* keyboard = TypingKeyboard())
        keyboard->TextInputCancel();
}

void WipeTypedText(std::string& text)
{
    // The writes go through a volatile pointer because the compiler could otherwise drop them as
    // dead stores ahead of clear(). An empty string gives a null pointer, which the loop never
    // reads.
    volatile char* bytes = text.empty() ? nullptr : &text[0];
    for (size_t i = 0; i < text.size(); ++i)
        bytes[i] = '\0';
    text.clear();
}

TouchKeyboardView GetTouchKeyboardView()
{
    TouchKeyboardView view;
    view.requests = g_Requests;
    // The requested setting stands in until an input view exists; then the keyboard's actual state
    // replaces it.
    view.inputHidden = GetRequestedKeyboardInputHidden();
    const KeyboardDelegate* keyboard = KeyboardDelegate::InstanceIfExists();
    if (!keyboard)
        return view;
    view.active = keyboard->IsActive();
    view.done = keyboard->IsDone();
    view.canceled = keyboard->IsCanceled();
    view.text = keyboard->GetText();
    if (const KeyboardTextInput* input = keyboard->GetInputView())
    {
        view.inputHidden = keyboard->IsInputHidden();
        view.keyboardType = input->keyboardType;
        view.autocorrection = input->autocorrectionType == 0;
        view.multiline = keyboard->IsMultiline();
        view.secure = input->secureTextEntry;
        view.alert = input->keyboardAppearance == 1;
        // Only the one-line field has a placeholder.
        if (!keyboard->IsMultiline())
            view.placeholder = keyboard->GetTextField().placeholder;
    }
    return view;
}

void ResetTouchKeyboard()
{
    KeyboardDelegate::Release();
    ResetKeyboardShellState();
    // g_NextSerial keeps counting, so a request that outlives the reset never shares its serial
    // with a later one.
    g_Requests = 0;
}
