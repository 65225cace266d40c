using System.Collections.Generic;
using MirelEngine;

// The scene's backdrop, chosen by the current level's type: the level controller applies it when
// a level starts, the level editor when the level's type changes, and both reset it.
public class LevelBackdrop : MonoBehaviour
{
    // The tint the alternative shader draws the far backdrop with.
    public static readonly Color AltShaderColour = new Color(1f, 0.67058825f, 0.83137256f, 1f);

    public static LevelBackdrop Instance;   // the last one that woke; never cleared

    public List<BackdropVariant> variants;
    public GameObject instanceA;            // made by the applied variant; may be null
    public GameObject instanceB;            // made by the applied variant, under `parent`; may be null
    public Transform parent;
    public Material material1;
    public Material material2;
    public Material material3;              // the far backdrop's material, drawn on `quad`
    public GameObject quad;

    void Awake()
    {
        Instance = this;
    }

    void OnDestroy()
    {
        // The three materials are shared assets: leave them as they were before the level.
        Reset();
    }

    // Only the levels of type 1 take the night look; the day look serves every other type,
    // and a scene without a chosen level.
    public void ApplyForLevel()
    {
        LevelInfo level = LevelController.CurrentLevel;
        if (level != null && (int)level.theme == 1)
        {
            Debug.Log("LevelBackdrop: night backdrop for a level of type 1");
            ApplyVariant(LevelTheme.BackdropNight);
        }
        else
        {
            Debug.Log("LevelBackdrop: day backdrop");
            ApplyVariant(LevelTheme.BackdropDay);
        }
    }

    // The last entry for the variant wins, so a scene can override an earlier look by appending.
    public BackdropVariant FindVariant(LevelTheme variant)
    {
        BackdropVariant found = null;
        if (variants == null)
            return null;
        foreach (BackdropVariant entry in variants)
            if (entry != null && entry.variant == variant)
                found = entry;
        return found;
    }

    public void ApplyVariant(LevelTheme variant)
    {
        BackdropVariant entry = FindVariant(variant);
        if (entry == null)
        {
            Debug.LogError("LevelBackdrop.ApplyVariant: no backdrop variant " + InvariantText.Format((int)variant) +
                           " (" + variant.ToString() + ")");
            return;
        }
        if (entry.prefabA != null)
            instanceA = (GameObject)Object.Instantiate(entry.prefabA);
        if (entry.prefabB != null)
        {
            instanceB = (GameObject)Object.Instantiate(entry.prefabB);
            Transform made = instanceB.transform;
            // Re-parenting keeps the world pose; the prefab's position is meant under the parent.
            Vector3 created = made.position;
            made.parent = parent;
            made.localPosition = created;
        }
        SetTextureAndTiling(material1, entry.texture1, entry.scale1, "material1");
        SetTextureAndTiling(material2, entry.texture2, entry.scale2, "material2");
        if (entry.texture3 != null)
            ApplyFarBackdrop(entry);
        else if (!GameUtil.IsEditorScene() && quad != null)
            Object.Destroy(quad);
    }

    void ApplyFarBackdrop(BackdropVariant entry)
    {
        if (material3 == null)
        {
            Debug.LogError("LevelBackdrop.ApplyVariant: the far backdrop has a texture but no material");
            return;
        }
        material3.mainTexture = entry.texture3;
        material3.mainTextureOffset = entry.offset3;
        material3.mainTextureScale = entry.scale3;
        if (quad != null && quad.renderer != null)
            quad.renderer.material = material3;
        Camera main = Camera.main;
        if (main != null)
            main.backgroundColor = entry.backgroundColour;
        string shaderName = entry.altShader ? GameNames.Shaders.BackdropTint : GameNames.Shaders.Backdrop;
        Shader shader = Shader.Find(shaderName);
        if (shader != null)
            material3.shader = shader;
        else
            Debug.LogError("LevelBackdrop.ApplyVariant: no shader '" + shaderName + "'");
        if (entry.altShader)
            material3.color = AltShaderColour;
    }

    static void SetTextureAndTiling(Material material, Texture texture, Vector2 tiling, string role)
    {
        if (material == null)
        {
            if (texture != null)
                Debug.LogWarning("LevelBackdrop.ApplyVariant: no " + role + " for the variant's texture");
            return;
        }
        material.mainTexture = texture;
        material.mainTextureScale = tiling;
    }

    public void Reset()
    {
        if (instanceA != null)
            Object.Destroy(instanceA);
        if (instanceB != null)
            Object.Destroy(instanceB);
        instanceA = null;
        instanceB = null;
        if (material1 != null)
            material1.mainTexture = null;
        if (material2 != null)
            material2.mainTexture = null;
        if (material3 != null)
        {
            material3.mainTexture = null;
            material3.mainTextureOffset = Vector2.zero;
            material3.mainTextureScale = new Vector2(1f, 1f);
        }
    }
}
