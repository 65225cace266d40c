using System;
using System.Collections;
using System.Collections.Generic;
using MirelEngine;

// The level list of every other platform: pooled 3D rows under a scrolling camera.
public class SceneLevelSelectList : LevelSelectList
{
    public Collider pressedCollider;
    public LevelItem selectedItem;
    public SceneListLayout[] layouts;
    public SceneListLayout layout;
    public Material[] stateMaterials;   // indexed by state code
    public GameObject itemPrefab;
    public GameObject headerPrefab;
    public GameObject separatorPrefab;
    public Transform poolRoot;
    public Renderer frameRenderer;
    public TwoPoseToggle frame;
    public Camera listCamera;
    public Transform cameraTransform;
    public List<ShowToggle> headers;
    public List<LevelItem> items;
    public List<GameObject> separators;
    public Predicate<ShowToggle> freeHeaderQuery;
    public Predicate<LevelItem> freeItemQuery;
    public Predicate<GameObject> freeSeparatorQuery;
    public Transform ownTransform;
    public bool measured;
    public float pressTime;
    public float pressY;
    public float startY;
    public float viewHeight;            // world units
    public float maxOffset;
    public float minOffset;
    public float overscroll = 2.5f;
    public float springRate = 7.0f;     // 1 / seconds
    public bool springing;
    public float wheelFactor;
    public float dragFactor;
    public bool viewportSet;
    public bool dragging;
    public Quaternion separatorRotation = Quaternion.Euler(270f, 0f, 0f);

    public override IEnumerator PlayScrollHint() { throw Unbuilt.Member("SceneLevelSelectList", "PlayScrollHint"); }
    public override IEnumerator PlayUnlock() { throw Unbuilt.Member("SceneLevelSelectList", "PlayUnlock"); }
    public override IEnumerator FadeIn() { throw Unbuilt.Member("SceneLevelSelectList", "FadeIn"); }
    public override void ResetTint() { throw Unbuilt.Member("SceneLevelSelectList", "ResetTint"); }
    public override void BeginDrag() { throw Unbuilt.Member("SceneLevelSelectList", "BeginDrag"); }
    public override void RefreshLevel(int packIndex, int levelIndex) { throw Unbuilt.Member("SceneLevelSelectList", "RefreshLevel"); }
    public override void RefreshLevelNames() { throw Unbuilt.Member("SceneLevelSelectList", "RefreshLevelNames"); }
    public override void SetPacks(List<Bucket> packs, bool useAlternateRect) { throw Unbuilt.Member("SceneLevelSelectList", "SetPacks"); }
    public override void RestoreSavedOffset() { throw Unbuilt.Member("SceneLevelSelectList", "RestoreSavedOffset"); }
    public override void ScrollToLevel(int packIndex, int levelIndex, bool select, bool playSound) { throw Unbuilt.Member("SceneLevelSelectList", "ScrollToLevel"); }
    public override void SetAlpha(float a) { throw Unbuilt.Member("SceneLevelSelectList", "SetAlpha"); }
    public override float GetAlpha() { throw Unbuilt.Member("SceneLevelSelectList", "GetAlpha"); }
    public override void SetDarkness(float d) { throw Unbuilt.Member("SceneLevelSelectList", "SetDarkness"); }
    public override float GetDarkness() { throw Unbuilt.Member("SceneLevelSelectList", "GetDarkness"); }
    public override void SetShown(bool s) { throw Unbuilt.Member("SceneLevelSelectList", "SetShown"); }
    public override bool GetShown() { throw Unbuilt.Member("SceneLevelSelectList", "GetShown"); }
    public void SetOffset(float offset) { throw Unbuilt.Member("SceneLevelSelectList", "SetOffset"); }
    public float GetOffset() { throw Unbuilt.Member("SceneLevelSelectList", "GetOffset"); }
    public IEnumerator SpringBack(float from) { throw Unbuilt.Member("SceneLevelSelectList", "SpringBack"); }
    public void SelectItem(LevelItem item, bool notifyMenu, bool playSound) { throw Unbuilt.Member("SceneLevelSelectList", "SelectItem"); }
    public void DeselectCurrent() { throw Unbuilt.Member("SceneLevelSelectList", "DeselectCurrent"); }
    public void ApplyItemState(LevelItem item) { throw Unbuilt.Member("SceneLevelSelectList", "ApplyItemState"); }
    public void MeasureView() { throw Unbuilt.Member("SceneLevelSelectList", "MeasureView"); }
    public void SetupViewport() { throw Unbuilt.Member("SceneLevelSelectList", "SetupViewport"); }
    public Collider RaycastAtPointer() { throw Unbuilt.Member("SceneLevelSelectList", "RaycastAtPointer"); }
    public void ApplyBrightness(float brightness) { throw Unbuilt.Member("SceneLevelSelectList", "ApplyBrightness"); }
    public void ApplyAlpha(float alpha) { throw Unbuilt.Member("SceneLevelSelectList", "ApplyAlpha"); }
}
