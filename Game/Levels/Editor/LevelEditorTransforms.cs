using MirelEngine;

// Moving, rotating and scaling the selected piece.
public partial class LevelEditor
{
    public void BeginMove() { throw Unbuilt.Member("LevelEditor", "BeginMove"); }
    public void DragMove() { throw Unbuilt.Member("LevelEditor", "DragMove"); }
    public void EndMove() { throw Unbuilt.Member("LevelEditor", "EndMove"); }
    public void BeginRotate() { throw Unbuilt.Member("LevelEditor", "BeginRotate"); }
    public void DragRotate() { throw Unbuilt.Member("LevelEditor", "DragRotate"); }
    public void EndRotate() { throw Unbuilt.Member("LevelEditor", "EndRotate"); }
    public void BeginScale() { throw Unbuilt.Member("LevelEditor", "BeginScale"); }
    public void DragScale() { throw Unbuilt.Member("LevelEditor", "DragScale"); }
    public void EndScale() { throw Unbuilt.Member("LevelEditor", "EndScale"); }
    public void TakeSubPartSnapshot(Transform root) { throw Unbuilt.Member("LevelEditor", "TakeSubPartSnapshot"); }
    public void RestoreSubPartSnapshot() { throw Unbuilt.Member("LevelEditor", "RestoreSubPartSnapshot"); }
}
