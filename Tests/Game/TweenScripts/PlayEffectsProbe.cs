using System.Globalization;
using MirelEngine;

namespace MirelTests
{
    // The probe of the PlayEffects scene (the shipped play scene's objects): logs every frame what
    // its effects show: the world bounds of the truck's exhaust, boost blast and dust (a particle
    // renderer's bounds enclose its live particles, and stand at the origin while it has none), the
    // effect pool's copies, the completion banner and its stars, and the finish burst's sparks,
    // where the parked menu's sliding panels are and how dark its
    // full-view fade is.
    // With PLAY_EFFECTS_PROBE=run it plays one pooled effect at frame 40 and starts the truck's
    // boost at frame 120 (the truck standing on the flat start of the level).
    public class PlayEffectsProbe : MonoBehaviour
    {
        public Renderer exhaust;
        public Renderer boost;
        public Renderer dust;
        public TruckEffects truckEffects;
        public Transform truck;
        public Transform banner;
        public Transform stars;
        public Renderer fadeSheet;
        int frame;
        bool run;

        const int EffectFrame = 40;
        const int BoostFrame = 120;

        static string F(float value) { return value.ToString("F3", CultureInfo.InvariantCulture); }

        // The local position's x or y of the parked menu's child of that name.
        static string MenuChild(string name, bool x)
        {
            MenuSystem menu = MenuSystem.instance;
            Transform child = menu != null ? menu.transform.Find(name) : null;
            return child != null ? F(x ? child.localPosition.x : child.localPosition.y) : "none";
        }

        // The alpha of the menu's full-view overlay, and whether the play scene's fade sheet wears it.
        string Fade()
        {
            MenuSystem menu = MenuSystem.instance;
            if (menu == null || menu.overlayMaterial == null)
                return "none none";
            bool worn = fadeSheet != null && fadeSheet.sharedMaterial == menu.overlayMaterial;
            return F(menu.overlayMaterial.color.a) + " " + (worn ? 1 : 0);
        }

        static string Box(Renderer renderer)
        {
            if (renderer == null)
                return "none none none none none";
            Bounds b = renderer.bounds;
            return F(b.center.z) + " " + F(b.min.y) + " " + F(b.max.y) + " " + F(b.min.z) + " " + F(b.max.z);
        }

        void Start()
        {
            run = System.Environment.GetEnvironmentVariable("PLAY_EFFECTS_PROBE") == "run";
        }

        void Update()
        {
            if (!run)
                return;
            if (frame == EffectFrame && EffectPool.Instance != null)
                EffectPool.Instance.PlayEffect();
            if (frame == BoostFrame && truckEffects != null)
                truckEffects.StartCoroutine(truckEffects.BoostEffect());
        }

        void LateUpdate()
        {
            ++frame;
            // The pooled copies: how many, and the largest scale among them and whether one plays.
            int pooled = 0, playing = 0;
            float effectScale = 0f, effectY = -99f;
            int sparks = 0;
            float sparksLow = 1e6f;
            foreach (Object found in Object.FindObjectsOfType(typeof(Renderer)))
            {
                Renderer renderer = found as Renderer;
                if (renderer == null)
                    continue;
                if (renderer.gameObject.name == "EffectBurst(Clone)")
                {
                    ++pooled;
                    Animation animation = renderer.gameObject.animation;
                    if (animation != null && animation.isPlaying)
                        ++playing;
                    Transform t = renderer.transform;
                    if (t.localScale.x > effectScale)
                    {
                        effectScale = t.localScale.x;
                        effectY = t.position.y;
                    }
                }
            }
            foreach (Object found in Object.FindObjectsOfType(typeof(ParticleEmitter)))
            {
                ParticleEmitter emitter = found as ParticleEmitter;
                if (emitter == null || emitter.gameObject.name != "FinishSpark(Clone)" || emitter.renderer == null)
                    continue;
                ++sparks;
                sparksLow = Mathf.Min(sparksLow, emitter.renderer.bounds.min.y);
            }
            Debug.Log("PlayEffects frame " + frame + " exhaust " + Box(exhaust) + " boost " + Box(boost) + " dust " + Box(dust) +
                      " pool " + pooled + " playing " + playing + " effect " + F(effectScale) + " " + F(effectY) +
                      " truck " + (truck != null ? F(truck.position.y) + " " + F(truck.position.z) : "none none") +
                      " banner " + (banner != null ? F(banner.localPosition.y) : "none") +
                      " stars " + (stars != null ? F(stars.localScale.x) : "none") +
                      " sparks " + sparks + " " + F(sparks > 0 ? sparksLow : 0f) +
                      " scale " + F(Time.timeScale) +
                      " menu " + MenuChild("ListPanel", true) + " " + MenuChild("LevelPanel", true) + " " +
                      MenuChild("MedalRow", true) + " " + MenuChild("RecordPanel", true) + " fade " + Fade());
        }
    }
}
