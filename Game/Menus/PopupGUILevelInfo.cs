using System;
using System.Globalization;
using MirelEngine;

// The level-information dialog: name, description and the four goal values of the level the
// online manager has selected. Each field opens the on-screen keyboard when it gains the focus
// (a number pad for the values); while the keyboard edits one field, the others and the buttons
// are drawn disabled. Done and Upload validate the texts in a fixed order, report the first
// problem in a message box and only then write them to the level and rebuild its level text.
public partial class PopupGUI
{
    public const string LevelInfoTitle = "Level information";
    public const string NameCaption = "Name:";
    public const string DescriptionCaption = "Description:";
    public const string ValueCaption0 = "Bronze (s):";
    public const string ValueCaption1 = "Silver (s):";
    public const string ValueCaption2 = "Gold (s):";
    public const string ValueCaption3 = "Achievement (s):";
    public const string ValueCaption3Plain = "Bonus (s):";
    public const string NameField = "NameField";
    public const string DescriptionField = "DescriptionField";
    public const string ValueField0 = "ValueField0";
    public const string ValueField1 = "ValueField1";
    public const string ValueField2 = "ValueField2";
    public const string ValueField3 = "ValueField3";
    public const string UploadLabel = "Upload";
    public const string OnlineLevelText = "A level from the online service cannot be changed.";
    public const string BuiltInNameTextA = "The name \"";
    public const string BuiltInNameTextB = "\" belongs to one of the game's own levels.";
    public const string NameTakenText = "You already have a level named ";
    public const string EmptyNameText = "Please give the level a name.";
    public const string ReservedNameText = "Level names may not start with \"" + ReservedNamePrefix + "\".";
    public const string LongNameText = "A level name has at most 17 characters.";
    public const string EmptyDescriptionText = "Please describe the level.";
    public const string NoLevelTextText = "The level has nothing in it yet.";
    public const string SubRecordCountText = "The level's goals are incomplete.";
    public const string BadValueText0 = "The bronze time must be a whole number of seconds above 0.";
    public const string BadValueText1 = "The silver time must be a whole number of seconds above 0.";
    public const string BadValueText2 = "The gold time must be a whole number of seconds above 0.";
    public const string BadValueText3 = "The bonus time must be a whole number of seconds above 0.";
    public const string NoSelectedLevelText = "No level is selected.";
    public const string ReservedNamePrefix = "mirel";
    public const int LongestLevelName = 17;
    // The level sub-records the four values go to, in row order.
    static readonly int[] s_ValueRecords = { 0, 1, 2, 4 };

    // The dialog's rows in drawing order; each row's keyboard flag is read and written by index.
    struct FieldRow
    {
        public string controlName;
        public Rect caption;
        public Rect field;
        public iPhoneKeyboardType keyboardType;

        public FieldRow(string controlName, Rect caption, Rect field, iPhoneKeyboardType keyboardType)
        {
            this.controlName = controlName;
            this.caption = caption;
            this.field = field;
            this.keyboardType = keyboardType;
        }
    }

    static readonly FieldRow[] s_Rows =
    {
        new FieldRow(NameField, new Rect(20f, 40f, 200f, 20f), new Rect(135f, 40f, 246f, 25f), iPhoneKeyboardType.ASCIICapable),
        new FieldRow(DescriptionField, new Rect(20f, 70f, 200f, 20f), new Rect(135f, 70f, 246f, 25f), iPhoneKeyboardType.ASCIICapable),
        new FieldRow(ValueField0, new Rect(20f, 100f, 200f, 20f), new Rect(135f, 100f, 40f, 25f), iPhoneKeyboardType.NumberPad),
        new FieldRow(ValueField1, new Rect(20f, 125f, 200f, 20f), new Rect(135f, 125f, 40f, 25f), iPhoneKeyboardType.NumberPad),
        new FieldRow(ValueField2, new Rect(200f, 100f, 200f, 20f), new Rect(315f, 100f, 40f, 25f), iPhoneKeyboardType.NumberPad),
        new FieldRow(ValueField3, new Rect(200f, 125f, 200f, 20f), new Rect(315f, 125f, 40f, 25f), iPhoneKeyboardType.NumberPad),
    };

    bool KeyboardFlag(int row)
    {
        switch (row)
        {
            case 0: return nameKeyboardOpen;
            case 1: return descriptionKeyboardOpen;
            case 2: return value0KeyboardOpen;
            case 3: return value1KeyboardOpen;
            case 4: return value2KeyboardOpen;
            default: return value3KeyboardOpen;
        }
    }

    string RowText(int row)
    {
        switch (row)
        {
            case 0: return levelName;
            case 1: return levelDescription;
            case 2: return valueText0;
            case 3: return valueText1;
            case 4: return valueText2;
            default: return valueText3;
        }
    }

    void SetRowText(int row, string text)
    {
        switch (row)
        {
            case 0: levelName = text; break;
            case 1: levelDescription = text; break;
            case 2: valueText0 = text; break;
            case 3: valueText1 = text; break;
            case 4: valueText2 = text; break;
            default: valueText3 = text; break;
        }
    }

    string RowCaption(int row)
    {
        switch (row)
        {
            case 0: return NameCaption;
            case 1: return DescriptionCaption;
            case 2: return ValueCaption0;
            case 3: return ValueCaption1;
            case 4: return ValueCaption2;
            default: return GameCenterSettings.IsSupported() ? ValueCaption3 : ValueCaption3Plain;
        }
    }

    bool KeyboardActive() { return keyboard != null && keyboard.active; }

    bool AnyValueKeyboardOpen() { return value0KeyboardOpen || value1KeyboardOpen || value2KeyboardOpen || value3KeyboardOpen; }

    static LevelInfo SelectedLevel()
    {
        OnlineManager online = OnlineManager.Instance;
        return online != null ? online.currentLevel : null;
    }

    public void DrawLevelInfo()
    {
        bool saved = !messageVisible && !playerNameVisible && !busyVisible;
        GUI.enabled = saved;
        Vector2 size = levelInfoSize;
        float shift = iPhoneKeyboard.visible ? (AnyValueKeyboardOpen() ? -100f : -87f) : 0f;
        BeginDialog(size, shift, size.y);
        try
        {
            Title(LevelInfoTitle, size.x, 200f, 20f);
            LevelInfo level = SelectedLevel();
            bool ownLevel = level != null && level.ownership == Ownership.Local;
            for (int row = 0; row < s_Rows.Length; ++row)
            {
                GUI.Label(s_Rows[row].caption, RowCaption(row));
                if (row == 0 && !ownLevel)
                {
                    // Only a level of the player's own can be renamed.
                    GUI.Label(new Rect(140f, 40f, 246f, 20f), level != null ? level.name : "");
                    continue;
                }
                if (KeyboardActive() && !KeyboardFlag(row))
                    GUI.enabled = false;
                GUI.SetNextControlName(s_Rows[row].controlName);
                SetRowText(row, GUI.TextField(s_Rows[row].field, RowText(row) ?? ""));
                GUI.enabled = saved;
            }
            string focused = GUI.GetNameOfFocusedControl();
            for (int row = 0; row < s_Rows.Length; ++row)
            {
                if (focused != s_Rows[row].controlName || KeyboardFlag(row))
                    continue;
                SetKeyboardField(s_Rows[row].controlName);
                keyboard = iPhoneKeyboard.Open(RowText(row) ?? "", s_Rows[row].keyboardType, false, false, false, false, "");
            }
            if (KeyboardActive())
                GUI.enabled = false;
            if (GUI.Button(new Rect(30f, 157f, 80f, 30f), CancelLabel))
            {
                CloseLevelInfo();
            }
            else if (GUI.Button(new Rect(140f, 157f, 80f, 30f), DoneLabel))
            {
                if (ApplyLevelInfo())
                    CloseLevelInfo();
            }
            else if (GUI.Button(new Rect(250f, 157f, 120f, 30f), UploadLabel))
            {
                PlayClick();
                if (ApplyLevelInfo())
                {
                    OnlineManager online = OnlineManager.Instance;
                    if (online != null)
                        online.UploadLevel();
                }
            }
            GUI.enabled = saved;
        }
        finally
        {
            GUI.EndGroup();
        }
        GUI.SetNextControlName("");
        if (keyboard != null && keyboard.done)
        {
            SetKeyboardField("");
            GUI.FocusControl("");
        }
    }

    public void SetKeyboardField(string controlName)
    {
        nameKeyboardOpen = controlName == NameField;
        descriptionKeyboardOpen = controlName == DescriptionField;
        value0KeyboardOpen = controlName == ValueField0;
        value1KeyboardOpen = controlName == ValueField1;
        value2KeyboardOpen = controlName == ValueField2;
        value3KeyboardOpen = controlName == ValueField3;
    }

    // Checks the edited texts against the selected level in a fixed order; the first that fails
    // is shown and nothing changes. Every check passed, the texts go to the level through the
    // online manager (which stores each change) and the editor rebuilds the level text.
    public bool ApplyLevelInfo()
    {
        OnlineManager online = OnlineManager.Instance;
        LevelInfo level = online != null ? online.currentLevel : null;
        string problem = LevelInfoProblem(online, level);
        if (problem != null)
        {
            ShowMessage(NoticeTitle, problem);
            return false;
        }
        online.SetCurrentFieldA(levelName);
        online.SetCurrentFieldB(levelDescription);
        online.SetSubRecordValue(valueText0, s_ValueRecords[0]);
        online.SetSubRecordValue(valueText1, s_ValueRecords[1]);
        online.SetSubRecordValue(valueText2, s_ValueRecords[2]);
        online.SetSubRecordValue(valueText3, s_ValueRecords[3]);
        if (LevelEditor.Instance != null)
            LevelEditor.Instance.SaveLevelText();
        else
            Debug.LogWarning("PopupGUI.ApplyLevelInfo: no level editor to rebuild the level text");
        return true;
    }

    // The text of the first check the dialog's texts fail, or null when all pass.
    string LevelInfoProblem(OnlineManager online, LevelInfo level)
    {
        if (level == null)
            return NoSelectedLevelText;
        string name = levelName ?? "";
        if (level.source == LevelInfo.OnlineSourceTag)
            return OnlineLevelText;
        if (level.ownership == Ownership.Local)
        {
            MenuSystem menu = MenuSystem.Instance;
            if (menu != null && menu.IsBuiltInLevelName(name))
                return BuiltInNameTextA + name + BuiltInNameTextB;
            if (!string.Equals(name, level.name, StringComparison.Ordinal) && online.LevelNameExists(name))
                return NameTakenText + name;
        }
        if (name.Length == 0)
            return EmptyNameText;
        if (name.ToLowerInvariant().StartsWith(ReservedNamePrefix, StringComparison.Ordinal))
            return ReservedNameText;
        if (name.Length > LongestLevelName)
            return LongNameText;
        if (string.IsNullOrEmpty(levelDescription))
            return EmptyDescriptionText;
        if (string.IsNullOrEmpty(level.levelText))
            return NoLevelTextText;
        if (level.goals == null || level.goals.Count != 5)
            return SubRecordCountText;
        if (!IsPositiveInteger(valueText0))
            return BadValueText0;
        if (!IsPositiveInteger(valueText1))
            return BadValueText1;
        if (!IsPositiveInteger(valueText2))
            return BadValueText2;
        if (!IsPositiveInteger(valueText3))
            return BadValueText3;
        return null;
    }

    public static bool IsPositiveInteger(string text)
    {
        int value;
        return text != null && int.TryParse(text, NumberStyles.Integer, CultureInfo.InvariantCulture, out value) && value > 0;
    }
}
