using System;
using MirelEngine;
using NUnit.Framework;

namespace MirelTests
{
    // Script-made clips through the audio bindings: creation, the reader callback and sample access.
    [TestFixture]
    public class AudioBindingTests
    {
        private int m_Reads;

        private void Ramp(float[] data)
        {
            ++m_Reads;
            for (int i = 0; i < data.Length; ++i)
                data[i] = (i % 100) / 128.0f;
        }

        [Test]
        public void CreateWithoutANameRaisesAndCreatesNothing()
        {
            Assert.Throws<NullReferenceException>(() => AudioClip.Create(null, 100, 1, 44100, false, false));
        }

        [Test]
        public void OnlyTheLowSixteenBitsOfTheChannelCountCount()
        {
            AudioClip clip = AudioClip.Create("wide", 100, 65537, 44100, false, false, Ramp);
            Assert.AreEqual(1, clip.channels);
            Assert.AreEqual(44100, clip.frequency);
        }

        [Test]
        public void AStereoClipFillsAThousandFloatArrayWithFiveHundredFrames()
        {
            m_Reads = 0;
            AudioClip clip = AudioClip.Create("stereo", 600, 2, 44100, false, false, Ramp);
            Assert.Greater(m_Reads, 0);
            Assert.AreEqual(600, clip.samples);
            float[] data = new float[1001];
            data[1000] = 7.0f;
            clip.GetData(data, 0);
            for (int i = 0; i < 1000; ++i)
                Assert.AreEqual((i % 100) / 128.0f, data[i], "sample " + i);
            Assert.AreEqual(7.0f, data[1000], "a 1001st float is no frame");
        }
    }
}
