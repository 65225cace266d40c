// The level's theme (level type). Each constant's name is its text in the level XML and the name
// of the editor's template resource for it, so the names must not change. Only the first three
// are themes a level can have; the last two name the backdrop's day and night looks.
public enum LevelTheme
{
    Theme0 = 0,
    Theme1 = 1,
    Theme2 = 2,
    BackdropDay = 3,
    BackdropNight = 4,
}
