#pragma once
// The engine's side of the on-screen keyboard: one request record (TouchKeyboard) per managed
// keyboard object, which shows the shell's one keyboard (KeyboardDelegate) with its settings and
// an initial text. Scripts poll the text and the done state; the shell never sends them anything.
//
// The keyboard copies everything it shows from the request, so a request may be freed at any time
// without the keyboard reading it again. Freeing a secure request wipes the keyboard's texts when
// the keyboard still shows that request; otherwise the keyboard on screen is not touched. Main
// thread only.

#include <string>

class TouchKeyboard
{
public:
    // Stores the settings and shows the keyboard with them and the text.
    TouchKeyboard(const std::string& text, int keyboardType, bool autocorrection, bool multiline, bool secure,
                  bool alert, const std::string& placeholder);
    ~TouchKeyboard();
    TouchKeyboard(const TouchKeyboard&) = delete;
    TouchKeyboard& operator=(const TouchKeyboard&) = delete;

    // The keyboard's current text (UTF-8; the initial text after Cancel); every request reports
    // the one keyboard.
    std::string GetText() const;
    // True once the request ended: Done, Return, Cancel or a hide.
    bool IsDone() const;
    bool IsActive() const;
    // true: shows the keyboard again with this request's settings and an empty text; false hides it.
    void SetActive(bool active);

    static bool IsVisible();
    // Hides the keyboard's own text line on later and current requests (where the layout allows).
    static void SetInputHidden(bool hidden);

    int GetKeyboardType() const { return m_KeyboardType; }
    const std::string& GetPlaceholder() const { return m_Placeholder; }

private:
    int m_KeyboardType;
    std::string m_Placeholder;
    bool m_Autocorrection, m_Multiline, m_Secure, m_Alert;
    unsigned m_Serial; // tells this request's show from another's
};

// Hides the keyboard (a level load does): the request in progress reads done.
void HideTouchKeyboard();

// What the shell's input and tests do to the keyboard; nothing while no input takes typing.
void TypeIntoTouchKeyboard(const std::string& utf8);
void BackspaceTouchKeyboard();
// Return (or the toolbar's Done): the request ends, its text kept.
void FinishTouchKeyboard();
// Cancel: the request ends and its text reads the initial one again.
void CancelTouchKeyboard();

// Zeroes a copy of the keyboard's text and empties it, so that no freed memory keeps it.
void WipeTypedText(std::string& text);

// What the keyboard shows, for tests and the shell's own layout.
struct TouchKeyboardView
{
    bool active = false;
    bool done = false;
    bool canceled = false;
    bool inputHidden = false;
    int keyboardType = 0;
    bool autocorrection = false, multiline = false, secure = false, alert = false;
    std::string text;
    std::string placeholder;
    int requests = 0; // shows so far in the process
};
TouchKeyboardView GetTouchKeyboardView();
// Back to no keyboard at all, as before launch (tests).
void ResetTouchKeyboard();
