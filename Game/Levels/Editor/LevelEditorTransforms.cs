using System.Collections.Generic;
using MirelEngine;

// Moving, rotating and scaling the selected piece. Each edit has a begin step on the press, a
// drag step on every held frame and an end step on the release, which writes the piece's kind
// back into the level record and saves the level text.
//
// Pieces hang under the level root, which stays at the origin unrotated and unscaled, so a
// piece's local and world positions agree.
public partial class LevelEditor
{
    const int kSnapshotRoom = 5;

    void RefreshSelectionBounds()
    {
        if (selected == null)
            return;
        selectionBounds = selectedRenderers != null && selectedRenderers.Length > 0
                              ? GameUtil.GetCombinedRendererBounds(selectedRenderers)
                              : new Bounds(selected.position, Vector3.zero);
    }

    static bool IsFinite(float value)
    {
        return !float.IsNaN(value) && !float.IsInfinity(value);
    }

    static bool IsFinite(Vector3 v)
    {
        return IsFinite(v.x) && IsFinite(v.y) && IsFinite(v.z);
    }

    public void BeginMove()
    {
        if (selected == null)
            return;
        moveStartLocal = selected.localPosition;
        TakeSubPartSnapshot(selected);
    }

    // The piece keeps its depth plane, and the point that was pressed stays under the pointer.
    public void DragMove()
    {
        if (selected == null)
            return;
        float depth = selected.position.x;
        Vector3 grab = ScreenToWorldAtDepth(depth, pressPosition) - moveStartLocal;
        Vector3 to = PointerWorldAtDepth(depth) - grab;
        if (IsFinite(to))
            selected.position = to;
        RefreshSelectionBounds();
        RestoreSubPartSnapshot();
    }

    public void EndMove() { FinishEdit(); }

    public void BeginRotate()
    {
        if (selected == null)
            return;
        rotateStart = selected.localRotation;
        TakeSubPartSnapshot(selected);
    }

    // A turn about the piece's own X axis (the one facing the camera) by the horizontal pointer
    // travel since the press, in degrees per pixel.
    public void DragRotate()
    {
        if (selected == null)
            return;
        float angle = rotateFactor * (pointer.x - pressPosition.x);
        if (IsFinite(angle))
            selected.localRotation = rotateStart * Quaternion.Euler(angle, 0f, 0f);
        RefreshSelectionBounds();
        RestoreSubPartSnapshot();
    }

    public void EndRotate() { FinishEdit(); }

    // The factors make the pressed point itself stand for the start scale on both axes. A press
    // exactly on the centre's Z or Y line has no distance to scale by: that axis gets a
    // non-finite factor, and the drag leaves it as it started.
    public void BeginScale()
    {
        if (selected == null)
            return;
        scaleStart = selected.localScale;
        scaleCentre = selectionBounds.center;
        Vector3 p = ScreenToWorldAtDepth(scaleCentre.x, pressPosition);
        Vector2 d = new Vector2(Mathf.Abs(p.z - scaleCentre.z), Mathf.Abs(p.y - scaleCentre.y));
        // GUI y grows downwards: a press above the centre has a negative sign and a positive factor.
        scalePerDistance = new Vector2(scaleStart.z / d.x * scaleSigns.x, scaleStart.y / d.y * -scaleSigns.y);
        TakeSubPartSnapshot(selected);
    }

    public void DragScale()
    {
        if (selected == null)
            return;
        Vector3 p = ScreenToWorldAtDepth(scaleCentre.x, pointer);
        // The pointer's scale along Z and along Y; an axis without a usable factor stays put.
        float vz = (p.z - scaleCentre.z) * scalePerDistance.x;
        float vy = (p.y - scaleCentre.y) * scalePerDistance.y;
        if (!IsFinite(vz) || !IsFinite(scalePerDistance.x))
            vz = scaleStart.z;
        if (!IsFinite(vy) || !IsFinite(scalePerDistance.y))
            vy = scaleStart.y;

        ScaleHelper helper = selected.GetComponent<ScaleHelper>();
        if (helper != null && scaleHandle == ScaleHandle.Horizontal)
            StretchTile(helper, vz);
        else
        {
            Vector3 sc = selected.localScale;
            switch (scaleHandle)
            {
                case ScaleHandle.Horizontal:
                    sc.z = vz;
                    break;
                case ScaleHandle.Vertical:
                    sc.y = vy;
                    break;
                case ScaleHandle.Uniform:
                    // The smaller pointer scale drives both axes; the start's Y-to-Z proportion stays.
                    if (vy < vz)
                    {
                        sc.y = vy;
                        sc.z = vy * scaleStart.z / scaleStart.y;
                    }
                    else
                    {
                        sc.z = vz;
                        sc.y = vz * scaleStart.y / scaleStart.z;
                    }
                    break;
            }
            if (IsFinite(sc))
                selected.localScale = sc;
            RefreshSelectionBounds();
        }
        RestoreSubPartSnapshot();
    }

    // A tile's length goes half way from its start to the pointer's, never below the shortest
    // tile; the rest of its chain slides by the change.
    void StretchTile(ScaleHelper helper, float pointerScaleZ)
    {
        float old = helper.GetDepth();
        Vector3 sc = selected.localScale;
        sc.z = pointerScaleZ * 0.5f + scaleStart.z * 0.5f;
        if (IsFinite(sc.z))
            selected.localScale = sc;
        float length = helper.GetDepth();
        if (!(length >= minTileLength))
            length = minTileLength;
        helper.SetDepth(length);
        RefreshSelectionBounds();
        helper.RefreshTextMeshes();
        float change = helper.GetDepth() - old;
        if (IsFinite(change))
            ShiftPiecesAfter(ChainOf(selectedTag == GameNames.Tags.GroundTile ? PieceKind.GroundTile : PieceKind.CeilingTile),
                             selected.localPosition.z + depthEpsilon, 0f, change);
    }

    public void EndScale() { FinishEdit(); }

    void FinishEdit()
    {
        if (selected == null)
            return;
        CaptureSelectedKind();
        SaveLevelText();
    }

    // The local transforms of the piece's sub-parts (its bodies below the root) are held fixed
    // through an edit. The root's own body is no sub-part: restoring it would undo the edit.
    public void TakeSubPartSnapshot(Transform root)
    {
        if (subPartSnapshot == null)
            subPartSnapshot = new Dictionary<Component, TransformState>(kSnapshotRoom);
        else
            subPartSnapshot.Clear();
        if (root == null)
            return;
        foreach (Rigidbody body in root.GetComponentsInChildren<Rigidbody>(true))
        {
            Transform t = body.transform;
            if (t == root)
                continue;
            subPartSnapshot[body] = new TransformState(t.localPosition, t.localRotation, t.localScale);
        }
    }

    public void RestoreSubPartSnapshot()
    {
        if (subPartSnapshot == null)
            return;
        foreach (KeyValuePair<Component, TransformState> entry in subPartSnapshot)
        {
            if (entry.Key == null)
                continue;
            Transform t = entry.Key.transform;
            t.localPosition = entry.Value.localPosition;
            t.localScale = entry.Value.localScale;
            t.localRotation = entry.Value.localRotation;
        }
    }
}
