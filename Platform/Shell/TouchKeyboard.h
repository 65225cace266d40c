#pragma once
// The on-screen keyboard: one keyboard for the process, which a request shows with its settings
// and an initial text, and which the shell's input types into (typed text appends, backspace
// removes the last character, Return finishes). There is no input-method composition. Scripts
// poll the text and the done state; the shell never sends them anything.
//
// A request record (TouchKeyboard) belongs to the managed keyboard object that made it. The
// keyboard copies everything it shows from the request, so a request may be freed at any time
// (its object's finaliser) without the keyboard reading it again. Main thread only, but for the
// request's destruction, which touches nothing but the record.

#include <string>

class TouchKeyboard
{
public:
    // Stores the settings and shows the keyboard with them and the text.
    TouchKeyboard(const std::string& text, int keyboardType, bool autocorrection, bool multiline, bool secure,
                  bool alert, const std::string& placeholder);
    // Frees the record; the keyboard on screen is not touched.
    ~TouchKeyboard();
    TouchKeyboard(const TouchKeyboard&) = delete;
    TouchKeyboard& operator=(const TouchKeyboard&) = delete;

    // The keyboard's current text (UTF-8); every request reports the one keyboard.
    std::string GetText() const;
    // True once the user has finished (Return) or the keyboard was hidden.
    bool IsDone() const;
    bool IsActive() const;
    // true: shows the keyboard again with this request's settings and an empty text; false hides it.
    void SetActive(bool active);

    static bool IsVisible();
    // Hides the keyboard's own text line on later and current requests.
    static void SetInputHidden(bool hidden);

    int GetKeyboardType() const { return m_KeyboardType; }
    const std::string& GetPlaceholder() const { return m_Placeholder; }

private:
    int m_KeyboardType;
    std::string m_Placeholder;
    bool m_Autocorrection, m_Multiline, m_Secure, m_Alert;
};

// Hides the keyboard (a level load does): the request in progress reads done.
void HideTouchKeyboard();

// What the shell's input and tests do to the keyboard; nothing while it is not active.
void TypeIntoTouchKeyboard(const std::string& utf8);
void BackspaceTouchKeyboard();
// Return: the request ends, its text kept.
void FinishTouchKeyboard();

// What the keyboard shows, for tests and the shell's own layout.
struct TouchKeyboardView
{
    bool active = false;
    bool done = false;
    bool inputHidden = false;
    int keyboardType = 0;
    bool autocorrection = false, multiline = false, secure = false, alert = false;
    std::string text;
    std::string placeholder;
    int requests = 0; // shows so far in the process
};
TouchKeyboardView GetTouchKeyboardView();
// Back to no keyboard shown (tests).
void ResetTouchKeyboard();
