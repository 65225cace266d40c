using System.Collections.Generic;
using MirelEngine;

// The play scene's tap input and heads-up display: the on-board counter with its pop-ups, and the
// pause and end panels sliding in and out.
public class LevelHud : TapInput
{
    public static LevelHud Instance;

    public TextMesh counterText;
    public Animation counterAnimation;
    public List<Renderer> popups;
    public GameObject popupPrefab;
    public Material boardedMaterial;
    public Material leftMaterial;
    public GameObject pausePanel;
    public GameObject endPanel;
    public GameObject panelA;
    public Transform panelB;
    public int popupPoolSize;
    public Vector3 largeHiddenPosition;
    public Vector3 largeShownPosition;
    public Vector3 phoneHiddenPosition;
    public Vector3 phoneShownPosition;
    public float panelTweenTime;        // seconds
    public Vector3 panelAShownPosition = new Vector3(108f, -12f, 0f);
    public Vector3 panelAStartPosition;
    public Vector3 panelBShownPosition = new Vector3(109f, 10.5f, 11f);
    public Vector3 panelBStartPosition;

    public void ShowPausePanel(bool show) { throw Unbuilt.Member("LevelHud", "ShowPausePanel"); }
    public void ShowEndPanel(bool show) { throw Unbuilt.Member("LevelHud", "ShowEndPanel"); }
    public void PlacePanelA(bool shown) { throw Unbuilt.Member("LevelHud", "PlacePanelA"); }
    public void PlacePanelB(bool shown) { throw Unbuilt.Member("LevelHud", "PlacePanelB"); }
    public void OnBoardChanged(Immigrant passenger, bool wasOnBoard) { throw Unbuilt.Member("LevelHud", "OnBoardChanged"); }
    public void OnPassengerLeftBoard(Immigrant passenger) { throw Unbuilt.Member("LevelHud", "OnPassengerLeftBoard"); }
    public Renderer GetFreePopup() { throw Unbuilt.Member("LevelHud", "GetFreePopup"); }
    public Renderer CreatePopup() { throw Unbuilt.Member("LevelHud", "CreatePopup"); }
}
