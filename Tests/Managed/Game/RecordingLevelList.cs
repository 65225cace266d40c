using System.Collections;
using System.Collections.Generic;
using MirelEngine;

namespace MirelGameTests
{
    // A level list that only records what the menu's overlays ask of it: the darkness calls in
    // order, and a scroll hint or unlock the test says is running.
    public class RecordingLevelList : LevelSelectList
    {
        public readonly List<float> darknessCalls = new List<float>();

        public override void SetDarkness(float d)
        {
            darknessCalls.Add(d);
            darkness = d;
        }
        public override float GetDarkness() { return darkness; }
        public override IEnumerator PlayScrollHint() { yield break; }
        public override IEnumerator PlayUnlock() { yield break; }
        public override IEnumerator FadeIn() { yield break; }
        public override void ResetTint() { }
        public override void BeginDrag() { }
        public override void RefreshLevel(int packIndex, int levelIndex) { }
        public override void RefreshLevelNames() { }
        public override void SetPacks(List<Bucket> packs, bool useAlternateRect) { }
        public override void RestoreSavedOffset() { }
        public override void ScrollToLevel(int packIndex, int levelIndex, bool select, bool playSound) { }
    }
}
