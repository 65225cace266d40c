using System.Collections;
using MirelEngine;

// The menu scene's controller: every button id of the menu, the music and the credits.
public class PauseMenu : SceneControllerBase
{
    public static PauseMenu Instance;

    public Renderer musicButton;
    public Renderer gameCenterButton;
    public GameObject extraButton;
    public Material onMaterial;
    public Material offMaterial;
    public Material gameCenterButtonMaterial;
    public Material gameCenterButtonPlainMaterial;
    public Material extraButtonPlainMaterial;
    public Material extraButtonMaterial;
    public AspectMaterial backdrop;
    public LoadingScreen loadingScreen;
    public Transform credits;
    public AudioClip categoryClickSound;
    public AudioSource music;
    public float creditsSpeed = 1.2f;   // units per second
    public int debugTapCount;
    public float musicVolume;
    public float creditsEndY;

    public override void OnButton(string buttonId) { throw Unbuilt.Member("PauseMenu", "OnButton"); }
    public void ResetProgress() { throw Unbuilt.Member("PauseMenu", "ResetProgress"); }
    public void ToggleMusic() { throw Unbuilt.Member("PauseMenu", "ToggleMusic"); }
    public void ToggleGameCenterSwitch() { throw Unbuilt.Member("PauseMenu", "ToggleGameCenterSwitch"); }
    public void ApplyPlatformLooks() { throw Unbuilt.Member("PauseMenu", "ApplyPlatformLooks"); }
    public IEnumerator PlayLevel() { throw Unbuilt.Member("PauseMenu", "PlayLevel"); }
    public IEnumerator OpenEditor() { throw Unbuilt.Member("PauseMenu", "OpenEditor"); }
    public IEnumerator FadeMusic(bool on) { throw Unbuilt.Member("PauseMenu", "FadeMusic"); }
    public IEnumerator RollCredits() { throw Unbuilt.Member("PauseMenu", "RollCredits"); }
}
