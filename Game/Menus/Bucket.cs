using System.Collections.Generic;

// One level pack of a menu page.
public class Bucket
{
    public string name;
    public List<LevelInfo> levels;   // may be null
    public int threshold;            // completed levels that unlock a locked built-in pack
    public bool locked;
    public bool shown;

    // A new pack is shown and locked until something unlocks it.
    public Bucket()
    {
        locked = true;
        shown = true;
    }
}
