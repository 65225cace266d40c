using MirelEngine;

// The level editor's switch between editing and test play, for the behaviours that react to it:
// they subscribe when they start, only in the editor's scene, and unsubscribe when destroyed, only
// while the editor still exists.
public static class EditorPlayMode
{
    // True when the handler was subscribed, which the caller keeps for Unsubscribe.
    public static bool Subscribe(LevelEditor.PlayModeHandler handler)
    {
        if (!GameUtil.IsEditorScene() || LevelEditor.Instance == null)
            return false;
        LevelEditor.Instance.PlayModeChanged += handler;
        return true;
    }

    public static void Unsubscribe(bool subscribed, LevelEditor.PlayModeHandler handler)
    {
        if (subscribed && LevelEditor.Instance != null)
            LevelEditor.Instance.PlayModeChanged -= handler;
    }
}
