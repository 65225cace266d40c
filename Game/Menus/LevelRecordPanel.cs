using System.Globalization;
using MirelEngine;

// The selected level's best time and count, and its rating block.
public class LevelRecordPanel : MonoBehaviour
{
    public static float UnitGap = 0.13f;

    public const string RecordCaption = "Best time";
    public const string CountCaption = "Passengers";
    public const string NoRecordText = "Not completed yet";
    public const string SpecialLevelText = "A level of its own";
    public const string MessageCaption = "Result";
    public const string UnratedText = "Not rated yet";
    public const string PublicRatingText = "Rating";
    public const string OwnRatingText = "Your rating";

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

    void Awake()
    {
        allRenderers = GetComponentsInChildren<Renderer>(true);
    }

    public void ShowRecord(int timeHundredths, int count)
    {
        SetAll(true);
        HideRating();
        SetText(titleText, RecordCaption);
        // The player's culture must not turn 12.34 into "12,34" beside the other numbers.
        SetText(timeText, (timeHundredths / 100f).ToString(CultureInfo.InvariantCulture));
        SetRenderer(timeUnit, true);
        SetText(countTitleText, CountCaption);
        SetRenderer(countText, true);
        SetText(countText, count.ToString(CultureInfo.InvariantCulture));
        SetRenderer(countUnit, true);
        if (countText != null)
            PlaceAfter(countUnit, countText.renderer);
        if (timeText != null)
            PlaceAfter(timeUnit, timeText.renderer);
    }

    public void ShowNoRecord() { ShowMessage(NoRecordText); }

    public void ShowSpecialNote() { ShowMessage(SpecialLevelText); }

    public void ShowMessageWithValue(string value)
    {
        ShowMessage(MessageCaption);
        SetRenderer(timeText, true);
        SetText(timeText, value);
    }

    void ShowMessage(string text)
    {
        HideAll();
        SetRenderer(titleText, true);
        SetText(titleText, text);
    }

    public void HideAll()
    {
        SetAll(false);
        HideRating();
    }

    // A public rating comes from the online service: it is read in the invariant culture, and a
    // text that is no number shows the level as unrated.
    public void ShowRating(LevelInfo level)
    {
        HideRating();
        if (level == null)
            return;
        int own = level.GetPrefInt();
        if (own != -1)
        {
            ShowRatingValue(own, OwnRatingText);
            return;
        }
        int lit = 0;
        string rating = level.rating;
        if (rating != LevelInfo.DefaultRating)
        {
            float value;
            if (InvariantText.TryParseFloat(rating, out value) && !float.IsNaN(value) && !float.IsInfinity(value))
                lit = Mathf.RoundToInt(Mathf.Clamp(value, 0f, StarCount));   // halves to even
            else
                Debug.LogWarning("LevelRecordPanel: the rating '" + rating + "' of level '" + level.name + "' is no number; shown as unrated");
        }
        ShowRatingValue(lit, lit == 0 ? UnratedText : PublicRatingText);
    }

    public void ShowRatingValue(int lit, string caption)
    {
        SetRenderer(rateHint, false);
        if (PlayerPrefs.GetInt(GameNames.Preferences.RatingHintSeen, 0) == 0)
            SetRenderer(rateHint, true);
        SetRenderer(ratingText, true);
        SetText(ratingText, caption);
        if (ratingFrame != null)
            ratingFrame.enabled = true;
        SetRenderers(ratingBackground, true);
        // Never more stars than the block has.
        int count = Mathf.Clamp(lit, 0, StarCount);
        for (int i = 0; i < count; ++i)
            SetRenderer(stars[i], true);
        SetStarsInteractable(true);
    }

    public void HideRating()
    {
        SetRenderer(rateHint, false);
        SetRenderer(ratingText, false);
        if (ratingFrame != null)
            ratingFrame.enabled = false;
        SetRenderers(ratingBackground, false);
        if (stars != null)
            foreach (Component star in stars)
                SetRenderer(star, false);
        SetStarsInteractable(false);
    }

    public void SetStarsInteractable(bool on)
    {
        if (stars == null)
            return;
        foreach (Component star in stars)
        {
            if (star == null)
                continue;
            TapButton button = (TapButton)star.GetComponent(typeof(TapButton));
            if (button != null)
                button.interactable = on;
        }
    }

    // The number is left-anchored at its own origin and shares the unit's parent; the menu lies
    // in the x-y plane in the menu scenes and in the z-y plane in the level scene.
    public void PlaceAfter(Transform unit, Renderer number)
    {
        if (unit == null || number == null)
            return;
        Vector3 size = number.bounds.size;
        float width = GameUtil.IsSceneB() || GameUtil.IsSceneC() ? size.x : size.z;
        Vector3 position = unit.localPosition;
        position.x = number.transform.localPosition.x + width + UnitGap;
        unit.localPosition = position;
    }

    int StarCount { get { return stars != null ? stars.Length : 0; } }

    void SetAll(bool on)
    {
        SetRenderers(allRenderers, on);
    }

    static void SetRenderers(Renderer[] renderers, bool on)
    {
        if (renderers == null)
            return;
        foreach (Renderer renderer in renderers)
            if (renderer != null)
                renderer.enabled = on;
    }

    static void SetRenderer(Component part, bool on)
    {
        if (part == null)
            return;
        Renderer renderer = part.renderer;
        if (renderer != null)
            renderer.enabled = on;
    }

    static void SetText(TextMesh mesh, string text)
    {
        if (mesh != null)
            mesh.text = text;
    }
}
