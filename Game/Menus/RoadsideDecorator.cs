using MirelEngine;

// Scatters billboard decorations beside the level's ground and clears them again: at steps along
// the level it casts a ray down onto the ground layer and, where the ground is flat enough,
// places a randomly textured, randomly scaled copy of the prefab sunk a random depth into it.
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

    const int kFirstStep = 5;
    const float kRayHeight = 1000.0f;
    // The rays reach 1000 below the ground's zero, deeper than any ground the game builds. An
    // unlimited ray would do the same, but the physics kit then measures the hit along a ray of
    // 1e18 units, and its float hit point comes out tenths of a unit off the surface.
    const float kRayLength = 2000.0f;
    const float kRayX = -3.0f;
    const float kTrackStart = 12.0f;
    const float kPlacedX = 0.2f;
    const float kFlatNormalY = 0.85f;
    const int kTintedKind = 2;
    const int kTintedTextureA = 3;
    static readonly Color kTintA = new Color(68.0f / 255.0f, 67.0f / 255.0f, 1.0f, 170.0f / 255.0f);
    static readonly Color kTintB = new Color(126.0f / 255.0f, 109.0f / 255.0f, 251.0f / 255.0f, 1.0f);

    static Transform LevelRoot()
    {
        LevelBuilder builder = LevelController.Builder;
        return builder != null ? builder.levelRootTransform : null;
    }

    public void Decorate()
    {
        if (LevelController.Instance == null)
            return;
        bool tinted = IsTintedLevel();
        Transform root = LevelRoot();
        if (dense)
            chanceRange = 2;
        GameObject original = prefab as GameObject;
        if (original == null || root == null)
        {
            Debug.LogWarning("RoadsideDecorator: " + (original == null ? "no decoration prefab" : "no level root") + "; nothing placed");
            return;
        }
        if (Layers.Ground < 0)
        {
            Debug.LogWarning("RoadsideDecorator: the layer table has no ground layer; nothing placed");
            return;
        }
        int groundMask = 1 << (Layers.Ground % 32);
        float length = LevelController.Builder.GetRendererBounds();
        Vector3 prefabScale = original.transform.localScale;
        for (int step = kFirstStep; step < length; ++step)
        {
            if (Random.Range(0, chanceRange) != 1)
                continue;
            RaycastHit hit;
            Vector3 origin = new Vector3(kRayX, kRayHeight, kTrackStart + step * spacing);
            if (!Physics.Raycast(origin, Vector3.down, out hit, kRayLength, groundMask))
                continue;
            if (hit.normal.y <= kFlatNormalY)
                continue;
            Vector3 position = new Vector3(kPlacedX, hit.point.y - Random.Range(minSink, maxSink), hit.point.z);
            GameObject placed = Object.Instantiate(original, position, Quaternion.Euler(270.0f, 270.0f, 0.0f)) as GameObject;
            if (placed == null)
                continue;
            placed.transform.parent = root;
            placed.name = GameNames.Objects.RoadsidePrefix + step.ToString(System.Globalization.CultureInfo.InvariantCulture);

            int texture = textures == null || textures.Length == 0 ? -1 : Random.Range(0, textures.Length);
            Renderer renderer = placed.renderer;
            if (renderer != null && texture >= 0)
            {
                Material material = renderer.material;
                material.mainTexture = textures[texture];
                if (tinted)
                    material.color = texture == kTintedTextureA ? kTintA : kTintB;
            }
            float factor = texture <= 1 ? Random.Range(0.6f, 0.8f) * sizeFactor : Random.Range(0.95f, 1.4f) * sizeFactor;
            placed.transform.localScale = prefabScale * factor;
        }
    }

    // Destroys the decorations, found by their name prefix among the level root's direct children.
    public void Clear()
    {
        if (LevelController.Instance == null)
            return;
        Transform root = LevelRoot();
        if (root == null)
            return;
        for (int i = root.childCount - 1; i >= 0; --i)
        {
            Transform child = root.GetChild(i);
            if (InvariantText.StartsWith(child.name, GameNames.Objects.RoadsidePrefix))
                Destroy(child.gameObject);
        }
    }

    public bool IsTintedLevel()
    {
        LevelInfo level = LevelController.CurrentLevel;
        return level != null && (int)level.theme == kTintedKind;
    }
}
