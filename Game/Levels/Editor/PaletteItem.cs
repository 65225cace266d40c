using System;
using MirelEngine;

// One item of a palette tab: its icon and the level piece it places.
[Serializable]
public class PaletteItem
{
    public Texture icon;
    public GameObject prefab;
    public Texture altIcon;   // may be null
}
