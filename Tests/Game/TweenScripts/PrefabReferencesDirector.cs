using MirelEngine;

namespace MirelTests
{
    // A panel of the PrefabReferences scene's resource tree, told apart by its mark.
    public class PrefabPanel : MonoBehaviour
    {
        public int mark;
    }

    // The root script of the resource tree: references to scripts on its own children (one, and a
    // list of two), to a child's transform and to a child object.
    public class PrefabPanelHolder : MonoBehaviour
    {
        public PrefabPanel row;
        public PrefabPanel record;
        public PrefabPanel[] panels;
        public Transform rowTransform;
        public GameObject labelObject;

        // "row <mark> record <mark> panels <mark> <mark> transform <ok> label <ok>", each reference
        // checked against the object of the holder's own tree it must be (a reference that is null
        // or leads elsewhere shows as "null" or "other").
        public string Describe()
        {
            Transform rowChild = transform.Find("Row");
            Transform recordChild = rowChild != null ? rowChild.Find("Record") : null;
            Transform labelChild = transform.Find("Label");
            PrefabPanel ownRow = rowChild != null ? rowChild.GetComponent<PrefabPanel>() : null;
            PrefabPanel ownRecord = recordChild != null ? recordChild.GetComponent<PrefabPanel>() : null;
            string list = panels == null ? "none" : panels.Length + ":";
            if (panels != null)
                foreach (PrefabPanel panel in panels)
                    list += " " + Mark(panel, panel == ownRecord || panel == ownRow);
            return "row " + Mark(row, row == ownRow) + " record " + Mark(record, record == ownRecord) + " panels " + list +
                   " transform " + Same(rowTransform, rowChild) + " label " +
                   Same(labelObject, labelChild != null ? labelChild.gameObject : null);
        }

        static string Mark(PrefabPanel panel, bool own)
        {
            if (panel == null)
                return "null";
            return own ? panel.mark.ToString() : "other";
        }

        static string Same(Object reference, Object own)
        {
            if (reference == null)
                return "null";
            return reference == own ? "own" : "other";
        }
    }

    // The PrefabReferences scene's director: loads the tree from the resources and logs what its
    // holder's references lead to, in the loaded tree, in its copy made by Instantiate and in the
    // copy's own copy ("PrefabReferences loaded|first copy|second copy ...").
    public class PrefabReferencesDirector : MonoBehaviour
    {
        void Start()
        {
            var prefab = (GameObject)Resources.Load("PanelTree", typeof(GameObject));
            if (prefab == null)
            {
                Debug.Log("PrefabReferences no tree");
                return;
            }
            Debug.Log("PrefabReferences loaded " + prefab.GetComponent<PrefabPanelHolder>().Describe());
            var copy = (GameObject)Instantiate(prefab);
            Debug.Log("PrefabReferences first copy " + copy.GetComponent<PrefabPanelHolder>().Describe());
            var second = (GameObject)Instantiate(copy);
            Debug.Log("PrefabReferences second copy " + second.GetComponent<PrefabPanelHolder>().Describe());
        }
    }
}
