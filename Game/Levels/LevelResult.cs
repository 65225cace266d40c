using System.Collections.Generic;

// The five integer results of a played level, their stored text and the merge of bests.
public class LevelResult
{
    public int rank;          // 0 none, 1 bronze, 2 silver, 3 gold
    public int bonusMet;
    public int countGoalMet;
    public int time;          // hundredths of a second; int.MaxValue for none
    public int count;

    public LevelResult() { throw Unbuilt.Member("LevelResult", "LevelResult"); }
    public LevelResult(int rank, int bonusMet, int countGoalMet, int time, int count) { throw Unbuilt.Member("LevelResult", "LevelResult"); }
    public void Reset() { throw Unbuilt.Member("LevelResult", "Reset"); }
    public static LevelResult CopyFrom(LevelResult other) { throw Unbuilt.Member("LevelResult", "CopyFrom"); }
    public static LevelResult Parse(string text) { throw Unbuilt.Member("LevelResult", "Parse"); }
    public static LevelResult Evaluate(LevelInfo level, int time, int count) { throw Unbuilt.Member("LevelResult", "Evaluate"); }
    public string ToPrefString() { throw Unbuilt.Member("LevelResult", "ToPrefString"); }
    public override string ToString() { throw Unbuilt.Member("LevelResult", "ToString"); }
    public void MergeBest(LevelResult other) { throw Unbuilt.Member("LevelResult", "MergeBest"); }
    public static LevelResult Best(LevelResult a, LevelResult b) { throw Unbuilt.Member("LevelResult", "Best"); }
    public static int CountImprovement(LevelResult oldResult, LevelResult newResult) { throw Unbuilt.Member("LevelResult", "CountImprovement"); }
    public static Dictionary<string, float> NewRewards(LevelResult oldResult, LevelResult newResult) { throw Unbuilt.Member("LevelResult", "NewRewards"); }
}
