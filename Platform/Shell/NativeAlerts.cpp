/*
 * Turns a request for one of the fixed alerts into an answer message for the scripts. Show settles
 * the answer at once, from a scripted entry, the presenter or the cancelled default, and stores it
 * in m_Waiting with a frame countdown. Tick counts down and posts the due answers through
 * PluginSendMessage, which only queues them. Because the answer is fixed inside Show, a later
 * Configure or SetPresenter does not change alerts that already wait.
 */
#include "Platform/Shell/NativeAlerts.h"

#include "Platform/Shell/NativeMessageQueue.h"
#include "Runtime/Utilities/LogAssert.h"

#include <SDL.h>
#include <nlohmann/json.hpp>

#include <climits>
#include <string>

const char kNativeAlertsObjectName[] = "iPhoneUtilities";

namespace
{
// The position in this table is the alert's kind. The count of 3 is repeated in
// GetNativeAlertText, in Configure's key test and in the m_Scripted arrays, so a new kind must
// change them together. otherButtonCount must match the non-null otherButtons, since loops and
// range checks trust it.
const NativeAlertText kAlerts[3] = {
    {"Reset game data?", "", "Cancel", {"Reset", nullptr}, 1},
    {"Having fun? Please rate the game on the App Store.", "", "Never show this again", {"Rate it!", "Maybe later"}, 2},
    {"Game Center Disabled", "Sign in with the Game Center application to continue.", "Cancel", {"Sign in", nullptr}, 1},
};

const int kLongestDelay = 1000000;

// Index 0, the cancel button, still counts as a press and posts "0"; the cancel flag is for an
// alert without any button pressed. The std::to_string temporary may die after the call, because
// PluginSendMessage copies the text.
void PostAnswer(bool cancel, int button)
{
    if (cancel)
        PluginSendMessage(kNativeAlertsObjectName, "AlertViewCanceled", "");
    else
        PluginSendMessage(kNativeAlertsObjectName, "DidDismissWithButtonIndex", std::to_string(button).c_str());
}
} // namespace

const NativeAlertText* GetNativeAlertText(int kind)
{
    return kind >= 0 && kind < 3 ? &kAlerts[kind] : nullptr;
}

// Both pointers are kept as given and not owned, so what `user` points to must outlive every Show
// that may still call the presenter.
void NativeAlerts::SetPresenter(Presenter presenter, void* user)
{
    m_Presenter = presenter;
    m_PresenterUser = user;
}

bool NativeAlerts::Configure(const std::string& section)
{
    // Cleared before parsing, so a section that is empty or malformed leaves no answers of an
    // earlier call in force.
    for (bool& scripted : m_Scripted)
        scripted = false;
    if (section.empty())
        return true;
    // With exceptions turned off, malformed text comes back as a discarded value, which the next
    // test catches.
    const nlohmann::json root = nlohmann::json::parse(section, nullptr, false);
    if (root.is_discarded() || !root.is_object())
    {
        ErrorString("NativeAlerts: the service script's \"alerts\" is not an object; no alert is answered by it");
        return false;
    }
    bool allTaken = true;
    for (auto entry = root.begin(); entry != root.end(); ++entry)
    {
        const std::string& key = entry.key();
        const nlohmann::json& value = entry.value();
        std::string reason;
        int kind = -1;
        // The key must be a single digit: "1" gives kind 1, while "01" and "10" fail on their size
        // and leave kind at -1.
        if (key.size() == 1 && key[0] >= '0' && key[0] <= '2')
            kind = key[0] - '0';
        Answer answer;
        if (kind < 0)
            reason = "is no alert kind (0, 1 or 2)";
        else if (!value.is_object() || !value.contains("button"))
            reason = "needs {\"button\": <index> or \"cancel\"}";
        else
        {
            const nlohmann::json& button = value["button"];
            // The cancel button adds one to the count: kind 0 has 1 + 1 = 2 buttons and takes 0 or
            // 1, kind 1 has 3 and takes 0 to 2.
            const int buttons = 1 + kAlerts[kind].otherButtonCount;
            if (button.is_string() && button.get<std::string>() == "cancel")
                answer.cancel = true;
            else if (button.is_number_integer() && button.get<long long>() >= 0 && button.get<long long>() < buttons)
            {
                answer.cancel = false;
                answer.button = int(button.get<long long>());
            }
            else
                reason = "has no button " + button.dump() + " (0 to " + std::to_string(buttons - 1) + " or \"cancel\")";
            // The delay is looked at only once the button is accepted, so an entry logs one
            // reason; a bad delay drops the whole entry, not just the delay.
            if (reason.empty() && value.contains("delay"))
            {
                const nlohmann::json& delay = value["delay"];
                if (delay.is_number_integer() && delay.get<long long>() >= 1 && delay.get<long long>() <= kLongestDelay)
                    answer.delayFrames = int(delay.get<long long>());
                else
                    reason = "has the delay " + delay.dump() + ", not a frame count of 1 or more";
            }
        }
        if (!reason.empty())
        {
            ErrorString("NativeAlerts: the service script's alert '" + key + "' " + reason + "; left out");
            allTaken = false;
            continue;
        }
        m_Scripted[kind] = true;
        m_ScriptedAnswers[kind] = answer;
    }
    return allTaken;
}

bool NativeAlerts::Show(int kind)
{
    const NativeAlertText* alert = GetNativeAlertText(kind);
    if (!alert)
        return false;
    Answer answer; // nobody to ask: cancelled
    if (m_Scripted[kind])
        answer = m_ScriptedAnswers[kind];
    else if (m_Presenter)
    {
        const int button = m_Presenter(*alert, m_PresenterUser);
        // Any index the alert does not have counts as closed without a button: for kind 0, both -1
        // and 2 become a cancel, while 0 and 1 pass through.
        answer.cancel = button < 0 || button > alert->otherButtonCount;
        answer.button = answer.cancel ? 0 : button;
    }
    // The alert joins the list only after the presenter has returned, so a blocking message box
    // delays the countdown as well.
    m_Waiting.push_back({answer, answer.delayFrames, kind});
    return true;
}

void NativeAlerts::Tick()
{
    // Answers post in showing order; one posted here may not make another wait longer.
    std::vector<Waiting> still;
    std::vector<Waiting> waiting;
    // The list is emptied first, so an alert added during the loop neither invalidates the
    // iteration nor loses a frame in this Tick.
    waiting.swap(m_Waiting);
    for (Waiting& alert : waiting)
    {
        // A delay of 1 reaches 0 at the first Tick after Show, a delay of 3 at the third. An alert
        // with a shorter delay can therefore be answered before one shown earlier.
        if (--alert.framesLeft <= 0)
            PostAnswer(alert.answer.cancel, alert.answer.button);
        else
            still.push_back(alert);
    }
    // Alerts shown while posting (none today: posting runs no script) keep their place after these.
    still.insert(still.end(), m_Waiting.begin(), m_Waiting.end());
    m_Waiting.swap(still);
}

// The presenter stays installed. The old m_ScriptedAnswers stay too, but Show does not read them
// while their flags are false.
void NativeAlerts::Reset()
{
    for (bool& scripted : m_Scripted)
        scripted = false;
    m_Waiting.clear();
}

NativeAlerts& GetNativeAlerts()
{
    static NativeAlerts alerts;
    return alerts;
}

int ShowNativeAlertInMessageBox(const NativeAlertText& alert, void*)
{
    SDL_MessageBoxButtonData buttons[3];
    int count = 0;
    // SDL reports the pressed button by its id, so the ids are set to the alert's own indices: 0
    // here, i + 1 for the others. The array holds this one plus the two that otherButtons has room
    // for.
    buttons[count++] = {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, 0, alert.cancelButton};
    for (int i = 0; i < alert.otherButtonCount; ++i)
    {
        buttons[count] = {i == 0 ? Uint32(SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT) : 0u, i + 1, alert.otherButtons[i]};
        ++count;
    }
    SDL_MessageBoxData box = {};
    box.flags = SDL_MESSAGEBOX_INFORMATION;
    box.window = nullptr;
    box.title = alert.title;
    box.message = alert.message;
    box.numbuttons = count;
    box.buttons = buttons;
    int pressed = -1;
    // A non-zero result means that no box was shown; the -1 returned then makes Show record a
    // cancel, so the scripts still get an answer.
    if (SDL_ShowMessageBox(&box, &pressed) != 0)
    {
        ErrorString(std::string("NativeAlerts: the message box could not be shown: ") + SDL_GetError());
        return -1;
    }
    PrintfConsole("-> alert \"%s\" answered with button %d\n", alert.title, pressed);
    return pressed;
}
