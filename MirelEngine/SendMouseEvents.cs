namespace MirelEngine
{
    // The mouse messages of scripts on objects under the pointer: the engine calls DoSendMouseEvents
    // once per frame. Slot 0 follows the GUI elements of the cameras' GUI layers, slot 1 the physics
    // objects a ray from each camera finds.
    internal class SendMouseEvents
    {
        struct HitInfo
        {
            public GameObject target;
            public Camera camera;

            public void SendMessage(string name)
            {
                target.SendMessage(name, null, MessageOptions.DontRequireReceiver);
            }

            public static implicit operator bool(HitInfo hit)
            {
                return hit.target != null && hit.camera != null;
            }

            public static bool Compare(HitInfo a, HitInfo b)
            {
                return a.target == b.target && a.camera == b.camera;
            }
        }

        // Layer 2 is never hit.
        const int kIgnoreRaycastMask = 1 << 2;

        static HitInfo[] m_LastHit = { new HitInfo(), new HitInfo() };
        static HitInfo[] m_MouseDownHit = { new HitInfo(), new HitInfo() };

        static void DoSendMouseEvents(int mouseUsed, int skipRenderTextureCameras)
        {
            Vector3 mousePosition = Input.mousePosition;
            HitInfo[] currentHit = { new HitInfo(), new HitInfo() };
            if (mouseUsed == 0)
            {
                foreach (Camera camera in Camera.allCameras)
                {
                    if (skipRenderTextureCameras != 0 && camera.targetTexture != null)
                        continue;
                    if (!camera.pixelRect.Contains(mousePosition))
                        continue;

                    GUILayer layer = camera.GetComponent(typeof(GUILayer)) as GUILayer;
                    if (layer)
                    {
                        GUIElement element = layer.HitTest(mousePosition);
                        if (element)
                        {
                            currentHit[0].target = element.gameObject;
                            currentHit[0].camera = camera;
                        }
                    }

                    if (camera.eventMask == 0)
                        continue;

                    RaycastHit hit;
                    float distance = camera.farClipPlane;
                    if (distance > 0 && Physics.Raycast(camera.ScreenPointToRay(mousePosition), out hit, distance,
                                                        camera.cullingMask & camera.eventMask & ~kIgnoreRaycastMask))
                    {
                        currentHit[1].target = hit.rigidbody ? hit.rigidbody.gameObject : hit.collider.gameObject;
                        currentHit[1].camera = camera;
                        continue;
                    }
                    if (camera.clearFlags == CameraClearFlags.Skybox || camera.clearFlags == CameraClearFlags.SolidColor)
                    {
                        currentHit[1].target = null;
                        currentHit[1].camera = null;
                    }
                }
            }
            for (int i = 0; i < 2; i++)
                SendEvents(i, currentHit[i]);
        }

        static void SendEvents(int i, HitInfo hit)
        {
            bool down = Input.GetMouseButtonDown(0);
            bool held = Input.GetMouseButton(0);
            if (down)
            {
                if (hit)
                {
                    m_MouseDownHit[i] = hit;
                    m_MouseDownHit[i].SendMessage("OnMouseDown");
                }
            }
            else if (!held)
            {
                if (m_MouseDownHit[i])
                {
                    if (HitInfo.Compare(hit, m_MouseDownHit[i]))
                        m_MouseDownHit[i].SendMessage("OnMouseUpAsButton");
                    m_MouseDownHit[i].SendMessage("OnMouseUp");
                    m_MouseDownHit[i] = new HitInfo();
                }
            }
            else if (m_MouseDownHit[i])
            {
                m_MouseDownHit[i].SendMessage("OnMouseDrag");
            }

            if (HitInfo.Compare(hit, m_LastHit[i]))
            {
                if (hit)
                    hit.SendMessage("OnMouseOver");
            }
            else
            {
                if (m_LastHit[i])
                    m_LastHit[i].SendMessage("OnMouseExit");
                if (hit)
                {
                    hit.SendMessage("OnMouseEnter");
                    hit.SendMessage("OnMouseOver");
                }
            }
            m_LastHit[i] = hit;
        }
    }
}
