// The level record: identifier, names, state, goals and the layout lists of one level, built from
// resources, level texts, the preferences and the online service. Its members come with the level
// text and the level store.
public class LevelInfo
{
}
