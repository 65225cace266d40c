using System;
using System.Collections.Generic;
using System.Text;
using MirelEngine;

// The five integer results of a played level, their stored text and the merge of bests.
public class LevelResult
{
    public const char Separator = '%';
    public const int NoTime = int.MaxValue;

    // Keys of NewRewards; the five medal keys are the medal row's object names.
    public const string BronzeMedal = GameNames.Objects.BronzeMedal;
    public const string SilverMedal = GameNames.Objects.SilverMedal;
    public const string GoldMedal = GameNames.Objects.GoldMedal;
    public const string BonusMedal = GameNames.Objects.BonusMedal;
    public const string CountMedal = GameNames.Objects.CountMedal;
    public const string BestTime = "BestTime";
    public const string BestCount = "BestCount";
    public const string SpecialLevelReward = "SpecialLevelReward";

    public const string ResultKeyPrefix = GameNames.Preferences.ResultPrefix;
    // Levels of the online service are kept apart from built-in and own levels, by their id:
    // a downloaded level named like a built-in one must not merge into that level's best.
    public const string OnlineResultKeyPrefix = GameNames.Preferences.OnlineResultPrefix;

    public int rank;          // 0 none, 1 bronze, 2 silver, 3 gold
    public int bonusMet;
    public int countGoalMet;
    public int time;          // hundredths of a second; int.MaxValue for none
    public int count;

    public LevelResult()
    {
        Reset();
    }

    public LevelResult(int rank, int bonusMet, int countGoalMet, int time, int count)
    {
        this.rank = rank;
        this.bonusMet = bonusMet;
        this.countGoalMet = countGoalMet;
        this.time = time;
        this.count = count;
    }

    public void Reset()
    {
        rank = 0;
        bonusMet = 0;
        countGoalMet = 0;
        time = NoTime;
        count = 0;
    }

    public static LevelResult CopyFrom(LevelResult other)
    {
        return new LevelResult(other.rank, other.bonusMet, other.countGoalMet, other.time, other.count);
    }

    // The preference key of a level's stored best. Every reader and writer of results goes
    // through this one function.
    public static string KeyFor(LevelInfo level)
    {
        if (level == null)
            return ResultKeyPrefix;
        if (level.source == LevelInfo.OnlineSourceTag && !string.IsNullOrEmpty(level.id))
            return OnlineResultKeyPrefix + level.id;
        return ResultKeyPrefix + level.name;
    }

    // The stored text: an empty text is the new result; otherwise five decimal integers, each
    // followed by the separator. A text that is not that raises a FormatException.
    public static LevelResult Parse(string text)
    {
        if (string.IsNullOrEmpty(text))
            return new LevelResult();
        string[] parts = text.Split(Separator);
        if (parts.Length < 5)
            throw new FormatException("A stored level result needs five values: '" + text + "'");
        int[] values = new int[5];
        for (int i = 0; i < 5; ++i)
            if (!InvariantText.TryParseInt(parts[i], out values[i]))
                throw new FormatException("A stored level result holds a value that is no integer: '" + text + "'");
        return new LevelResult(values[0], values[1], values[2], values[3], values[4]);
    }

    // The level's stored best, or the new result when none is stored. A stored text that cannot
    // be read is logged and counts as no result, so one bad entry never stops a menu or a level.
    public static LevelResult ReadStored(LevelInfo level)
    {
        string key = KeyFor(level);
        string text = PlayerPrefs.GetString(key, "");
        try
        {
            return Parse(text);
        }
        catch (FormatException e)
        {
            Debug.Log("Level result under '" + key + "' is unreadable and counts as none: " + e.Message);
            return new LevelResult();
        }
    }

    public static void Store(LevelInfo level, LevelResult result)
    {
        PlayerPrefs.SetString(KeyFor(level), result.ToPrefString());
    }

    // A time limit in seconds compared in 64 bits: no limit (int.MaxValue) and every limit whose
    // hundredfold passes int.MaxValue are met by any time.
    static bool WithinLimit(int time, int seconds)
    {
        return (long)time <= (long)seconds * 100L;
    }

    static bool Met(LevelSubRecord goal, int time, int count, bool timed)
    {
        return goal != null && count >= goal.first && (!timed || WithinLimit(time, goal.second));
    }

    public static LevelResult Evaluate(LevelInfo level, int time, int count)
    {
        LevelResult result = new LevelResult(0, 0, 0, time, count);
        LevelSubRecord bronze = level != null ? level.FindSubRecord(0) : null;
        LevelSubRecord silver = level != null ? level.FindSubRecord(1) : null;
        LevelSubRecord gold = level != null ? level.FindSubRecord(2) : null;
        LevelSubRecord countGoal = level != null ? level.FindSubRecord(3) : null;
        LevelSubRecord bonus = level != null ? level.FindSubRecord(4) : null;
        if (bronze == null || silver == null || gold == null || countGoal == null || bonus == null)
            Debug.Log("Level '" + (level != null ? level.name : "(none)") +
                      "' lacks some of its five goals; a missing goal is not met");
        if (Met(gold, time, count, true))
            result.rank = 3;
        else if (Met(silver, time, count, true))
            result.rank = 2;
        else if (Met(bronze, time, count, true))
            result.rank = 1;
        result.bonusMet = Met(bonus, time, count, true) ? 1 : 0;
        result.countGoalMet = Met(countGoal, time, count, false) ? 1 : 0;
        return result;
    }

    public string ToPrefString()
    {
        StringBuilder text = new StringBuilder(32);
        text.Append(InvariantText.Format(rank)).Append(Separator);
        text.Append(InvariantText.Format(bonusMet)).Append(Separator);
        text.Append(InvariantText.Format(countGoalMet)).Append(Separator);
        text.Append(InvariantText.Format(time)).Append(Separator);
        text.Append(InvariantText.Format(count)).Append(Separator);
        return text.ToString();
    }

    public override string ToString()
    {
        return ToPrefString();
    }

    public void MergeBest(LevelResult other)
    {
        rank = Math.Max(rank, other.rank);
        bonusMet = Math.Max(bonusMet, other.bonusMet);
        countGoalMet = Math.Max(countGoalMet, other.countGoalMet);
        time = Math.Min(time, other.time);
        count = Math.Max(count, other.count);
    }

    public static LevelResult Best(LevelResult a, LevelResult b)
    {
        LevelResult best = CopyFrom(a);
        best.MergeBest(b);
        return best;
    }

    public static int CountImprovement(LevelResult oldResult, LevelResult newResult)
    {
        return Math.Max(newResult.rank - oldResult.rank, 0) + Math.Max(newResult.bonusMet - oldResult.bonusMet, 0) +
               Math.Max(newResult.countGoalMet - oldResult.countGoalMet, 0);
    }

    static readonly string[] s_RankMedals = { BronzeMedal, SilverMedal, GoldMedal };

    public static Dictionary<string, float> NewRewards(LevelResult oldResult, LevelResult newResult)
    {
        Dictionary<string, float> rewards = new Dictionary<string, float>(7);
        int gained = newResult.rank - oldResult.rank;
        if (gained >= 1 && gained <= 3)
            for (int r = oldResult.rank + 1; r <= newResult.rank; ++r)
                if (r >= 1 && r <= 3)
                    rewards[s_RankMedals[r - 1]] = 0f;
        if (newResult.bonusMet > oldResult.bonusMet)
            rewards[BonusMedal] = 0f;
        if (newResult.countGoalMet > oldResult.countGoalMet)
            rewards[CountMedal] = 0f;
        if (newResult.time < oldResult.time)
            rewards[BestTime] = newResult.time / 100f;
        if (newResult.count > oldResult.count)
            rewards[BestCount] = newResult.count;
        LevelInfo current = LevelController.CurrentLevel;
        if (current != null && current.name == GameNames.Levels.SpecialLevel)
        {
            CompletionWatcher watcher = (CompletionWatcher)MirelEngine.Object.FindObjectOfType(typeof(CompletionWatcher));
            if (watcher != null && !watcher.gameCompletedAtStart)
                rewards[SpecialLevelReward] = 0f;
        }
        return rewards;
    }
}
