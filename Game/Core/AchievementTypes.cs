// The player's statistics and achievement flags; each member's name is the preference key of its
// integer, so the names must never change.
public enum AchievementTypes
{
    PassengersDelivered = 0,
    Delivered10 = 1,
    Delivered50 = 2,
    Delivered200 = 3,
    FullFlip = 4,
    LongestWheelie = 5,
    LastLossStreak = 6,
    ReBoarded = 7,
    MostDelivered = 8,
    Levels50 = 9,
    Levels100 = 10,
    SpecialLevel = 11,
    EditorUsed = 12,
    OnlineUsed = 13,
}
