using MirelEngine;

// Scatters decorations beside the level's ground and clears them again.
public class RoadsideDecorator : MonoBehaviour
{
    public Object prefab;
    public Texture[] textures;
    public float minSink = 2.0f;
    public float maxSink = 6.0f;
    public float sizeFactor = 1.2f;
    public float spacing = 5.0f;
    public int chanceRange = 10;
    public bool dense;

    public void Decorate() { throw Unbuilt.Member("RoadsideDecorator", "Decorate"); }
    public void Clear() { throw Unbuilt.Member("RoadsideDecorator", "Clear"); }
    public bool IsTintedLevel() { throw Unbuilt.Member("RoadsideDecorator", "IsTintedLevel"); }
}
