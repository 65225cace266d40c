// A score waiting for its leaderboard to be known to the desktop store's bridge.
public class PendingKilnScore
{
    public string LeaderboardName;
    public int Score;
}
