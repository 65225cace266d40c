using System.Collections.Generic;
using System.Text;
using MirelEngine;

// The level record: identifier, names, state, goals and the layout lists of one level, built from
// resources, level texts, the preferences and the online service. Edits of the name, description,
// level text and goals of a record the service has turn it into a changed copy.
public class LevelInfo
{
    // A rating that is no number: the level has not been rated yet.
    public const string DefaultRating = "-";
    // The origin a record starts from until its first real source is given.
    public const string SourcePlaceholder = "?";
    // The origin tag of records read from the online service's replies.
    public const string OnlineSourceTag = GameNames.Online.ListMarker;

    public string id;
    string m_Source;
    string m_Author;
    string m_Name;
    string m_Description = "";
    public string note = "";
    public string headerTextA = "";
    public string leaderboardId = "";
    public string textC;
    string m_LevelText = "";
    public List<LevelSubRecord> goals;
    string m_Rating = DefaultRating;
    public List<TileInfo> groundTiles;
    public List<TileInfo> ceilingTiles;
    List<ObstacleDecoInfo> m_Obstacles;
    List<ObstacleDecoInfo> m_Decorations;
    List<SpecialInfo> m_Specials;
    List<Vector3> m_GroundPoints;
    public LevelTheme theme;
    public int state = -1;
    // The goal the player should aim for next: 0 to 2 a rank tier, 3 the count goal, 4 the bonus
    // goal, -1 nothing left. Set by ComputeNextGoal after a level was played.
    public int nextGoal;
    public Ownership ownership = Ownership.Local;
    public int category = -1;

    int m_Vote = -1;
    bool m_VoteLoaded;

    public LevelInfo()
    {
    }

    public LevelInfo(string id, string source, string author, string name, string description, string textC,
                     Ownership ownership, List<LevelSubRecord> goals, string rating)
    {
        this.id = id;
        m_Source = source;
        m_Author = author;
        m_Name = name;
        m_Description = description;
        this.textC = textC;
        this.ownership = ownership;
        if (goals != null && goals.Count >= 5)
            this.goals = goals;
        else
        {
            // Placeholders numbered 1 to 5, apart from the goals 0 to 4 a level text or the
            // service gives: they stand only until the level's text arrives.
            this.goals = new List<LevelSubRecord>(5);
            for (int number = 1; number <= 5; ++number)
                this.goals.Add(new LevelSubRecord(number, 0, 0));
        }
        this.rating = rating;
        ComputeState();
    }

    public string source
    {
        get { return m_Source; }
        set
        {
            // The origin is given once: only a record still at the placeholder takes one.
            if (m_Source == SourcePlaceholder)
                m_Source = value;
        }
    }

    // Puts the origin back to the placeholder, for a record that becomes a new level of its own
    // (made from a template), so that the source setter takes the new level's origin.
    public void ResetSource()
    {
        m_Source = SourcePlaceholder;
    }

    public string author
    {
        get { return m_Author; }
        set { if (m_Author != value) m_Author = value; }
    }

    public string name
    {
        get { return m_Name; }
        set
        {
            if (m_Name == value)
                return;
            m_Name = value;
            MarkChanged();
        }
    }

    public string description
    {
        get { return m_Description; }
        set
        {
            if (m_Description == value)
                return;
            m_Description = value;
            MarkChanged();
        }
    }

    public string levelText
    {
        get { return m_LevelText; }
        set
        {
            if (m_LevelText == value)
                return;
            m_LevelText = value;
            MarkChanged();
        }
    }

    public string rating
    {
        get { return m_Rating; }
        set { m_Rating = string.IsNullOrEmpty(value) ? DefaultRating : value; }
    }

    public List<ObstacleDecoInfo> obstacles
    {
        get { return m_Obstacles; }
        set { if (!ReferenceEquals(m_Obstacles, value)) m_Obstacles = value; }
    }

    public List<ObstacleDecoInfo> decorations
    {
        get { return m_Decorations; }
        set { if (!ReferenceEquals(m_Decorations, value)) m_Decorations = value; }
    }

    public List<SpecialInfo> specials
    {
        get { return m_Specials; }
        set { if (!ReferenceEquals(m_Specials, value)) m_Specials = value; }
    }

    public List<Vector3> groundPoints
    {
        get { return m_GroundPoints; }
        set { if (!ReferenceEquals(m_GroundPoints, value)) m_GroundPoints = value; }
    }

    // A level the service has becomes a changed copy once the player edits it.
    public void MarkChanged()
    {
        if (ownership == Ownership.Online)
            ownership = Ownership.Changed;
    }

    public void SetSubRecords(List<LevelSubRecord> newGoals)
    {
        if (ReferenceEquals(goals, newGoals))
            return;
        if (goals != null && newGoals != null)
        {
            bool differs = false;
            for (int i = 0; i < goals.Count && !differs; ++i)
            {
                if (i >= newGoals.Count)
                    differs = true;
                else
                {
                    LevelSubRecord before = goals[i], after = newGoals[i];
                    differs = before == null || after == null ? before != after
                                                              : before.first != after.first || before.second != after.second;
                }
            }
            if (differs)
                MarkChanged();
        }
        goals = newGoals;
    }

    // The goal list, made empty (room for five) on first use and kept; `goals` itself stays null
    // until a list is given or this is read.
    public List<LevelSubRecord> Goals
    {
        get
        {
            if (goals == null)
                goals = new List<LevelSubRecord>(5);
            return goals;
        }
    }

    // The goal's time limit (whole seconds) and smallest count; 0 with an error for a goal the
    // record does not hold, which only a caller that skipped the level text can meet.
    public int TimeLimitOf(int number)
    {
        LevelSubRecord goal = FindGoalOrLog(number);
        return goal != null ? goal.second : 0;
    }

    public int MinCountOf(int number)
    {
        LevelSubRecord goal = FindGoalOrLog(number);
        return goal != null ? goal.first : 0;
    }

    LevelSubRecord FindGoalOrLog(int number)
    {
        LevelSubRecord goal = FindSubRecord(number);
        if (goal == null)
            Debug.LogError("LevelInfo: level '" + m_Name + "' has no goal " + number);
        return goal;
    }

    public LevelSubRecord FindSubRecord(int number)
    {
        if (goals == null)
            return null;
        for (int i = 0; i < goals.Count; ++i)
            if (goals[i] != null && goals[i].number == number)
                return goals[i];
        return null;
    }

    // Assigns the level text as it is and reads it into the record.
    public bool SetLevelText(string text)
    {
        m_LevelText = text ?? "";
        return LevelBuilder.ParseLevelXml(this);
    }

    public void RefreshLevelText()
    {
        levelText = LevelXml.BuildXml(this);
    }

    // The state icon's code from the stored best result: -1 none, 0 to 2 for ranks 1 to 3, 3 the
    // count goal met, 4 the bonus goal met, 5 gold with both goals, 7 the special level opened.
    public void ComputeState()
    {
        if (m_Name == GameNames.Levels.SpecialLevel)
        {
            if (PlayerPrefs.GetInt(GameNames.Preferences.SpecialLevelFlag, 0) == 1)
                state = 7;
            return;
        }
        ApplyResult(LevelResult.ReadStored(this));
    }

    public void ApplyResult(LevelResult result)
    {
        if (result == null)
            result = new LevelResult();
        state = result.rank - 1;
        if (result.countGoalMet == 1 && result.bonusMet == 1 && state == 2)
        {
            state = 5;
            return;
        }
        if (result.countGoalMet == 1)
            state = 3;
        if (result.bonusMet == 1)
            state = 4;
    }

    // The goal to aim for after a result: the next rank tier below gold; at gold the count goal,
    // then the bonus goal, then nothing (-1).
    public void ComputeNextGoal(LevelResult result)
    {
        nextGoal = 0;
        if (result == null)
            return;
        if (result.rank < 3)
        {
            nextGoal = result.rank;
            return;
        }
        if (result.countGoalMet == 1 && result.bonusMet == 1)
            nextGoal = -1;
        else if (result.countGoalMet == 1)
            nextGoal = 4;
        else
            nextGoal = 3;
    }

    // The record is as the service has it again (after an upload).
    public void MarkSynced()
    {
        ownership = Ownership.Online;
    }

    // A copy to edit: the texts, status and rating, the level text as it is (not read again) and
    // the five goals as new objects. Header texts, piece lists and the theme come back when the
    // copy's level text is read.
    public LevelInfo Clone()
    {
        LevelInfo copy = new LevelInfo(id, m_Source, m_Author, m_Name, m_Description, textC, ownership, null, m_Rating);
        copy.m_LevelText = m_LevelText;
        if (goals != null)
            for (int i = 0; i < 5 && i < goals.Count; ++i)
                if (goals[i] != null)
                    copy.goals[i] = goals[i].Clone();
        return copy;
    }

    public override string ToString()
    {
        StringBuilder text = new StringBuilder();
        text.Append("id: ").Append(id).Append(", source: ").Append(m_Source).Append(", author: ").Append(m_Author)
            .Append(", name: ").Append(m_Name).Append(", description: ").Append(m_Description)
            .Append(", textC: ").Append(textC).Append(", levelText: ").Append(m_LevelText);
        if (goals != null)
            foreach (LevelSubRecord goal in goals)
                text.Append(", ").Append(goal != null ? goal.ToString() : "(none)");
        return text.ToString();
    }

    // The player's own vote, read from the preferences once.
    public int GetPrefInt()
    {
        if (!m_VoteLoaded)
        {
            m_Vote = PlayerPrefs.GetInt(GameNames.Preferences.VotePrefix + m_Name, -1);
            m_VoteLoaded = true;
        }
        return m_Vote;
    }

    public void SetPrefInt(int vote)
    {
        m_Vote = vote;
        m_VoteLoaded = true;
        PlayerPrefs.SetInt(GameNames.Preferences.VotePrefix + m_Name, vote);
    }
}
