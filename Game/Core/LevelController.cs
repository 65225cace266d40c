using System.Collections;
using MirelEngine;

// The scene controller of the play scene, the editor's test play and the menu scene: builds the
// chosen level, runs the keys and the scene's buttons, and ends a level in success or failure.
public class LevelController : SceneControllerBase
{
    public delegate void LevelEndHandler();

    public static LevelController Instance;   // the scene's controller; set on wake-up, never cleared
    public static LevelInfo CurrentLevel;     // the level being played; may be null until chosen
    public static LevelBuilder Builder;       // the builder that built CurrentLevel

    public Component worldRoot;               // its game object goes at the end of the completion
    public AudioClip finishSound;
    public AudioSource ambientSource;
    public AudioClip sharedEffectSound;       // played by EffectPool with each pooled effect
    public AudioSource musicSource;
    public AudioClip[] musicClipsType0;
    public AudioClip[] musicClipsType1;
    public AudioClip[] musicClipsType2;
    public LevelTimer levelTimer;
    public Component resultHelper;
    public LevelHud hud;                      // tapInput as a LevelHud, else null
    public Animation completionAnimationLate;
    public Animation completionAnimation;
    public AudioClip finishMusic;
    public AudioClip clickSound;
    public RoadsideDecorator scenery;
    public LevelBackdrop backdrop;
    public LevelResult storedResult;          // the best result stored before this play
    public string leaderboardId = "";
#pragma warning disable 0067 // raised by operations not built yet
    public event LevelEndHandler LevelEvent;  // raised once when the level is completed
#pragma warning restore 0067
    public bool controlsActive = true;        // the player may drive
    public float fallLimitY;                  // world height below which bodies count as fallen
    public float fallMargin = 10.0f;
    public bool pauseAllowed = true;
    public bool paused;
    public bool restartKeyAllowed = true;
    public Vector2 lastMousePosition;
    public float mouseIdleTime;               // seconds
    public int resultScore;

    public static LevelBuilder BuildCurrentLevel() { throw Unbuilt.Member("LevelController", "BuildCurrentLevel"); }
    public float GetLowestPieceY() { throw Unbuilt.Member("LevelController", "GetLowestPieceY"); }
    public void ComputeFallLimit() { throw Unbuilt.Member("LevelController", "ComputeFallLimit"); }
    public void SetSceneryVisible(bool visible) { throw Unbuilt.Member("LevelController", "SetSceneryVisible"); }
    public void OnPlayModeChanged(bool editing) { throw Unbuilt.Member("LevelController", "OnPlayModeChanged"); }
    public void OnKilnMessage(bool overlayOpen) { throw Unbuilt.Member("LevelController", "OnKilnMessage"); }
    public override void OnButton(string name) { throw Unbuilt.Member("LevelController", "OnButton"); }
    public void Pause() { throw Unbuilt.Member("LevelController", "Pause"); }
    public void Resume() { throw Unbuilt.Member("LevelController", "Resume"); }
    public void Restart() { throw Unbuilt.Member("LevelController", "Restart"); }
    public void QuitToMenu() { throw Unbuilt.Member("LevelController", "QuitToMenu"); }
    public void QuitToMenuAndFlag() { throw Unbuilt.Member("LevelController", "QuitToMenuAndFlag"); }
    public void LevelFailed() { throw Unbuilt.Member("LevelController", "LevelFailed"); }
    public void LevelComplete() { throw Unbuilt.Member("LevelController", "LevelComplete"); }
    public void SetControlsActive(bool active) { throw Unbuilt.Member("LevelController", "SetControlsActive"); }
    public void SaveLevelResult() { throw Unbuilt.Member("LevelController", "SaveLevelResult"); }
    public void SetVideoMetadata() { throw Unbuilt.Member("LevelController", "SetVideoMetadata"); }
    public void ReportPendingAchievements() { throw Unbuilt.Member("LevelController", "ReportPendingAchievements"); }
    public void OnGameCenterAuthenticated(bool success) { throw Unbuilt.Member("LevelController", "OnGameCenterAuthenticated"); }
    public void RecordLevelStats(int improvement) { throw Unbuilt.Member("LevelController", "RecordLevelStats"); }

    public IEnumerator MusicAfterFinish() { throw Unbuilt.Member("LevelController", "MusicAfterFinish"); }
    public IEnumerator ReportScores() { throw Unbuilt.Member("LevelController", "ReportScores"); }
    public IEnumerator CompletionSequence() { throw Unbuilt.Member("LevelController", "CompletionSequence"); }
    public IEnumerator PlayPanelAnimationLater() { throw Unbuilt.Member("LevelController", "PlayPanelAnimationLater"); }
    public IEnumerator FadeOutAudio() { throw Unbuilt.Member("LevelController", "FadeOutAudio"); }
    public IEnumerator FadeInAudio(AudioSource source, float rate) { throw Unbuilt.Member("LevelController", "FadeInAudio"); }
    public IEnumerator StopTime() { throw Unbuilt.Member("LevelController", "StopTime"); }
}
