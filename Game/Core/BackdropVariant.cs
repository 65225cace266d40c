using System;
using MirelEngine;

// One look of the level backdrop: its prefabs, textures, tilings and background colour.
[Serializable]
public class BackdropVariant
{
    public GameObject prefabA;
    public GameObject prefabB;
    public Texture texture3;
    public Texture texture1;
    public Texture texture2;
    public LevelTheme variant;
    public Vector2 offset3;
    public Vector2 scale3;
    public Color backgroundColour;
    public bool altShader;
    public Vector2 scale1;
    public Vector2 scale2;
}
