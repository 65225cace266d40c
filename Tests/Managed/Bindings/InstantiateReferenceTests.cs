using MirelEngine;
using NUnit.Framework;
using Object = MirelEngine.Object;

namespace MirelTests
{
    // A panel script on a child object of the copied tree.
    public class CopiedPanel : MonoBehaviour
    {
        public int mark;
    }

    // A script holding references into its own tree (a script component, a list of them, an engine
    // component and a game object) and one reference that leads out of the tree.
    public class PanelHolder : MonoBehaviour
    {
        public CopiedPanel panel;
        public CopiedPanel[] panels;
        public Transform panelTransform;
        public GameObject panelObject;
        public CopiedPanel outside;
    }

    // Instantiate redirects every reference into the copied tree to the copy's own object, whatever
    // the order the objects were made in (and so whatever order of their instance IDs): a script
    // that refers to a script made after it is copied before that script exists in the copy.
    [TestFixture]
    public class InstantiateReferenceTests
    {
        [Test]
        public void ReferencesIntoTheTreeLeadToTheCopysOwnObjectsInEitherOrderOfMaking()
        {
            var outsider = new GameObject("outsider").AddComponent<CopiedPanel>();
            foreach (bool holderFirst in new[] { true, false })
            {
                var root = new GameObject("menu");
                PanelHolder holder = holderFirst ? root.AddComponent<PanelHolder>() : null;
                var child = new GameObject("row");
                child.transform.parent = root.transform;
                CopiedPanel panel = child.AddComponent<CopiedPanel>();
                panel.mark = 7;
                var second = new GameObject("record").AddComponent<CopiedPanel>();
                second.transform.parent = child.transform;
                second.mark = 9;
                if (!holderFirst)
                    holder = root.AddComponent<PanelHolder>();
                holder.panel = panel;
                holder.panels = new[] { second, panel };
                holder.panelTransform = child.transform;
                holder.panelObject = child;
                holder.outside = outsider;

                var copy = (GameObject)Object.Instantiate(root);
                string order = holderFirst ? "holder made first" : "holder made last";
                PanelHolder copied = copy.GetComponent<PanelHolder>();
                Assert.IsNotNull(copied, order);
                Transform copiedChild = copy.transform.GetChild(0);
                CopiedPanel copiedPanel = copiedChild.GetComponent<CopiedPanel>();
                CopiedPanel copiedSecond = copiedChild.GetChild(0).GetComponent<CopiedPanel>();
                Assert.IsTrue(copied.panel != null, order + ": the script reference survives the copy");
                Assert.AreSame(copiedPanel, copied.panel, order);
                Assert.AreEqual(7, copied.panel.mark, order);
                Assert.AreEqual(2, copied.panels.Length, order);
                Assert.AreSame(copiedSecond, copied.panels[0], order + ": array element into the tree");
                Assert.AreSame(copiedPanel, copied.panels[1], order);
                Assert.AreEqual(9, copied.panels[0].mark, order);
                Assert.AreSame(copiedChild, copied.panelTransform, order);
                Assert.AreSame(copiedChild.gameObject, copied.panelObject, order);
                Assert.AreSame(outsider, copied.outside, order + ": a reference out of the tree stays");
                Assert.AreSame(panel, holder.panel, order + ": the original keeps its own");

                Object.DestroyImmediate(copy);
                Object.DestroyImmediate(root);
            }
            Object.DestroyImmediate(outsider.gameObject);
        }
    }
}
