using System.Collections.Generic;
using MirelEngine;

// The scene's tap gate: casts the pointer's ray at TapButtons and passes fired ids to the scene
// controller while all three allow flags permit; also moves the camera between named views.
// Subclasses (the level's heads-up display, the editor's play toggle, the menu's tap input) set
// TapInput.Current in their Awake; this class never does.
public class TapInput : MonoBehaviour
{
    // The touch players: there the ray is cast only while the first touch is down, going down
    // or lifting, and only the iPhone player shows no press on fire-on-press buttons.
    const int kIPhonePlatform = 8;
    const int kAndroidPlatform = 11;

    public static TapInput Current;

    public Camera rayCamera;
    public Transform cameraTransform;        // rayCamera's transform, set by Init
    public List<TapButton> buttons;          // released together by ReleaseAll; set by Init
    public TapView[] views;
    public TapView currentView;              // unset: Init takes the first view
    public string currentViewName;           // other scene code reads and may write it
    public AxisMask3 axisMask = new AxisMask3();     // the camera axes a view sets
    public AxisMask3 inverseMask = new AxisMask3();  // the axes the camera keeps, set by Init
    public TapButton pressedButton;          // under the pointer at the touch-down; may be null
    public SceneControllerBase controller;   // receiver of fired ids
    public bool isEnabled = true;            // always (allowA && allowB) ? allowC : false
    public bool allowA = true;               // menu transitions, tutorial, level controller
    public bool allowB = true;               // cleared while a modal popup is open
    public bool allowC = true;               // level, editor and menu flows

    bool m_ReportedNoController;             // a missing controller is logged once

    public bool IsEnabled { get { return isEnabled; } }
    public bool GetAllowA() { return allowA; }
    public void SetAllowA(bool allow) { allowA = allow; UpdateEnabled(); }
    public bool GetAllowB() { return allowB; }
    public void SetAllowB(bool allow) { allowB = allow; UpdateEnabled(); }
    public bool GetAllowC() { return allowC; }
    public void SetAllowC(bool allow) { allowC = allow; UpdateEnabled(); }

    public void UpdateEnabled()
    {
        isEnabled = (allowA && allowB) ? allowC : false;
    }

    // Acts as if a button with this id had fired: no sound, no button state.
    public void SendButton(string id)
    {
        if (!isEnabled)
            return;
        DeliverButton(id);
    }

    // Every view of that name is applied in index order, so the last one stays current; an
    // unknown name changes nothing.
    public virtual void ShowView(string name)
    {
        if (views == null)
            return;
        for (int i = 0; i < views.Length; ++i)
        {
            TapView view = views[i];
            if (view == null || !string.Equals(view.name, name, System.StringComparison.Ordinal))
                continue;
            currentView = view;
            if (view.anchor == null)
                Debug.LogError("TapInput.ShowView: view '" + name + "' of '" + this.name + "' has no anchor; the camera stays");
            else if (cameraTransform != null)
                cameraTransform.position = AxisMask3.Scale(view.anchor.position, axisMask) +
                                           AxisMask3.Scale(cameraTransform.position, inverseMask);
            currentViewName = name;
        }
    }

    void Start()
    {
        Init();
    }

    // The scene's live tap inputs (the level's HUD and the editor's play toggle share a scene),
    // for TakesPoint; kept while enabled.
    static readonly List<TapInput> s_Live = new List<TapInput>();

    void OnEnable()
    {
        if (!s_Live.Contains(this))
            s_Live.Add(this);
    }

    void OnDisable()
    {
        s_Live.Remove(this);
    }

    // Whether a touch at this screen point lands on a button that a tap input with its gate open
    // would take: the drive zones leave such a touch alone, so that a button's tap never drives.
    public static bool TakesPoint(Vector2 screenPoint)
    {
        for (int i = s_Live.Count - 1; i >= 0; --i)
        {
            TapInput input = s_Live[i];
            if (input == null)
            {
                s_Live.RemoveAt(i);
                continue;
            }
            if (!input.isEnabled || input.rayCamera == null)
                continue;
            RaycastHit hit;
            if (!Physics.Raycast(input.rayCamera.ScreenPointToRay(new Vector3(screenPoint.x, screenPoint.y, 0f)), out hit))
                continue;
            TapButton button = hit.collider != null ? (TapButton)hit.collider.GetComponent(typeof(TapButton)) : null;
            if (button != null && button.interactable)
                return true;
        }
        return false;
    }

    public virtual void Init()
    {
        if (axisMask == null)
            axisMask = new AxisMask3();
        inverseMask = new AxisMask3(axisMask.x == 0 ? 1 : 0, axisMask.y == 0 ? 1 : 0, axisMask.z == 0 ? 1 : 0);
        if (rayCamera != null)
            cameraTransform = rayCamera.transform;
        else
            Debug.LogError("TapInput.Init: '" + name + "' has no ray camera; taps and views do nothing");
        if (!IsViewSet(currentView) && views != null && views.Length > 0)
            currentView = views[0];
        if (IsViewSet(currentView))
            ShowView(currentView.name);
        Object[] found = Object.FindObjectsOfType(typeof(TapButton));
        buttons = new List<TapButton>(found.Length);
        foreach (Object button in found)
            buttons.Add((TapButton)button);
        ReleaseAll();
    }

    // A view record the scene did not fill in is read back as an empty record, not as null.
    static bool IsViewSet(TapView view)
    {
        return view != null && (!string.IsNullOrEmpty(view.name) || view.anchor != null);
    }

    void Update()
    {
        if (!isEnabled)
            return;
        if (rayCamera == null)
            return;
        bool down = Input.GetMouseButtonDown(0);
        bool up = Input.GetMouseButtonUp(0);
        int platform = Application.platform;
        if ((platform == kIPhonePlatform || platform == kAndroidPlatform) && !down && !up && !Input.GetMouseButton(0))
            return;
        // A touch-down owns the press from now on: over no button there is none, so a press
        // left by a lift this component did not see cannot fire later.
        if (down)
            pressedButton = null;
        RaycastHit hit;
        if (Physics.Raycast(rayCamera.ScreenPointToRay(Input.mousePosition), out hit))
            HandleHit(hit.collider);
        else
            ReleaseRaised();
        // Any lift ends the press, also over empty space or a collider without a button, so that
        // a later touch that goes down elsewhere and is lifted over the button does not fire it.
        if (up)
            pressedButton = null;
    }

    public void HandleHit(Collider hit)
    {
        TapButton button = hit != null ? ButtonOn(hit) : null;
        if (button == null || !button.interactable)
            return;
        bool down = Input.GetMouseButtonDown(0);
        bool up = Input.GetMouseButtonUp(0);
        if (down)
            pressedButton = button;
        if (buttons == null)
            buttons = new List<TapButton>();
        if (ListedIndex(button) < 0)
        {
            buttons.Add(button);
            m_ListedAt[button] = buttons.Count - 1;
            m_ListedAtCount = buttons.Count;
        }
        // A button listed here with a state set some other way is released like a raised one.
        if (button.state != 0)
            button.MarkRaised();
        ReleaseRaised();
        if (Application.platform == kIPhonePlatform)
        {
            if (button.fireOnPress)
            {
                if (down)
                    Fire(button);
            }
            else if (button == pressedButton)
            {
                button.SetState(1);
                if (up)
                    Fire(button);
            }
        }
        else if (button.fireOnPress)
        {
            button.SetState(1);
            if (down)
                Fire(button);
        }
        else if (button == pressedButton)
        {
            if (up)
                Fire(button);
            else if (Input.GetMouseButton(0))
                button.SetState(1);
        }
        if (up)
            pressedButton = null;
    }

    // The TapButton on the collider's own game object. The pointer rests on one collider for many
    // frames, so the last collider's button is kept while it lives: a game object's components are
    // added after the ones it has, so its first TapButton stays its first while it lives. A
    // collider without a button is asked again on every hit.
    TapButton ButtonOn(Collider hit)
    {
        if (ReferenceEquals(hit, m_LastHitCollider) && (object)m_LastHitButton != null && m_LastHitButton != null)
            return m_LastHitButton;
        TapButton button = (TapButton)hit.GetComponent(typeof(TapButton));
        m_LastHitCollider = hit;
        m_LastHitButton = button;
        return button;
    }

    Collider m_LastHitCollider;
    TapButton m_LastHitButton;

    // Destroyed buttons compare equal to null and are passed over. The engine's null test is a
    // call into the engine: a button already up is passed over by its own field first, which
    // SetState(0) would do anyway. A button this cannot set back (not interactable, no renderer)
    // is marked raised, so that every later frame tries again.
    public void ReleaseAll()
    {
        if (buttons == null)
            return;
        for (int i = 0; i < buttons.Count; ++i)
        {
            TapButton button = buttons[i];
            if ((object)button != null && button.state != 0 && button != null)
            {
                button.SetState(0);
                if (button.state != 0)
                    button.MarkRaised();
            }
        }
    }

    // ReleaseAll for the frames that only hover: the same buttons set back in the same (list)
    // order, found among the raised buttons instead of by a walk over every listed one. The game
    // changes a button's state only through SetState, so every listed button that is not up is
    // raised; a state written straight into the field is set back by the next fire or Init, which
    // walk the whole list.
    void ReleaseRaised()
    {
        List<TapButton> raised = TapButton.Raised;
        if (buttons == null || raised.Count == 0)
            return;
        m_Releasing.Clear();
        for (int i = raised.Count - 1; i >= 0; --i)
        {
            TapButton button = raised[i];
            if (button.state == 0 || button == null)
            {
                button.UnmarkRaised();
                continue;
            }
            int index = ListedIndex(button);
            if (index >= 0)
                m_Releasing.Add(new KeyValuePair<int, TapButton>(index, button));
        }
        // Several at once (a hovered and a pressed button): into list order.
        for (int i = 1; i < m_Releasing.Count; ++i)
        {
            KeyValuePair<int, TapButton> entry = m_Releasing[i];
            int j = i - 1;
            for (; j >= 0 && m_Releasing[j].Key > entry.Key; --j)
                m_Releasing[j + 1] = m_Releasing[j];
            m_Releasing[j + 1] = entry;
        }
        for (int i = 0; i < m_Releasing.Count; ++i)
            m_Releasing[i].Value.SetState(0);
        m_Releasing.Clear();
    }

    readonly List<KeyValuePair<int, TapButton>> m_Releasing = new List<KeyValuePair<int, TapButton>>();

    // Where each button stands in `buttons`, by reference (a live button has one script object;
    // the engine's equality would cost a call per comparison). Built for one list object holding a
    // given number of buttons, and built again when `buttons` is another list or has another
    // count: the list changes only by Init's new list and HandleHit's appends.
    Dictionary<TapButton, int> m_ListedAt;
    List<TapButton> m_ListedAtList;
    int m_ListedAtCount = -1;

    sealed class ByReference : IEqualityComparer<TapButton>
    {
        public bool Equals(TapButton a, TapButton b) { return ReferenceEquals(a, b); }
        public int GetHashCode(TapButton button) { return System.Runtime.CompilerServices.RuntimeHelpers.GetHashCode(button); }
    }

    // The button's index in `buttons` (its first, if listed twice), or -1.
    int ListedIndex(TapButton button)
    {
        if (m_ListedAt == null || !ReferenceEquals(m_ListedAtList, buttons) || m_ListedAtCount != buttons.Count)
            IndexListed();
        int index;
        if (!m_ListedAt.TryGetValue(button, out index))
            return -1;
        if (ReferenceEquals(buttons[index], button))
            return index;
        IndexListed(); // an element was replaced in place
        return m_ListedAt.TryGetValue(button, out index) ? index : -1;
    }

    void IndexListed()
    {
        if (m_ListedAt == null)
            m_ListedAt = new Dictionary<TapButton, int>(new ByReference());
        m_ListedAt.Clear();
        for (int i = 0; i < buttons.Count; ++i)
        {
            TapButton listed = buttons[i];
            if ((object)listed != null && !m_ListedAt.ContainsKey(listed))
                m_ListedAt.Add(listed, i);
        }
        m_ListedAtList = buttons;
        m_ListedAtCount = buttons.Count;
    }

    void Fire(TapButton button)
    {
        DeliverButton(button.buttonId);
        button.PlayClick();
        ReleaseAll();
    }

    void DeliverButton(string id)
    {
        if (controller == null)
        {
            if (!m_ReportedNoController)
                Debug.LogError("TapInput: '" + name + "' has no scene controller; button '" + id + "' goes nowhere");
            m_ReportedNoController = true;
            return;
        }
        controller.OnButton(id);
    }
}
