using MirelEngine;

// The level editor's switch between editing and test play, as the world's components follow it:
// they subscribe only in the editor scene (where an editor exists) and unsubscribe when they go.
public static class EditorPlayMode
{
    // True when the handler now follows the switch; keep it for Unsubscribe.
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
