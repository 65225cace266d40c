using MirelEngine;

// Gives its renderer the texture of the current level's type on start, then removes itself.
public class LevelTypeTexture : MonoBehaviour
{
    public Texture textureType0;
    public Texture textureType2;
    public Texture textureType1;

    void Start()
    {
        LevelInfo level = LevelController.CurrentLevel;
        Renderer shown = renderer;
        if (level != null && shown != null && shown.sharedMaterial != null)
        {
            switch ((int)level.theme)
            {
                case 0: shown.sharedMaterial.mainTexture = textureType0; break;
                case 1: shown.sharedMaterial.mainTexture = textureType1; break;
                case 2: shown.sharedMaterial.mainTexture = textureType2; break;
            }
        }
        Object.Destroy(this);
    }
}
