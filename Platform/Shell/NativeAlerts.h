#pragma once
// The game's system alerts: three kinds, each a title, a message, a cancel button (index 0) and
// further buttons (index 1, 2). The answer goes to the scripts through the native message queue,
// to the object "iPhoneUtilities": "DidDismissWithButtonIndex" with the button's index in decimal,
// or "AlertViewCanceled" with "" when the alert closed without a button.
//
// Who answers: the service script's "alerts" section when it names the kind, else a person at the
// presenter (the windowed shell's message box), else nobody: a headless alert is cancelled. Every
// answer is posted at the start of a later frame (the next one unless the script gives a delay),
// so the scripts see it in that frame's message delivery, never in the frame that showed it.
//
//   "alerts": {"<kind>": {"button": <index> | "cancel", "delay": <frames, 1 or more>}, ...}

#include <string>
#include <vector>

struct NativeAlertText
{
    const char* title;
    const char* message;
    const char* cancelButton;     // index 0
    const char* otherButtons[2];  // index 1, 2
    int otherButtonCount;
};

// The alert of a kind, or null for a kind outside 0 to 2.
const NativeAlertText* GetNativeAlertText(int kind);

extern const char kNativeAlertsObjectName[]; // "iPhoneUtilities"

class NativeAlerts
{
public:
    // Shows the alert to a person and returns the index of the button pressed, or -1 when it
    // closed without one. Called on the main thread; may block until answered.
    typedef int (*Presenter)(const NativeAlertText& alert, void* user);
    // Null: nobody to ask (headless).
    void SetPresenter(Presenter presenter, void* user);

    // The service script's "alerts" section (JSON text; empty for none). Entries that are not
    // answers the alert can have are logged one by one and left out; false when any was.
    bool Configure(const std::string& section);

    // Shows the alert of `kind`; false, showing nothing, for a kind outside 0 to 2.
    bool Show(int kind);
    // Once a frame, before its player loop: posts the answers whose frame has come.
    void Tick();
    // Alerts shown whose answer has not been posted yet.
    size_t GetWaitingCount() const { return m_Waiting.size(); }
    // The first of them, the one on the screen; null when none waits.
    const NativeAlertText* GetShownAlert() const { return m_Waiting.empty() ? nullptr : GetNativeAlertText(m_Waiting.front().kind); }
    // Forgets the scripted answers and the waiting alerts (tests, and shut-down).
    void Reset();

private:
    struct Answer
    {
        bool cancel = true;
        int button = 0;
        int delayFrames = 1;
    };
    struct Waiting
    {
        Answer answer;
        int framesLeft;
        int kind;
    };
    Presenter m_Presenter = nullptr;
    void* m_PresenterUser = nullptr;
    bool m_Scripted[3] = {false, false, false};
    Answer m_ScriptedAnswers[3];
    std::vector<Waiting> m_Waiting; // in showing order
};

// The process's alerts.
NativeAlerts& GetNativeAlerts();

// The windowed shell's presenter: a modal message box over the display (no parent window). Its
// Return key presses button 1, its Escape key the cancel button; -1 when SDL cannot show it or it
// was closed without a button.
int ShowNativeAlertInMessageBox(const NativeAlertText& alert, void* user);
