using System.Collections.Generic;
using MirelEngine;

namespace MirelTests
{
    // The script of the LevelBuild scene: at its first update it builds every built-in level from
    // the game's resources, captures the built pieces back into a record and logs the record's
    // text; then it builds the first tutorial level again and leaves it in front of the camera.
    public class LevelBuildDirector : MonoBehaviour
    {
        static readonly string[] kLevels = {
            "Tutorial01", "Level02", "Level03", "Level04", "Level05", "SpecialLevel", "MenuLevel",
            "Theme0Template", "Theme1Template", "Theme2Template", "DLC/DlcPack1/Dlc01",
            "Level06", "Level07", "Level08", "Level09", "Level10", "Level11", "Level12", "Level13", "Level14",
            "Level15", "Level16", "Level17" };

        int frame;

        void Update()
        {
            if (++frame != 1)
                return;
            foreach (string name in kLevels)
            {
                LevelInfo level = LevelBuilder.LoadLevelInfoFromResources(name);
                LevelBuilder builder = new LevelBuilder();
                builder.Build(level);
                // The capture goes into a record with the level's header and goals only.
                LevelInfo captured = new LevelInfo();
                captured.name = level.name;
                captured.description = level.description;
                captured.note = level.note;
                captured.headerTextA = level.headerTextA;
                captured.leaderboardId = level.leaderboardId;
                captured.theme = level.theme;
                captured.goals = level.goals;
                builder.CapturePointMarkers(captured);
                builder.CaptureGroundTiles(captured);
                builder.CaptureCeilingTiles(captured);
                builder.CaptureDecorations(captured);
                builder.CaptureObstacles(captured);
                builder.CaptureSpecials(captured);
                Debug.Log("LevelBuild capture " + name + " pieces " + builder.levelRootTransform.childCount +
                          " length " + builder.GetRendererBounds().ToString("F3", System.Globalization.CultureInfo.InvariantCulture) +
                          " begin\n" + LevelXml.BuildXml(captured) + "\nLevelBuild capture end");
                DestroyImmediate(builder.levelRoot);
            }
            LevelController.CurrentLevel = LevelBuilder.LoadLevelInfoFromResources("Tutorial01");
            LevelBuilder shown = new LevelBuilder();
            shown.Build(LevelController.CurrentLevel);
            LevelController.Builder = shown;
            Debug.Log("LevelBuild shown " + shown.levelRootTransform.childCount);
        }
    }
}
