using System.IO;
using System.Text;
using MirelEngine;

// Preparing the level for editing, resetting to the theme's template and saving.
public partial class LevelEditor
{
    const float kFaceBottom = -400f;      // local units: the face reaches far below the track
    const int kFileNameRoom = 64;         // characters of a level name kept in a file name

    // A freshly built level made editable: tile faces reach down out of view and are mapped
    // again, and decorations and point markers get the collider the editor picks them by.
    public void PrepareLevelForEditing()
    {
        if (levelBuilder == null)
            return;
        PrepareTiles(levelBuilder.groundTiles, false, GameNames.Editor.TileNamePrefixA, GameNames.Editor.TileNamePrefixB);
        PrepareTiles(levelBuilder.ceilingTiles, true, GameNames.Editor.TileNamePrefixC, null);
        if (levelBuilder.decorations != null)
            for (int i = 0; i < levelBuilder.decorations.Count; ++i)
                AddPickCollider(levelBuilder.decorations[i]);
        if (levelBuilder.pointMarkers != null)
            for (int i = 0; i < levelBuilder.pointMarkers.Count; ++i)
                if (levelBuilder.pointMarkers[i] != null)
                    AddPickCollider(levelBuilder.pointMarkers[i].gameObject);
    }

    // Faces of tiles whose names start with an excluded prefix keep the coordinates they have.
    void PrepareTiles(System.Collections.Generic.List<GameObject> tiles, bool ceiling, string excludedA, string excludedB)
    {
        if (tiles == null)
            return;
        foreach (GameObject tile in tiles)
        {
            if (tile == null)
                continue;
            Transform t = tile.transform;
            foreach (GameObject face in GameUtil.FindChildrenWithTag(t, GameNames.Tags.FaceChild))
                ExtendFaceAway(face, ceiling);
            ScaleHelper helper = tile.GetComponent<ScaleHelper>();
            if (helper != null)
                helper.RefreshTextMeshes();
            if (StartsWith(tile.name, excludedA) || (excludedB != null && StartsWith(tile.name, excludedB)))
                continue;
            foreach (GameObject face in GameUtil.FindChildrenCompareTag(t, GameNames.Tags.FaceChild))
                AddFaceComponent(face);
        }
    }

    // The face component is the planar texture mapping, which lays the texture over the face as
    // far down as it now reaches. A face the catalogue already gave one is mapped again with its
    // own settings; a face without gets one with the catalogue's.
    void AddFaceComponent(GameObject face)
    {
        PlanarUVMapper mapper = face.GetComponent<PlanarUVMapper>();
        if (mapper != null)
        {
            mapper.Apply();
            return;
        }
        mapper = face.AddComponent(typeof(PlanarUVMapper)) as PlanarUVMapper;
        if (mapper == null)
        {
            // A scene that does not list the mapper's script cannot add it; the faces keep the
            // coordinates they have. Said once.
            if (!m_FaceMappingRefused)
                Debug.LogWarning("LevelEditor: the scene cannot add a PlanarUVMapper; tile faces are not mapped again");
            m_FaceMappingRefused = true;
            return;
        }
        mapper.flipU = false;
    }

    bool m_FaceMappingRefused;

    // The face's lowest vertices go down to local y -400; the filter's own mesh is edited.
    public void ExtendFaceBottom(GameObject face)
    {
        ExtendFace(face, 1f);
    }

    // A face reaches away from the track: a ground face down; a ceiling face up, which for a
    // ceiling tile standing upright (its underside the face's lowest row) means its highest
    // vertices go to local y 400. A ceiling turned upside down by its scale is extended like the
    // ground, which then reaches up in the world.
    void ExtendFaceAway(GameObject face, bool ceiling)
    {
        ExtendFace(face, ceiling && face.transform.lossyScale.y > 0f ? -1f : 1f);
    }

    // side 1: the lowest vertices to -400; side -1: the highest to +400.
    void ExtendFace(GameObject face, float side)
    {
        if (face == null)
            return;
        MeshFilter filter = face.GetComponent<MeshFilter>();
        Mesh mesh = filter != null ? filter.mesh : null;
        if (mesh == null)
        {
            Debug.LogWarning("LevelEditor.ExtendFaceBottom: face '" + face.name + "' has no mesh to extend");
            return;
        }
        Vector3[] v = mesh.vertices;
        if (v == null || v.Length == 0)
            return;
        float lowest = float.MaxValue;
        for (int i = 0; i < v.Length; ++i)
            if (side * v[i].y < lowest)
                lowest = side * v[i].y;
        for (int i = 0; i < v.Length; ++i)
            if (Mathf.Approximately(side * v[i].y, lowest))
                v[i].y = side * kFaceBottom;
        mesh.vertices = v;
        mesh.RecalculateBounds();
        filter.mesh = mesh;
    }

    // Bodies are held still while editing; they come alive through their own play-mode handlers.
    public void MakeAllBodiesKinematic()
    {
        foreach (Object found in Object.FindObjectsOfType(typeof(Rigidbody)))
        {
            Rigidbody body = found as Rigidbody;
            if (body != null)
                body.isKinematic = true;
        }
    }

    // The level text of the record, kept by the online service's current level when there is one
    // (which stores it only when it changed). Without one the text is built and dropped.
    public void SaveLevelText()
    {
        if (level == null)
        {
            Debug.LogWarning("LevelEditor.SaveLevelText: no level is being edited");
            return;
        }
        string text = LevelXml.BuildXml(level);
        // The live manager only: asking for the instance would make one, which has no current level.
        OnlineManager online = OnlineManager.instance;
        if (online != null && online.currentLevel != null)
            online.SetCurrentFieldC(text);
    }

    // Whether the edits are stored: only a level of the player's store (the online manager's
    // current level) is; a built-in level opened by the developer's shortcut is not.
    public bool KeepsEdits()
    {
        OnlineManager online = OnlineManager.instance;
        return level != null && online != null && online.currentLevel != null;
    }

    // The level's name as a file name that cannot leave its folder: letters, digits, spaces, '-'
    // and '_' only (separators and dots go), trimmed and capped; the level's id, made safe the
    // same way, when nothing is left, and the level root's name after that.
    public static string LevelFileName(LevelInfo level)
    {
        string name = SafeFileText(level != null ? level.name : null);
        if (name.Length == 0)
            name = SafeFileText(level != null ? level.id : null);
        if (name.Length == 0)
            name = GameNames.Objects.LevelRoot;
        return name;
    }

    static string SafeFileText(string text)
    {
        if (string.IsNullOrEmpty(text))
            return "";
        StringBuilder kept = new StringBuilder(System.Math.Min(text.Length, kFileNameRoom));
        foreach (char c in text)
        {
            if (kept.Length >= kFileNameRoom)
                break;
            if (char.IsLetterOrDigit(c) || c == ' ' || c == '-' || c == '_')
                kept.Append(c);
        }
        return kept.ToString().Trim();
    }

    // Writes the level text into the run's data folder. No game code calls it; it is there for
    // whoever builds levels with the editor.
    public void SaveLevelFile()
    {
        if (level == null)
        {
            Debug.LogWarning("LevelEditor.SaveLevelFile: no level is being edited");
            return;
        }
        string path = null;
        try
        {
            DirectoryInfo folder = new DirectoryInfo(Application.dataPath + GameNames.Editor.LevelFileFolder);
            if (!folder.Exists)
                folder.Create();
            path = Path.Combine(folder.FullName, LevelFileName(level) + GameNames.Editor.LevelFileExtension);
            LevelXml.WriteXmlFile(path, level);
        }
        catch (System.Exception e)
        {
            if (!(e is IOException || e is System.UnauthorizedAccessException || e is System.Security.SecurityException ||
                  e is System.ArgumentException || e is System.NotSupportedException))
                throw;
            Debug.LogError("LevelEditor.SaveLevelFile: the level could not be written" + (path != null ? " to " + path : "") + ": " +
                           e.Message);
            return;
        }
        Debug.Log(GameNames.Editor.SavedFileMessage + path);
    }

    // The name of the template of a theme: the theme's constant name, first letter upper case,
    // and the template suffix.
    public static string TemplateNameFor(LevelTheme theme)
    {
        string name = theme.ToString();
        if (name.Length > 0)
            name = char.ToUpperInvariant(name[0]) + name.Substring(1);
        return name + GameNames.Levels.TemplateSuffix;
    }

    public void ResetToThemeTemplate()
    {
        ClearSelection();
        if (level == null)
        {
            Debug.LogWarning("LevelEditor.ResetToThemeTemplate: no level is being edited");
            return;
        }
        LoadTemplate(TemplateNameFor(level.theme));
    }

    // The level's pieces replaced by the template's; the level keeps its identity, name, texts,
    // goals and service state. A template that is not among the resources empties the level.
    public void LoadTemplate(string resourceName)
    {
        if (level == null)
        {
            Debug.LogWarning("LevelEditor.LoadTemplate: no level is being edited");
            return;
        }
        ClearSelection();
        if (levelBuilder != null && levelBuilder.levelRoot != null)
            Object.Destroy(levelBuilder.levelRoot);
        LevelTheme theme = level.theme;
        LevelInfo template = LevelBuilder.LoadLevelInfoFromResources(resourceName);
        level.theme = template.theme;
        level.groundTiles = template.groundTiles;
        level.ceilingTiles = template.ceilingTiles;
        level.decorations = template.decorations;
        level.obstacles = template.obstacles;
        level.specials = template.specials;
        level.groundPoints = template.groundPoints;
        // Stored before the record's own text is refreshed: the online service stores only a text
        // that differs from its record's, and when the record is this level, refreshing first would
        // leave the reset out of the store.
        SaveLevelText();
        level.RefreshLevelText();
        levelBuilder = LevelController.BuildCurrentLevel();
        levelRoot = levelBuilder != null ? levelBuilder.levelRootTransform : null;
        if (level.theme != theme)
            RebuildThemeScenery();
        PrepareLevelForEditing();
        MakeAllBodiesKinematic();
    }

    // After a change of theme: the backdrop, then the palette of the new theme's pieces.
    protected virtual void RebuildThemeScenery()
    {
        LevelBackdrop backdrop = LevelBackdrop.Instance;
        if (backdrop != null)
        {
            backdrop.Reset();
            backdrop.ApplyForLevel();
        }
        else
            Debug.Log("LevelEditor: the scene has no level backdrop to change with the theme");
        if (PiecePalette.Instance != null)
            PiecePalette.Instance.ResetPalette();
    }
}
