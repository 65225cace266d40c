using System;
using System.Collections.Generic;
using MirelEngine;

#pragma warning disable 0649

namespace MirelTests
{
    public enum KindByteEnum : byte { Low = 1, High = 200 }
    public enum KindIntEnum { Minus = -7, Five = 5 }

    [Serializable]
    public class KindLeaf
    {
        public int value;
        public string label;
        public Vector3 place;
    }

    // A chain of two classes that hold each other: followed down to the nesting limit.
    [Serializable]
    public class KindLinkA
    {
        public int a;
        public KindLinkB next;
        public int tail;
    }

    [Serializable]
    public class KindLinkB
    {
        public int b;
        public KindLinkA next;
    }

    // A struct of the game's own is not a script field kind: it never takes part.
    [Serializable]
    public struct KindRecord
    {
        public int x;
    }

    // The ScriptFieldKinds test scene's script: one field of every kind a description can set.
    public class ScriptFieldKindsScript : MonoBehaviour
    {
        public bool flag;
        public byte small;
        public int count;
        public float ratio;
        public double precise;
        public string title;
        public Vector2 v2;
        public Vector3 v3;
        public Vector4 v4;
        public Rect area;
        public Quaternion turn;
        public Matrix4x4 matrix;
        public Bounds box;
        public Color tint;
        public Color32 packed;
        public LayerMask mask;
        public KindByteEnum byteEnum;
        public KindIntEnum intEnum;
        public KindLeaf leaf;
        public KindLeaf[] leafArray;
        public List<KindLeaf> leafList;
        public KindLinkA chain;
        public KindRecord record;
        public int[] numbers;
        public List<float> ratios;
        public string[] names;
        public Vector3[] points;
        public bool[] switches;
        public KindIntEnum[] enums;
        public LayerMask[] masks;
        public AnimationCurve curve;
        public Gradient gradient;
        public GUIStyle style;
        public RectOffset offset;
        public RectOffset[] offsets;
        public GameObject localTarget;
        public GameObject otherTarget;
        public Material otherMaterial;
        public GameObject[] targets;
        public List<GameObject> targetList;
    }
}
