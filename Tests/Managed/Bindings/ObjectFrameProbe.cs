using System;
using MirelEngine;
using Object = MirelEngine.Object;

namespace MirelTests
{
    // Script-side steps of the C++ tests that need the frame around them (delayed destruction)
    // or native results to compare with (poses); each one does one thing through the engine API.
    public static class ObjectFrameProbe
    {
        public static bool DestroyAndCompareWithNull(Object target, float delay)
        {
            Object.Destroy(target, delay);
            return target == null;
        }

        public static bool EqualsNull(Object target)
        {
            return target == null;
        }

        public static bool FoundByName(string name)
        {
            return GameObject.Find(name) != null;
        }

        public static bool FoundByItsType(Object target)
        {
            return Array.IndexOf(Object.FindObjectsOfType(target.GetType()), target) >= 0;
        }

        public static GameObject GameObjectOf(Component component)
        {
            return component.gameObject;
        }

        // The message of the engine exception each GameObject-bound call raises, "" for none.
        public static string DetachedComponentErrors(Component component)
        {
            var calls = new Action[]
            {
                () => { var t = component.transform; },
                () => component.GetComponent(typeof(Transform)),
                () => component.GetComponents(typeof(Transform)),
                () => { var t = component.tag; },
                () => component.CompareTag("Untagged"),
                () => component.SendMessage("Anything", null),
            };
            string messages = "";
            foreach (Action call in calls)
            {
                try
                {
                    call();
                    messages += "none;";
                }
                catch (MirelException error)
                {
                    messages += error.Message + ";";
                }
            }
            return messages;
        }

        public static string TagOf(GameObject gameObject)
        {
            try
            {
                return gameObject.tag;
            }
            catch (MirelException error)
            {
                return "raised: " + error.Message;
            }
        }

        // position, rotation, lossy scale, local position, a point and a direction each way, and
        // the local-to-world matrix, in that order.
        public static void ReadPose(Transform transform, float[] values)
        {
            int n = 0;
            Vector3 position = transform.position;
            values[n++] = position.x; values[n++] = position.y; values[n++] = position.z;
            Quaternion rotation = transform.rotation;
            values[n++] = rotation.x; values[n++] = rotation.y; values[n++] = rotation.z; values[n++] = rotation.w;
            Vector3 scale = transform.lossyScale;
            values[n++] = scale.x; values[n++] = scale.y; values[n++] = scale.z;
            Vector3 local = transform.localPosition;
            values[n++] = local.x; values[n++] = local.y; values[n++] = local.z;
            Vector3 probe = new Vector3(1.0f, 2.0f, 3.0f);
            foreach (Vector3 v in new[] { transform.TransformPoint(probe), transform.InverseTransformPoint(probe),
                                          transform.TransformDirection(probe), transform.InverseTransformDirection(probe) })
            {
                values[n++] = v.x; values[n++] = v.y; values[n++] = v.z;
            }
            Matrix4x4 matrix = transform.localToWorldMatrix;
            for (int column = 0; column < 4; ++column)
            {
                Vector4 c = matrix.GetColumn(column);
                values[n++] = c.x; values[n++] = c.y; values[n++] = c.z; values[n++] = c.w;
            }
        }

        public static void MoveAndReparent(Transform transform, float x, float y, float z, float yawDegrees, Transform newParent)
        {
            transform.position = new Vector3(x, y, z);
            transform.rotation = Quaternion.Euler(0.0f, yawDegrees, 0.0f);
            transform.parent = newParent;
        }
    }
}
