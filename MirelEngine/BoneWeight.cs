using System.Runtime.InteropServices;

namespace MirelEngine
{
    // The four bone influences of one skinned vertex: weights first, then the bone indices, as the
    // engine's own record lays them out (32 bytes).
    [StructLayout(LayoutKind.Sequential)]
    public struct BoneWeight
    {
        private float m_Weight0;
        private float m_Weight1;
        private float m_Weight2;
        private float m_Weight3;
        private int m_BoneIndex0;
        private int m_BoneIndex1;
        private int m_BoneIndex2;
        private int m_BoneIndex3;

        public float weight0 { get { return m_Weight0; } set { m_Weight0 = value; } }
        public float weight1 { get { return m_Weight1; } set { m_Weight1 = value; } }
        public float weight2 { get { return m_Weight2; } set { m_Weight2 = value; } }
        public float weight3 { get { return m_Weight3; } set { m_Weight3 = value; } }
        public int boneIndex0 { get { return m_BoneIndex0; } set { m_BoneIndex0 = value; } }
        public int boneIndex1 { get { return m_BoneIndex1; } set { m_BoneIndex1 = value; } }
        public int boneIndex2 { get { return m_BoneIndex2; } set { m_BoneIndex2 = value; } }
        public int boneIndex3 { get { return m_BoneIndex3; } set { m_BoneIndex3 = value; } }

        // Bone indices decide first; the weights compare as one Vector4.
        public override bool Equals(object other)
        {
            if (!(other is BoneWeight))
                return false;
            BoneWeight rhs = (BoneWeight)other;
            return boneIndex0.Equals(rhs.boneIndex0) && boneIndex1.Equals(rhs.boneIndex1) &&
                   boneIndex2.Equals(rhs.boneIndex2) && boneIndex3.Equals(rhs.boneIndex3) &&
                   new Vector4(weight0, weight1, weight2, weight3).Equals(
                       new Vector4(rhs.weight0, rhs.weight1, rhs.weight2, rhs.weight3));
        }

        public override int GetHashCode()
        {
            return boneIndex0 ^ (boneIndex1 << 2) ^ (boneIndex2 >> 2) ^ (boneIndex3 >> 1) ^ (FloatBits.Of(weight0) << 5) ^ (FloatBits.Of(weight1) << 4) ^
                   (FloatBits.Of(weight2) >> 4) ^ (FloatBits.Of(weight3) >> 3);
        }
    }
}
