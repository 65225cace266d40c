using System.Collections;
using MirelEngine;

// The editor scene's controller: its buttons, the back key and the way into editing.
public class EditorSceneFlow : SceneControllerBase
{
    public static EditorSceneFlow Instance;

    public const int BackKeyCode = 27;
    const string kResetTitle = "Reset level";
    const string kResetText = "Start this level again from its theme's template? Your pieces will be removed.";
    const string kQuitTitle = "Leave the editor";
    const string kQuitText = "Go back to the menu? Your level is saved.";
    public const string QuitUnsavedText = "Go back to the menu? This level is not one of yours: its changes are not kept.";

    public AudioClip confirmSound;
    public AudioClip deniedSound;

    void Start()
    {
        BeginScene();
    }

    void Update()
    {
        HandleBackKey();
    }

    void OnDestroy()
    {
        if (Instance == this)
            Instance = null;
    }

    public void BeginScene()
    {
        Instance = this;
        iPhoneKeyboard.hideInput = true;
        LoadScene(GameNames.Scenes.Play, true);
        StartCoroutine(WaitThenReset());
    }

    // The one frame lets the level scene and every editor component finish their own start
    // messages before they are reset.
    public IEnumerator WaitThenReset()
    {
        yield return null;
        ResetToEditing();
    }

    public void ResetToEditing()
    {
        if (EditorCamera.Instance != null)
            EditorCamera.Instance.AcquireCamera();
        else
            Debug.LogError("EditorSceneFlow: the scene has no editor camera");
        if (PlayToggle.Instance != null)
            PlayToggle.Instance.Setup();
        else
            Debug.LogError("EditorSceneFlow: the scene has no play toggle");
        LevelEditor editor = LevelEditor.Instance;
        if (editor != null)
            editor.Init();
        else
            Debug.LogError("EditorSceneFlow: the scene has no level editor");
        if (PiecePalette.Instance != null)
            PiecePalette.Instance.ResetPalette();
        if (LevelHud.Instance != null)
            LevelHud.Instance.PlacePanelA(true);
        if (TrackProgressBar.Instance != null)
            TrackProgressBar.Instance.Build();
        if (editor != null)
            editor.SetPlayMode(true);
    }

    public void HandleBackKey()
    {
        if (!Input.GetKeyDown((KeyCode)BackKeyCode))
            return;
        // In test play the key belongs to the level controller, which returns to editing.
        if (PlayToggle.Instance != null && PlayToggle.Instance.testPlaying)
            return;
        PopupGUI popup = PopupGUI.instance;
        // One dialog closes per press; only with none open does the key ask to leave.
        if (popup != null && popup.IsMessageVisible())
            popup.SetMessageVisible(false);
        else if (popup != null && popup.IsDialogDVisible())
            popup.SetDialogDVisible(false);
        else if (popup != null && popup.IsLevelInfoVisible())
            popup.ShowLevelInfo(false);
        else if (TapInput.Current != null)
            TapInput.Current.SendButton(GameNames.Buttons.QuitButton);
    }

    public override void OnButton(string id)
    {
        if (id == null)
            return;
        LevelEditor editor = LevelEditor.Instance;
        PiecePalette palette = PiecePalette.Instance;
        if (id.StartsWith(GameNames.Objects.PieceButtonPrefix, System.StringComparison.Ordinal))
        {
            GameObject piece = palette != null ? palette.GetPieceForButton(id) : null;
            if (piece != null && editor != null)
                editor.StartPlacing(piece);
        }
        else if (id.EndsWith(GameNames.Buttons.TabSuffix, System.StringComparison.Ordinal))
        {
            if (palette != null)
                palette.SelectTab(id);
            Play(confirmSound);
        }
        else if (id == GameNames.Buttons.TestButton)
        {
            if (editor != null)
                editor.SetPlayMode(false);
            Play(confirmSound);
        }
        else if (id == GameNames.Buttons.SaveButton)
        {
            Play(confirmSound);
            if (editor != null)
                editor.SaveLevelText();
        }
        else if (id == GameNames.Buttons.DuplicateButton)
        {
            if (editor != null)
                editor.DuplicateSelected();
        }
        else if (id == GameNames.Buttons.ResetButton)
        {
            if (PopupGUI.Instance != null)
                PopupGUI.Instance.ShowMessageWithCallbacks(kResetTitle, kResetText, true, OnResetConfirmed, null);
            if (editor != null)
                editor.ClearSelection();
            Play(confirmSound);
        }
        else if (id == GameNames.Buttons.LevelInfoButton)
        {
            if (PopupGUI.Instance != null)
                PopupGUI.Instance.ShowLevelInfo(true);
            Play(confirmSound);
        }
        else if (id == GameNames.Buttons.LevelInfoDeselectButton)
        {
            if (PopupGUI.Instance != null)
                PopupGUI.Instance.ShowLevelInfo(true);
            if (editor != null)
                editor.ClearSelection();
            Play(confirmSound);
        }
        else if (id == GameNames.Buttons.EditButton)
        {
            if (editor != null)
                editor.SetPlayMode(true);
            Play(confirmSound);
        }
        else if (id == GameNames.Buttons.MenuButton)
            ConfirmQuit();
        else if (id == GameNames.Buttons.NextPageButton || id == GameNames.Buttons.PrevPageButton)
        {
            bool moved = palette != null && palette.ChangePage(id == GameNames.Buttons.NextPageButton ? 1 : -1);
            Play(moved ? confirmSound : deniedSound);
        }
        else if (id == GameNames.Buttons.HelpButton)
        {
            if (PlayToggle.Instance != null)
                PlayToggle.Instance.OpenHelpPage();
            Play(confirmSound);
        }
        else if (id == GameNames.Buttons.QuitButton)
            ConfirmQuit();
    }

    static void Play(AudioClip clip)
    {
        if (clip != null && SoundManager.Instance != null)
            SoundManager.Instance.Play(clip);
    }

    public void OnResetConfirmed()
    {
        if (LevelEditor.Instance != null)
            LevelEditor.Instance.ResetToThemeTemplate();
    }

    public void ConfirmQuit()
    {
        PopupGUI popup = PopupGUI.Instance;
        // Said saved only when it is: the player's own levels are stored with every edit.
        LevelEditor editor = LevelEditor.Instance;
        string text = editor != null && editor.KeepsEdits() ? kQuitText : QuitUnsavedText;
        if (popup != null)
            popup.ShowMessageWithCallbacks(kQuitTitle, text, true, OnQuitConfirmed, null);
    }

    public void OnQuitConfirmed()
    {
        Play(confirmSound);
        GameObject loading = GameObject.Find(GameNames.Objects.LoadingPanel);
        if (loading != null)
        {
            Vector3 p = loading.transform.localPosition;
            p.y = 0;
            loading.transform.localPosition = p;
        }
        LoadScene(GameNames.Scenes.Menu, false);
    }

    // Scene loads go through here, so that the flow can be followed without leaving the scene.
    protected virtual void LoadScene(string name, bool additive)
    {
        if (additive)
            Application.LoadLevelAdditive(name);
        else
            Application.LoadLevel(name);
    }
}
