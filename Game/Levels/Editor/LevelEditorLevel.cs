using MirelEngine;

// Preparing the level for editing, resetting to the theme's template and saving.
public partial class LevelEditor
{
    // Decorations and point markers get the one collider the editor picks them by. The tiles' faces
    // are not prepared yet: their downward extension and face components come with the editing
    // operations.
    public void PrepareLevelForEditing()
    {
        if (levelBuilder == null)
            return;
        if (levelBuilder.decorations != null)
            for (int i = 0; i < levelBuilder.decorations.Count; ++i)
                AddPickCollider(levelBuilder.decorations[i]);
        if (levelBuilder.pointMarkers != null)
            for (int i = 0; i < levelBuilder.pointMarkers.Count; ++i)
                if (levelBuilder.pointMarkers[i] != null)
                    AddPickCollider(levelBuilder.pointMarkers[i].gameObject);
    }
    public void ExtendFaceBottom(GameObject face) { throw Unbuilt.Member("LevelEditor", "ExtendFaceBottom"); }
    public void MakeAllBodiesKinematic() { throw Unbuilt.Member("LevelEditor", "MakeAllBodiesKinematic"); }
    public void SaveLevelText() { throw Unbuilt.Member("LevelEditor", "SaveLevelText"); }
    public void SaveLevelFile() { throw Unbuilt.Member("LevelEditor", "SaveLevelFile"); }
    public void ResetToThemeTemplate() { throw Unbuilt.Member("LevelEditor", "ResetToThemeTemplate"); }
    public void LoadTemplate(string resourceName) { throw Unbuilt.Member("LevelEditor", "LoadTemplate"); }
}
