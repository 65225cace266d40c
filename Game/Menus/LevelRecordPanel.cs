using MirelEngine;

// The selected level's best time and count, and its rating block.
public class LevelRecordPanel : MonoBehaviour
{
    public static float UnitGap = 0.13f;

    public TextMesh titleText;
    public TextMesh countTitleText;
    public TextMesh countText;
    public TextMesh timeText;
    public Component rateHint;
    public Transform countUnit;
    public Transform timeUnit;
    public Renderer ratingFrame;
    public TextMesh ratingText;
    public Renderer[] ratingBackground;
    public Component[] stars;
    public Renderer[] allRenderers;

    public void ShowRecord(int timeHundredths, int count) { throw Unbuilt.Member("LevelRecordPanel", "ShowRecord"); }
    public void ShowNoRecord() { throw Unbuilt.Member("LevelRecordPanel", "ShowNoRecord"); }
    public void ShowSpecialNote() { throw Unbuilt.Member("LevelRecordPanel", "ShowSpecialNote"); }
    public void ShowMessageWithValue(string value) { throw Unbuilt.Member("LevelRecordPanel", "ShowMessageWithValue"); }
    public void HideAll() { throw Unbuilt.Member("LevelRecordPanel", "HideAll"); }
    public void ShowRating(LevelInfo level) { throw Unbuilt.Member("LevelRecordPanel", "ShowRating"); }
    public void ShowRatingValue(int stars, string caption) { throw Unbuilt.Member("LevelRecordPanel", "ShowRatingValue"); }
    public void HideRating() { throw Unbuilt.Member("LevelRecordPanel", "HideRating"); }
    public void SetStarsInteractable(bool on) { throw Unbuilt.Member("LevelRecordPanel", "SetStarsInteractable"); }
    public void PlaceAfter(Transform unit, Renderer number) { throw Unbuilt.Member("LevelRecordPanel", "PlaceAfter"); }
}
