using System.Collections;
using System.Collections.Generic;
using MirelEngine;

// The level list of iOS devices, drawn with the immediate-mode GUI.
public class GuiLevelSelectList : LevelSelectList
{
    public GUISkin skin;
    public GuiListLayout[] layouts;
    public GuiListLayout layout;
    public Texture headerTexture;
    public Texture separatorTexture;
    public Texture lockTexture;
    public Texture[] stateIcons;   // indexed by LevelInfo.state
    public bool useAlternateRect;

    public override IEnumerator PlayScrollHint() { throw Unbuilt.Member("GuiLevelSelectList", "PlayScrollHint"); }
    public override IEnumerator PlayUnlock() { throw Unbuilt.Member("GuiLevelSelectList", "PlayUnlock"); }
    public override IEnumerator FadeIn() { throw Unbuilt.Member("GuiLevelSelectList", "FadeIn"); }
    public override void ResetTint() { throw Unbuilt.Member("GuiLevelSelectList", "ResetTint"); }
    public override void BeginDrag() { throw Unbuilt.Member("GuiLevelSelectList", "BeginDrag"); }
    public override void RefreshLevel(int packIndex, int levelIndex) { throw Unbuilt.Member("GuiLevelSelectList", "RefreshLevel"); }
    public override void RefreshLevelNames() { throw Unbuilt.Member("GuiLevelSelectList", "RefreshLevelNames"); }
    public override void SetPacks(List<Bucket> packs, bool useAlternateRect) { throw Unbuilt.Member("GuiLevelSelectList", "SetPacks"); }
    public override void RestoreSavedOffset() { throw Unbuilt.Member("GuiLevelSelectList", "RestoreSavedOffset"); }
    public override void ScrollToLevel(int packIndex, int levelIndex, bool select, bool playSound) { throw Unbuilt.Member("GuiLevelSelectList", "ScrollToLevel"); }
    public float GetRowCenterY(int packIndex, int levelIndex) { throw Unbuilt.Member("GuiLevelSelectList", "GetRowCenterY"); }
}
