using System.Collections.Generic;
using MirelEngine;

// Placing new pieces, tile chains, deleting and duplicating.
public partial class LevelEditor
{
    public void StartPlacing(GameObject prefab) { throw Unbuilt.Member("LevelEditor", "StartPlacing"); }
    public void DragGhost() { throw Unbuilt.Member("LevelEditor", "DragGhost"); }
    public void DropGhost() { throw Unbuilt.Member("LevelEditor", "DropGhost"); }
    public void DeleteSelected() { throw Unbuilt.Member("LevelEditor", "DeleteSelected"); }
    public void DuplicateSelected() { throw Unbuilt.Member("LevelEditor", "DuplicateSelected"); }
    public Transform ClonePiece(Transform piece) { throw Unbuilt.Member("LevelEditor", "ClonePiece"); }
    public void ShiftPiecesAfter(List<GameObject> pieces, float fromZ, float dy, float dz) { throw Unbuilt.Member("LevelEditor", "ShiftPiecesAfter"); }
}
