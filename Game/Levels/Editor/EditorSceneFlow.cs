using System.Collections;
using MirelEngine;

// The editor scene's controller: its buttons, the back key and the way into editing.
public class EditorSceneFlow : SceneControllerBase
{
    public static EditorSceneFlow Instance;

    public AudioClip confirmSound;
    public AudioClip deniedSound;

    public void BeginScene() { throw Unbuilt.Member("EditorSceneFlow", "BeginScene"); }
    public IEnumerator WaitThenReset() { throw Unbuilt.Member("EditorSceneFlow", "WaitThenReset"); }
    public void ResetToEditing() { throw Unbuilt.Member("EditorSceneFlow", "ResetToEditing"); }
    public void HandleBackKey() { throw Unbuilt.Member("EditorSceneFlow", "HandleBackKey"); }
    public override void OnButton(string id) { throw Unbuilt.Member("EditorSceneFlow", "OnButton"); }
    public void OnResetConfirmed() { throw Unbuilt.Member("EditorSceneFlow", "OnResetConfirmed"); }
    public void ConfirmQuit() { throw Unbuilt.Member("EditorSceneFlow", "ConfirmQuit"); }
    public void OnQuitConfirmed() { throw Unbuilt.Member("EditorSceneFlow", "OnQuitConfirmed"); }
}
