using System.Collections.Generic;
using MirelEngine;

namespace MirelTests
{
    // The script of the CatalogueWithoutLoader scene, whose resources hold a piece catalogue
    // without its ThemeLoader: at its first update it builds a level of two tiles, a decoration
    // and two points and logs how many pieces the level root got.
    public class CatalogueProbeDirector : MonoBehaviour
    {
        int frame;

        void Update()
        {
            if (++frame != 1)
                return;
            LevelInfo level = new LevelInfo();
            level.name = "Probe";
            level.groundTiles = new List<TileInfo> { new TileInfo("T0_Flat", Vector3.zero, 10), new TileInfo("T0_Flat", new Vector3(0, 0, 10), 10) };
            level.decorations = new List<ObstacleDecoInfo> { new ObstacleDecoInfo("DecoTree", Vector3.zero, Vector3.zero, Vector3.one) };
            level.groundPoints = new List<Vector3> { Vector3.zero, new Vector3(0.2f, 0, 20) };
            LevelBuilder builder = new LevelBuilder();
            builder.Build(level);
            Debug.Log("CatalogueProbe pieces " + builder.levelRootTransform.childCount + " root " + builder.levelRoot.name);
        }
    }
}
