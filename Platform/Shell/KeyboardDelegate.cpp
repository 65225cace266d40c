/*
 * Runs one keyboard request at a time. ShowKeyboard packs the settings for Show, which fills one
 * of two reusable inputs and makes it first responder; the host is told, and the system keyboard's
 * answers come back through three notification observers that place or hide the views. Return,
 * Done and Cancel all end in Hide, which leaves the text readable for polling until it is wiped.
 * The host, the requested input-hidden setting and the keyboard area live outside the delegate, so
 * they outlast it.
 */
#include "Platform/Shell/KeyboardDelegate.h"
#include "Runtime/Utilities/HookDeclarations.h"

#include "Platform/Shell/NotificationCenter.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"

#include <cmath>

namespace
{
// Owned here: made by Initialize or Instance and freed by Release.
KeyboardDelegate* g_Instance = nullptr;
// Not owned, and may be null at any time, so each use checks it first.
KeyboardShellHost* g_Host = nullptr;
// Shell-wide: the input-hidden setting the engine asked for, applied to every request, and the
// keyboard area.
bool g_RequestedInputHidden = false;
KeyboardRect g_KeyboardArea;

const float kToolbarHeight = 48.0f;
// The text field leaves room for the toolbar's Done and Cancel buttons.
const float kToolbarButtonsWidth = 154.0f;

KeyboardRect Rect(float x, float y, float width, float height)
{
    KeyboardRect rect;
    rect.x = x;
    rect.y = y;
    rect.width = width;
    rect.height = height;
    return rect;
}

// A UTF-8 continuation byte: 10xxxxxx.
bool IsContinuation(char c)
{
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// The cast is unchecked: whoever posts one of the three notifications must pass a
// KeyboardNotification or null. Null comes through as null, which the handlers accept.
const KeyboardNotification* AsNotification(const void* object)
{
    return static_cast<const KeyboardNotification*>(object);
}
} // namespace

const char* const kKeyboardDidShowNotification = "UIKeyboardDidShowNotification";
const char* const kKeyboardWillHideNotification = "UIKeyboardWillHideNotification";
const char* const kKeyboardDidChangeFrameNotification = "UIKeyboardDidChangeFrameNotification";

void WipeKeyboardText(KeyboardText& text)
{
    // Growing to the capacity zeroes the bytes past the text too; the short-string storage is
    // inside the object and is zeroed the same way.
    text.resize(text.capacity(), '\0');
    // Volatile keeps the compiler from dropping writes that nothing reads afterwards. The clear
    // must come last, as it only resets the length and would leave the loop nothing to zero.
    volatile char* bytes = &text[0];
    for (size_t i = 0; i < text.size(); ++i)
        bytes[i] = '\0';
    text.clear();
}

DECLARE_ENGINE_HOOK(SetKeyboardShellHost);
void SetKeyboardShellHost(KeyboardShellHost* host)
{
    // An input that is already first responder is not announced to the new host. Set null before
    // destroying a host, because even Release may still call it.
    g_Host = host;
}

KeyboardShellHost* GetKeyboardShellHost()
{
    return g_Host;
}

// ---- the instance --------------------------------------------------------------------------

void KeyboardDelegate::Initialize()
{
    if (g_Instance)
    {
        ErrorString("[KeyboardDelegate Initialize] called after creating keyboard");
        return;
    }
    g_Instance = new KeyboardDelegate();
}

KeyboardDelegate& KeyboardDelegate::Instance()
{
    if (!g_Instance)
        g_Instance = new KeyboardDelegate();
    return *g_Instance;
}

KeyboardDelegate* KeyboardDelegate::InstanceIfExists()
{
    return g_Instance;
}

void KeyboardDelegate::Release()
{
    KeyboardDelegate* instance = g_Instance;
    // Cleared before the delete, so anything the host calls while the destructor runs finds no
    // instance instead of a half-destroyed one.
    g_Instance = nullptr;
    delete instance;
}

KeyboardDelegate::KeyboardDelegate()
{
    if (g_Instance)
        ErrorString("You can have only one instance of KeyboardDelegate");

    // Starting frames only. PositionInput later replaces them all except the text field's x, y and
    // height, which keep the values given here.
    m_TextView.frame = Rect(0, 480, 480, 30);
    m_TextView.fontSize = 18.0f;
    m_ViewToolbar.frame = Rect(0, 160, 320, 64);
    m_TextField.frame = Rect(0, 0, 120, 30);
    m_TextField.fontSize = 20.0f;
    m_TextField.hidden = false; // an item of its toolbar, which hides it
    m_FieldToolbar.frame = Rect(0, 160, 320, 64);

    // The callbacks capture `this`, so the tokens are kept for the destructor to remove them.
    m_Observers[0] = AddNotificationObserver(
        kKeyboardDidShowNotification, [this](const std::string&, const void* object) { KeyboardDidShow(AsNotification(object)); });
    m_Observers[1] = AddNotificationObserver(
        kKeyboardWillHideNotification, [this](const std::string&, const void* object) { KeyboardWillHide(AsNotification(object)); });
    m_Observers[2] = AddNotificationObserver(
        kKeyboardDidChangeFrameNotification, [this](const std::string&, const void* object) { KeyboardDidChangeFrame(AsNotification(object)); });
}

KeyboardDelegate::~KeyboardDelegate()
{
    // Observers go first: resigning below may make the host post a notification, which must not
    // reach an object being destroyed.
    for (int token : m_Observers)
        RemoveNotificationObserver(token);
    if (m_InputView && m_InputView->firstResponder)
        ResignFirstResponder(*m_InputView);
    WipeTexts();
    // Covers a delegate destroyed other than through Release; an extra delegate leaves the real
    // instance alone.
    if (g_Instance == this)
        g_Instance = nullptr;
}

// ---- requests ------------------------------------------------------------------------------

void KeyboardDelegate::Show(const KeyboardShowParam& param)
{
    // Hide works on the old request's input, toolbar and multi-line flag, so it must run before
    // they are replaced below.
    if (m_Active)
        Hide();
    // The previous request's texts go before this one's arrive.
    WipeTexts();
    // Without a text the initial text stays empty from the wipe, and so does the input.
    if (param.hasText)
        m_InitialText = param.text;
    m_Multiline = param.multiline;
    m_KeyboardType = param.keyboardType;

    KeyboardTextInput& input = m_Multiline ? m_TextView : m_TextField;
    if (!m_Multiline)
        m_TextField.placeholder = param.placeholder;
    input.text = m_InitialText;
    input.keyboardType = param.keyboardType;
    input.autocorrectionType = param.autocorrectionType;
    input.secureTextEntry = param.secure;
    input.keyboardAppearance = param.keyboardAppearance;

    // The input, its settings and its toolbar must be in place before BecomeFirstResponder: the
    // host receives the input, and a KeyboardDidShow posted in answer is ignored while m_InputView
    // is null.
    m_InputView = &input;
    m_Toolbar = m_Multiline ? &m_ViewToolbar : &m_FieldToolbar;
    m_Toolbar->inSuperview = true;
    if (m_Multiline)
        m_TextView.inSuperview = true;

    BecomeFirstResponder(input);
    // Set after the host call, so whatever a notification did to these flags meanwhile is
    // overwritten and the request starts active and unfinished.
    m_Done = false;
    m_Canceled = false;
    m_Active = true;

    // Depends on this request's keyboard type and multi-line flag, so it can't move above them.
    // The toolbar itself follows once a frame arrives and PositionInput runs.
    SetInputHidden(g_RequestedInputHidden);
    m_TextField.returnKeyType = m_InputHidden ? 9 : 0;
}

void KeyboardDelegate::Hide()
{
    // Called directly with no notification, so the area and the views are cleared at once; the
    // system's own notification may follow and repeats the same steps harmlessly.
    KeyboardWillHide(nullptr);
    if (m_InputView)
        ResignFirstResponder(*m_InputView);
    if (m_Multiline)
        m_TextView.inSuperview = false; // kept for the next multi-line request
    if (m_Toolbar)
        m_Toolbar->inSuperview = false;
    // Set for a cancelled request as well; IsCanceled tells the two apart. m_InputView is kept, so
    // GetText still answers after the keyboard is gone.
    m_Done = true;
}

bool KeyboardDelegate::TextFieldShouldReturn()
{
    Hide();
    return true;
}

void KeyboardDelegate::TextInputDone()
{
    Hide();
}

void KeyboardDelegate::TextInputCancel()
{
    // Set before Hide, so a host that polls while the input resigns already gets the initial text.
    m_Canceled = true;
    Hide();
}

std::string KeyboardDelegate::GetText() const
{
    // Copied by pointer and length because KeyboardText, with its own allocator, is a different
    // type from std::string.
    if (m_Canceled)
        return std::string(m_InitialText.c_str(), m_InitialText.size());
    if (!m_InputView)
        return std::string();
    return std::string(m_InputView->text.c_str(), m_InputView->text.size());
}

void KeyboardDelegate::SetText(const std::string& text)
{
    // Ignored before the first request. The initial text isn't touched, so a later Cancel still
    // goes back to it.
    if (m_InputView)
        m_InputView->text.assign(text.c_str(), text.size());
}

void KeyboardDelegate::SetInputHidden(bool hidden)
{
    // The number pad, the phone pad and the name-phone pad always keep their text line.
    const bool padKeeps = m_KeyboardType == 4 || m_KeyboardType == 5 || m_KeyboardType == 6;
    // With `hidden` true, a one-line request of type 0 hides its line, while type 5 or a
    // multi-line request keeps it. This only decides; UpdateInputHidden applies the result to the
    // views.
    m_InputHidden = hidden && !m_Multiline && m_KeyboardType < 8 && !padKeeps;
}

void KeyboardDelegate::UpdateInputHidden()
{
    m_TextField.returnKeyType = m_InputHidden ? 9 : 0;
    if (m_Toolbar)
        m_Toolbar->hidden = m_InputHidden;
}

// `x` and `y` are the keyboard's top left corner; only the size is taken from `keyboard`, since
// KeyboardDidShow passes bounds whose origin is not the position on the view.
void KeyboardDelegate::PositionInput(const KeyboardRect& keyboard, float x, float y)
{
    if (m_Multiline)
    {
        // Stacked upwards from the keyboard: with its top at 200, the toolbar starts at 152 and a
        // text view 100 high at 52. Without a host the density is 0, which selects the height of
        // 100.
        m_ViewToolbar.frame = Rect(0, y - kToolbarHeight, keyboard.width, kToolbarHeight);
        const float dpi = g_Host ? g_Host->GetScreenDpi() : 0.0f;
        const float height = dpi > 300.0f ? 75.0f : 100.0f;
        m_TextView.frame = Rect(0, y - kToolbarHeight - height, keyboard.width, height);
        m_TextView.hidden = false;
    }
    else
    {
        // Fractions are cut off: a status bar of 20.5 counts as 20, so a keyboard top at 200 puts
        // the toolbar at 200 - 48 - 20 = 132.
        const float statusBar = std::trunc(g_Host ? g_Host->GetStatusBarHeight() : 0.0f);
        m_FieldToolbar.frame = Rect(0, y - kToolbarHeight - statusBar, keyboard.width, kToolbarHeight);
        m_TextField.frame.width = keyboard.width - kToolbarButtonsWidth;
    }
    g_KeyboardArea = Rect(x, y, keyboard.width, keyboard.height);
    UpdateInputHidden();
}

// ---- the system keyboard's notifications ----------------------------------------------------

void KeyboardDelegate::KeyboardDidShow(const KeyboardNotification* notification)
{
    if (!notification || !notification->hasUserInfo || !m_InputView)
        return;
    // This notification gives the centre, so half the size is taken off to get the corner: a 480
    // by 160 keyboard centred on (240, 240) starts at (0, 160).
    const float cx = notification->hasCenterEnd ? notification->centerEndX : 0.0f;
    const float cy = notification->hasCenterEnd ? notification->centerEndY : 0.0f;
    const KeyboardRect& bounds = notification->bounds;
    PositionInput(bounds, cx - bounds.width / 2, cy - bounds.height / 2);
    m_Active = true;
}

void KeyboardDelegate::KeyboardDidChangeFrame(const KeyboardNotification* notification)
{
    m_Active = true;
    // A notification that carries no frame moves nothing.
    if (!notification || !notification->hasUserInfo)
        return;
    const KeyboardRect& frame = notification->frameEnd;
    const float viewHeight = g_Host ? g_Host->GetMainViewHeight() : 0.0f;
    // A top edge exactly at the view's height already counts as gone, as nothing of the keyboard
    // would show. Without a host the height is 0, so a frame at y 0 or more lands here.
    if (frame.y >= viewHeight)
    {
        // The keyboard went below the view: off screen.
        m_Active = false;
        if (m_Toolbar)
            m_Toolbar->hidden = true;
        m_TextView.hidden = true;
        return;
    }
    // No centre arithmetic here: the end frame already holds its top left corner.
    PositionInput(frame, frame.x, frame.y);
}

void KeyboardDelegate::KeyboardWillHide(const KeyboardNotification*)
{
    // Hides and deactivates without finishing the request: m_Done and the first responder stay as
    // they are unless Hide was the caller.
    g_KeyboardArea = KeyboardRect();
    if (m_InputView)
    {
        if (m_Toolbar)
            m_Toolbar->hidden = true;
        m_TextView.hidden = true;
    }
    m_Active = false;
}

// ---- re-orientation ------------------------------------------------------------------------

void KeyboardDelegate::StartReorientation()
{
    // m_Active is left set, because FinishReorientation acts only on an active input; a keyboard
    // that goes away in between stays away.
    KeyboardDelegate* self = g_Instance;
    if (!self || !self->m_Active)
        return;
    if (self->m_Multiline)
        self->m_TextView.hidden = true;
    if (self->m_Toolbar)
        self->m_Toolbar->hidden = true;
}

void KeyboardDelegate::FinishReorientation()
{
    KeyboardDelegate* self = g_Instance;
    if (!self || !self->m_Active)
        return;
    if (self->m_Multiline)
        self->m_TextView.hidden = false;
    if (self->m_Toolbar)
        self->m_Toolbar->hidden = false;
    if (KeyboardTextInput* input = self->InputInUse())
    {
        // Resigning first makes the host see a full round, going and coming up again, instead of a
        // second announcement for an input that never left.
        self->ResignFirstResponder(*input);
        self->BecomeFirstResponder(*input);
    }
}

// ---- typing --------------------------------------------------------------------------------

void KeyboardDelegate::InsertText(const std::string& utf8)
{
    // Keys that arrive after Done or Cancel are dropped, since Hide has resigned the input; the
    // finished text can't change by typing.
    if (m_InputView && m_InputView->firstResponder)
        m_InputView->text.append(utf8.c_str(), utf8.size());
}

void KeyboardDelegate::DeleteBackward()
{
    if (!m_InputView || !m_InputView->firstResponder || m_InputView->text.empty())
        return;
    KeyboardText& text = m_InputView->text;
    // Steps back over continuation bytes to the start of the last character: in "aé" (61 C3 A9) it
    // moves from A9 to C3, and the erase leaves "a". The test for 0 stops it at the first byte of
    // malformed text.
    size_t end = text.size() - 1;
    while (end > 0 && IsContinuation(text[end]))
        --end;
    // The removed bytes are zeroed, not only cut off.
    for (size_t i = end; i < text.size(); ++i)
        text[i] = '\0';
    text.erase(end);
}

void KeyboardDelegate::WipeTexts()
{
    WipeKeyboardText(m_InitialText);
    WipeKeyboardText(m_TextField.text);
    WipeKeyboardText(m_TextView.text);
}

void KeyboardDelegate::BecomeFirstResponder(KeyboardTextInput& input)
{
    input.firstResponder = true;
    // The input's address tells the host which kind it is, whatever m_Multiline says at that
    // moment.
    if (g_Host)
        g_Host->InputBecameFirstResponder(input, &input == &m_TextView);
}

void KeyboardDelegate::ResignFirstResponder(KeyboardTextInput& input)
{
    // Makes repeated hides harmless: the host hears of a resignation only when the input really
    // was first responder.
    if (!input.firstResponder)
        return;
    // Cleared before the host is told, so a host that calls back into Hide meets the early return
    // above instead of recursing.
    input.firstResponder = false;
    if (g_Host)
        g_Host->InputResignedFirstResponder();
}

// ---- the shell's keyboard functions ---------------------------------------------------------

void ShowKeyboard(int keyboardType, bool autocorrection, bool multiline, bool secure, bool alert, const std::string* text,
                  const std::string& placeholder, unsigned owner)
{
    KeyboardShowParam param;
    if (keyboardType < 0 || keyboardType > 7)
    {
        WarningString(Format("ShowKeyboard: keyboard type %d is not one of 0-7; the default keyboard opens", keyboardType));
        keyboardType = 0;
    }
    param.keyboardType = keyboardType;
    param.autocorrectionType = autocorrection ? 0 : 1;
    param.keyboardAppearance = alert ? 1 : 0;
    param.multiline = multiline;
    param.secure = secure;
    param.hasText = text != nullptr;
    if (text)
        param.text.assign(text->c_str(), text->size());
    param.placeholder = placeholder;
    KeyboardDelegate& keyboard = KeyboardDelegate::Instance();
    keyboard.Show(param);
    // Set after Show, so while the previous request is being hidden GetRequestOwner still names
    // its owner.
    keyboard.SetRequestOwner(owner);
    // A short text sits inside the param object itself, where the wiping allocator never sees it,
    // so it is zeroed by hand.
    WipeKeyboardText(param.text);
}

void HideKeyboard()
{
    // Hiding and polling never create the delegate; without one the text is empty and both state
    // questions answer false.
    if (KeyboardDelegate* keyboard = KeyboardDelegate::InstanceIfExists())
        keyboard->Hide();
}

std::string GetKeyboardText()
{
    KeyboardDelegate* keyboard = KeyboardDelegate::InstanceIfExists();
    return keyboard ? keyboard->GetText() : std::string();
}

bool IsKeyboardActive()
{
    KeyboardDelegate* keyboard = KeyboardDelegate::InstanceIfExists();
    return keyboard && keyboard->IsActive();
}

bool IsKeyboardDone()
{
    KeyboardDelegate* keyboard = KeyboardDelegate::InstanceIfExists();
    return keyboard && keyboard->IsDone();
}

void SetKeyboardInputHidden(bool hidden)
{
    // Remembered even without a delegate, since Show applies it to each later request; an existing
    // delegate also takes it at once.
    g_RequestedInputHidden = hidden;
    if (KeyboardDelegate* keyboard = KeyboardDelegate::InstanceIfExists())
    {
        keyboard->SetInputHidden(hidden);
        keyboard->UpdateInputHidden();
    }
}

bool GetRequestedKeyboardInputHidden()
{
    return g_RequestedInputHidden;
}

KeyboardRect GetKeyboardArea()
{
    return g_KeyboardArea;
}

void ResetKeyboardShellState()
{
    // Resets only these two values; the delegate, its texts and the host stay as they are.
    g_RequestedInputHidden = false;
    g_KeyboardArea = KeyboardRect();
}
