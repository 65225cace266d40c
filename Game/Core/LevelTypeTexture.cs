using MirelEngine;

// Gives its renderer the texture of the current level's type on start, then removes itself.
public class LevelTypeTexture : MonoBehaviour
{
    public Texture textureType0;
    public Texture textureType2;
    public Texture textureType1;
}
