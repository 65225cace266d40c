// One goal of a level: its number (0 bronze, 1 silver, 2 gold, 3 the count goal, 4 the bonus
// goal), the smallest count that meets it and its time limit in whole seconds (int.MaxValue: none).
public class LevelSubRecord
{
    public int number;
    public int first;
    public int second;

    public LevelSubRecord(int number, int first, int second)
    {
        this.number = number;
        this.first = first;
        this.second = second;
    }

    public LevelSubRecord Clone()
    {
        return new LevelSubRecord(number, first, second);
    }

    public override string ToString()
    {
        return "goal " + InvariantText.Format(number) + ": count " + InvariantText.Format(first) + ", time " + InvariantText.Format(second);
    }
}
