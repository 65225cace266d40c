#pragma once
// The shell's one on-screen keyboard: KeyboardDelegate owns the text input a request types into
// (a one-line text field inside a toolbar, or a multi-line text view above one), puts it on the
// main view, follows the system keyboard's frame and reports the text and the done and cancelled
// state. The shell never sends the text anywhere: the engine polls it.
//
// The delegate is a model of the views it owns: frames in the main view's points (origin top
// left), hidden flags, first-responder state and the inputs' settings. What stands outside it is
// the shell's KeyboardShellHost: the main view's size, the status bar, the screen's density, and
// the system keyboard, which comes up when an input becomes first responder and answers later
// with the keyboard notifications (KeyboardDidShow, KeyboardWillHide, KeyboardDidChangeFrame).
//
// Texts the player types live only in the delegate's own buffers, which zero their memory when
// they are freed or replaced; a secure request's text is wiped when its request goes or the next
// request starts. Main thread only.

#include <cstddef>
#include <memory>
#include <string>

// An allocator that zeroes what it frees, so that a typed text leaves no copy in freed memory
// when its buffer grows, shrinks or goes.
template<class T>
struct WipingAllocator
{
    typedef T value_type;
    WipingAllocator() = default;
    template<class U>
    WipingAllocator(const WipingAllocator<U>&) {}
    T* allocate(size_t count) { return std::allocator<T>().allocate(count); }
    void deallocate(T* data, size_t count)
    {
        volatile T* bytes = data;
        for (size_t i = 0; i < count; ++i)
            bytes[i] = T();
        std::allocator<T>().deallocate(data, count);
    }
    template<class U>
    bool operator==(const WipingAllocator<U>&) const { return true; }
    template<class U>
    bool operator!=(const WipingAllocator<U>&) const { return false; }
};
typedef std::basic_string<char, std::char_traits<char>, WipingAllocator<char>> KeyboardText;
// Zeroes the text's whole buffer (its short-string storage too) and empties it.
void WipeKeyboardText(KeyboardText& text);

struct KeyboardRect
{
    float x = 0.0f, y = 0.0f, width = 0.0f, height = 0.0f;
};

// What show: takes. `hasText` false stands for no text at all (the input starts empty).
struct KeyboardShowParam
{
    bool hasText = false;
    KeyboardText text;
    std::string placeholder;
    int keyboardType = 0;       // the system keyboard's layout, 0..7
    int autocorrectionType = 0; // 0 default, 1 no
    int keyboardAppearance = 0; // 0 default, 1 alert
    bool multiline = false;
    bool secure = false;
};

// One of the delegate's views.
struct KeyboardViewState
{
    KeyboardRect frame;
    bool hidden = true;
    bool inSuperview = false; // on the main view
};

// A text input: the text field or the text view.
struct KeyboardTextInput : KeyboardViewState
{
    KeyboardText text;
    std::string placeholder; // the text field's
    int keyboardType = 0;
    int autocorrectionType = 0;
    int keyboardAppearance = 0;
    int returnKeyType = 0; // 0 default, 9 done
    bool secureTextEntry = false;
    bool firstResponder = false;
    float fontSize = 0.0f;
};

// What a keyboard notification carries. A notification without user info is ignored where the
// delegate needs it.
struct KeyboardNotification
{
    bool hasUserInfo = false;
    bool hasCenterEnd = false;
    float centerEndX = 0.0f, centerEndY = 0.0f; // the keyboard's end centre
    KeyboardRect bounds;                        // the keyboard's bounds
    KeyboardRect frameEnd;                      // the end frame, in the main view's points
};

// The system keyboard's notifications, posted with a KeyboardNotification as their object.
extern const char* const kKeyboardDidShowNotification;        // "UIKeyboardDidShowNotification"
extern const char* const kKeyboardWillHideNotification;       // "UIKeyboardWillHideNotification"
extern const char* const kKeyboardDidChangeFrameNotification; // "UIKeyboardDidChangeFrameNotification"

// The shell around the delegate.
class KeyboardShellHost
{
public:
    virtual ~KeyboardShellHost() {}
    virtual float GetMainViewHeight() = 0; // points
    virtual float GetStatusBarHeight() = 0;
    virtual float GetScreenDpi() = 0;
    // The input took or gave up the first responder: the system keyboard comes up or goes, and
    // later posts its notifications to the delegate.
    virtual void InputBecameFirstResponder(const KeyboardTextInput& input, bool multiline) = 0;
    virtual void InputResignedFirstResponder() = 0;
};
// The host the delegate reports to; null (the default) brings no system keyboard up.
void SetKeyboardShellHost(KeyboardShellHost* host);
KeyboardShellHost* GetKeyboardShellHost();

class KeyboardDelegate
{
public:
    // Creates the instance; when one exists the assertion "[KeyboardDelegate Initialize] called
    // after creating keyboard" fires and the existing one stays.
    static void Initialize();
    // The instance, created on first use.
    static KeyboardDelegate& Instance();
    static KeyboardDelegate* InstanceIfExists();
    // Around an interface rotation: an active input's views hide, then show again and the input
    // takes the first responder anew, so that the system keyboard lays out for the new orientation.
    static void StartReorientation();
    static void FinishReorientation();
    // Frees the instance (tests and shut-down); its texts are wiped.
    static void Release();

    // A second delegate asserts "You can have only one instance of KeyboardDelegate" and is never
    // the instance.
    KeyboardDelegate();
    ~KeyboardDelegate();
    KeyboardDelegate(const KeyboardDelegate&) = delete;
    KeyboardDelegate& operator=(const KeyboardDelegate&) = delete;

    void Show(const KeyboardShowParam& param);
    void Hide();
    // The initial text after Cancel, else the input's current text.
    std::string GetText() const;
    void SetText(const std::string& text);
    void SetInputHidden(bool hidden);
    void UpdateInputHidden();
    void PositionInput(const KeyboardRect& keyboard, float x, float y);

    // The input's own events: Return in the text field, the toolbars' Done and Cancel.
    bool TextFieldShouldReturn();
    void TextInputDone();
    void TextInputCancel();
    // The system keyboard's notifications.
    void KeyboardDidShow(const KeyboardNotification* notification);
    void KeyboardWillHide(const KeyboardNotification* notification);
    void KeyboardDidChangeFrame(const KeyboardNotification* notification);

    // Typing into the input that is first responder: the text is inserted at the end; a
    // backspace removes the last character (a whole UTF-8 sequence). Nothing while none is.
    void InsertText(const std::string& utf8);
    void DeleteBackward();

    // The request that showed the input last (0 none), so that its text can be wiped when it goes.
    void SetRequestOwner(unsigned owner) { m_RequestOwner = owner; }
    unsigned GetRequestOwner() const { return m_RequestOwner; }
    // Wipes the initial text and both inputs' texts.
    void WipeTexts();

    bool IsActive() const { return m_Active; }
    bool IsDone() const { return m_Done; }
    bool IsCanceled() const { return m_Canceled; }
    bool IsInputHidden() const { return m_InputHidden; }
    bool IsMultiline() const { return m_Multiline; }
    int GetKeyboardType() const { return m_KeyboardType; }
    const KeyboardText& GetInitialText() const { return m_InitialText; }
    const KeyboardTextInput& GetTextView() const { return m_TextView; }
    const KeyboardTextInput& GetTextField() const { return m_TextField; }
    const KeyboardViewState& GetViewToolbar() const { return m_ViewToolbar; }
    const KeyboardViewState& GetFieldToolbar() const { return m_FieldToolbar; }
    // The input and toolbar of the current request; null before the first.
    const KeyboardTextInput* GetInputView() const { return m_InputView; }
    const KeyboardViewState* GetToolbar() const { return m_Toolbar; }

private:
    void BecomeFirstResponder(KeyboardTextInput& input);
    void ResignFirstResponder(KeyboardTextInput& input);
    KeyboardTextInput* InputInUse() { return m_InputView; }

    KeyboardTextInput m_TextView;
    KeyboardViewState m_ViewToolbar;
    KeyboardTextInput m_TextField;
    KeyboardViewState m_FieldToolbar;
    KeyboardTextInput* m_InputView = nullptr;
    KeyboardViewState* m_Toolbar = nullptr;
    KeyboardText m_InitialText;
    int m_KeyboardType = 0;
    bool m_InputHidden = false;
    bool m_Multiline = false;
    bool m_Active = false;
    bool m_Done = false;
    bool m_Canceled = false;
    unsigned m_RequestOwner = 0;
    int m_Observers[3] = {0, 0, 0}; // the system keyboard's three notifications
};

// The shell's keyboard functions the engine's requests call.
// Maps the request's settings (a type outside 0..7 opens the default keyboard with one warning;
// autocorrection true is type 0, false 1; alert false is appearance 0, true 1) and shows it.
void ShowKeyboard(int keyboardType, bool autocorrection, bool multiline, bool secure, bool alert, const std::string* text,
                  const std::string& placeholder, unsigned owner = 0);
void HideKeyboard();
std::string GetKeyboardText();
bool IsKeyboardActive();
bool IsKeyboardDone();
void SetKeyboardInputHidden(bool hidden);
bool GetRequestedKeyboardInputHidden();
// The keyboard area: the system keyboard's rectangle while it is up, zero while it is hidden.
KeyboardRect GetKeyboardArea();
// Back to the launch state: no keyboard area, the input line not hidden (tests).
void ResetKeyboardShellState();
