using MirelEngine;

// Preparing the level for editing, resetting to the theme's template and saving.
public partial class LevelEditor
{
    public void PrepareLevelForEditing() { throw Unbuilt.Member("LevelEditor", "PrepareLevelForEditing"); }
    public void ExtendFaceBottom(GameObject face) { throw Unbuilt.Member("LevelEditor", "ExtendFaceBottom"); }
    public void MakeAllBodiesKinematic() { throw Unbuilt.Member("LevelEditor", "MakeAllBodiesKinematic"); }
    public void SaveLevelText() { throw Unbuilt.Member("LevelEditor", "SaveLevelText"); }
    public void SaveLevelFile() { throw Unbuilt.Member("LevelEditor", "SaveLevelFile"); }
    public void ResetToThemeTemplate() { throw Unbuilt.Member("LevelEditor", "ResetToThemeTemplate"); }
    public void LoadTemplate(string resourceName) { throw Unbuilt.Member("LevelEditor", "LoadTemplate"); }
}
