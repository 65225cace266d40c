using MirelEngine;
using Object = MirelEngine.Object;

namespace MirelBench
{
    // A sound manager whose pool holds `size` sources, all but the last busy with a looping clip,
    // so each play scans the whole pool; beside it one fixed source played directly.
    public static class SoundManagerScenes
    {
        static AudioClip s_Clip;

        static AudioClip Clip()
        {
            if (s_Clip == null)
                s_Clip = AudioClip.Create("bench tone", 44100, 1, 44100, false, false);
            return s_Clip;
        }

        public static SoundManager Make(int size)
        {
            SoundManager sounds = SoundManager.Instance;
            while (sounds.pool.Count < size)
                sounds.CreateSource();
            for (int i = 0; i < size - 1; ++i)
                sounds.PlayClip(Clip(), true, 1f, 1f);
            return sounds;
        }

        // `count` plays on the pool, each freed again so that the next play scans as far.
        public static int PlayPooled(SoundManager sounds, int count)
        {
            AudioClip clip = Clip();
            int played = 0;
            for (int i = 0; i < count; ++i)
            {
                AudioSource source = sounds.PlayClip(clip, false, 1f, 1f);
                source.Stop();
                ++played;
            }
            return played;
        }

        public static AudioSource MakeFixed()
        {
            AudioSource source = (AudioSource)new GameObject("fixed source").AddComponent(typeof(AudioSource));
            source.clip = Clip();
            return source;
        }

        public static int PlayFixed(AudioSource source, int count)
        {
            for (int i = 0; i < count; ++i)
            {
                source.Play();
                source.Stop();
            }
            return count;
        }

        public static void Clear(SoundManager sounds)
        {
            foreach (AudioSource source in sounds.pool)
                Object.DestroyImmediate(source.gameObject);
            Object.DestroyImmediate(sounds.gameObject);
        }
    }
}
