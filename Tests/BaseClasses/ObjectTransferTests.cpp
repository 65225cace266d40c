// The transfer functions of GameObject, Component and NamedObject through a small recording
// visitor: field names, order, meta flags, version, alignment, the cloning option that leaves the
// links out, and reading that keeps references unresolved.
#include <gtest/gtest.h>

#include <string>
#include <type_traits>
#include <vector>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/BaseClasses/TransferDefines.h"
#include "Tests/BaseClasses/ObjectModelTestEnvironment.h"

namespace
{
// One visit of the transfer. For an array, value holds the element count; for a reference, text
// holds the type string. Tests and Visit build it by position, so the member order matters.
struct Field
{
    std::string path; // names joined by '.', arrays as name[]
    int metaFlags;
    long long value;  // numbers and reference IDs
    std::string text;
};

// Writes into a list of fields, or reads a list back (replacing the values it meets).
class RecordingTransfer
{
public:
    RecordingTransfer(bool reading, int flags) : m_Reading(reading), m_Flags(flags) {}

    bool IsReading() const { return m_Reading; }
    bool IsWriting() const { return !m_Reading; }
    bool IsReadingPPtr() const { return m_Reading; }
    // Passes on the options the test chose; the Transfer function under test decides what they
    // leave out.
    int GetFlags() const { return m_Flags; }
    void SetVersion(int version) { m_Version = version; }
    // Alignment is recorded as a pseudo-field, so its place in the order can be checked. A reader
    // consumes one entry for it in the same way.
    void Align() { Visit("<align>", 0); }

    // Numbers and bools travel through long long, so a true flag is recorded as 1. Other types get
    // an entry of their own and then transfer their members under a longer prefix.
    template<class T>
    void Transfer(T& value, const char* name, int metaFlags = 0)
    {
        // When writing, this refers into the fields vector and dies as soon as a nested visit
        // makes the vector grow. The branch for class types therefore does not touch it after
        // calling value.Transfer.
        Field& field = Visit(name, metaFlags);
        if constexpr (std::is_arithmetic<T>::value)
        {
            if (m_Reading)
                value = static_cast<T>(field.value);
            else
                field.value = static_cast<long long>(value);
        }
        else
        {
            Push(name);
            value.Transfer(*this);
            Pop();
        }
    }
    // A non-template overload wins over the generic template for strings, which would otherwise be
    // asked for a Transfer member.
    void Transfer(std::string& value, const char* name, int metaFlags = 0)
    {
        Field& field = Visit(name, metaFlags);
        if (m_Reading)
            value = field.text;
        else
            field.text = value;
    }
    template<class T>
    void Transfer(PPtr<T>& value, const char* name, int metaFlags = 0)
    {
        Field& field = Visit(name, metaFlags);
        field.text = PPtr<T>::GetTypeString();
        // Moves the bare instance ID without looking up the object, so a reference that was read
        // can stay unresolved until it is used.
        if (m_Reading)
            value.SetInstanceID(int(field.value));
        else
            field.value = value.GetInstanceID();
    }
    // The count goes first, so a reader can resize the array before it fills the elements. One
    // component gives "m_Component" with value 1, then "m_Component[].data" and the members below
    // it.
    template<class T>
    void Transfer(dynamic_array<T>& value, const char* name, int metaFlags = 0)
    {
        Field& field = Visit(name, metaFlags);
        if (m_Reading)
            value.resize(size_t(field.value));
        else
            field.value = static_cast<long long>(value.size());
        Push(std::string(name) + "[]");
        for (T& element : value)
            Transfer(element, "data");
        Pop();
    }

    std::vector<Field> fields;
    int m_Version = 1;

private:
    // Writing appends a new entry. Reading takes the next entry in order, without searching by
    // name: a different path is reported as a test failure and the entry is still used, while
    // asking for more entries than were recorded makes at() throw.
    Field& Visit(const std::string& name, int metaFlags)
    {
        const std::string path = m_Prefix + name;
        if (m_Reading)
        {
            Field& field = fields.at(m_Cursor++);
            EXPECT_EQ(field.path, path);
            return field;
        }
        fields.push_back(Field{path, metaFlags, 0, ""});
        return fields.back();
    }
    void Push(const std::string& name)
    {
        // Saves the whole prefix, so Pop restores it without taking the string apart. Push and Pop
        // must stay paired.
        m_Stack.push_back(m_Prefix);
        m_Prefix += name + ".";
    }
    void Pop()
    {
        m_Prefix = m_Stack.back();
        m_Stack.pop_back();
    }

    bool m_Reading;
    int m_Flags;
    size_t m_Cursor = 0;
    std::string m_Prefix;
    std::vector<std::string> m_Stack;
};

std::vector<std::string> Paths(const RecordingTransfer& transfer)
{
    std::vector<std::string> paths;
    for (const Field& field : transfer.fields)
        paths.push_back(field.path);
    return paths;
}

// Returns the first entry with the path. A missing one adds a failure and yields a static
// placeholder, so the caller's reference stays valid and the test goes on.
const Field& FieldAt(const RecordingTransfer& transfer, const std::string& path)
{
    for (const Field& field : transfer.fields)
        if (field.path == path)
            return field;
    static Field none{"", -1, 0, ""};
    ADD_FAILURE() << "no field " << path;
    return none;
}

// The flags expected on both ends of the link: the component list of the GameObject and the owner
// reference of the Component.
const int kLinkFlags = 0x10041;
} // namespace

// The single component is stored as a pair: its class ID 4 in "first" and its instance ID in
// "second". Layer, tag and activity are set beforehand to values that can be recognised in the
// record.
TEST(ObjectTransfer, GameObjectWritesItsFieldsInOrderWithVersionFour)
{
    GameObject* gameObject = NewGameObject("Crate");
    Component* transform = ProduceAndAddComponent(*gameObject, 4);
    gameObject->SetLayer(9);
    gameObject->SetTag(6);
    gameObject->Activate();

    RecordingTransfer writer(false, 0);
    gameObject->Transfer(writer);
    EXPECT_EQ(4, writer.m_Version);
    EXPECT_EQ((std::vector<std::string>{"m_Component", "m_Component[].data", "m_Component[].data.first",
                                        "m_Component[].data.second", "m_Layer", "m_Name", "<align>", "m_Tag",
                                        "m_IsActive"}),
              Paths(writer));
    EXPECT_EQ(kLinkFlags, FieldAt(writer, "m_Component").metaFlags);
    EXPECT_EQ(1, FieldAt(writer, "m_Component").value);
    EXPECT_EQ(4, FieldAt(writer, "m_Component[].data.first").value);
    EXPECT_EQ(transform->GetInstanceID(), FieldAt(writer, "m_Component[].data.second").value);
    EXPECT_EQ("PPtr<Component>", FieldAt(writer, "m_Component[].data.second").text);
    EXPECT_EQ(9, FieldAt(writer, "m_Layer").value);
    EXPECT_EQ("Crate", FieldAt(writer, "m_Name").text);
    EXPECT_EQ(6, FieldAt(writer, "m_Tag").value);
    EXPECT_EQ(1, FieldAt(writer, "m_IsActive").value);
    DestroyObjectHighLevel(gameObject);
}

TEST(ObjectTransfer, CloningLeavesTheLinksOut)
{
    GameObject* gameObject = NewGameObject("Crate");
    Component* transform = ProduceAndAddComponent(*gameObject, 4);
    TestRecordingComponent* component = AttachComponent<TestRecordingComponent>(*gameObject);

    RecordingTransfer gameObjectWriter(false, TransferOptionCloning);
    gameObject->Transfer(gameObjectWriter);
    EXPECT_EQ((std::vector<std::string>{"m_Layer", "m_Name", "<align>", "m_Tag", "m_IsActive"}), Paths(gameObjectWriter));

    RecordingTransfer componentWriter(false, TransferOptionCloning);
    // The qualified name calls the Transfer of Component itself, so the record holds the base
    // fields alone.
    component->Component::Transfer(componentWriter);
    EXPECT_TRUE(componentWriter.fields.empty());

    RecordingTransfer plainWriter(false, kReadWriteFromSerializedFile);
    component->Component::Transfer(plainWriter);
    // Stops the test here on a wrong count, since fields[0] is read next.
    ASSERT_EQ(1u, plainWriter.fields.size());
    EXPECT_EQ("m_GameObject", plainWriter.fields[0].path);
    EXPECT_EQ(kLinkFlags, plainWriter.fields[0].metaFlags);
    EXPECT_EQ("PPtr<GameObject>", plainWriter.fields[0].text);
    EXPECT_EQ(gameObject->GetInstanceID(), plainWriter.fields[0].value);
    (void)transform;
    DestroyObjectHighLevel(gameObject);
}

TEST(ObjectTransfer, ReadingKeepsReferencesUnresolvedAndForgetsTheActivityCache)
{
    GameObject* source = NewGameObject("Source");
    Component* transform = ProduceAndAddComponent(*source, 4);
    source->Activate();
    RecordingTransfer writer(false, 0);
    source->Transfer(writer);

    GameObject* copy = NewGameObject("Copy");
    RecordingTransfer reader(true, 0);
    reader.fields = writer.fields;
    copy->Transfer(reader);
    EXPECT_STREQ("Source", copy->GetName());
    ASSERT_EQ(1, copy->GetComponentCount());
    // A reference and not a copy, so the tag checked after Get() is that of the stored pair.
    GameObject::ComponentPair& pair = copy->GetComponentContainerInternal()[0];
    EXPECT_TRUE(pair.component.IsTagged());
    EXPECT_EQ(transform->GetInstanceID(), pair.component.GetInstanceID());
    EXPECT_EQ(transform, pair.component.Get()); // resolved on first use
    EXPECT_FALSE(pair.component.IsTagged());
    // Activate was called on the source alone; the copy can have its state from the "m_IsActive"
    // entry it read.
    EXPECT_TRUE(copy->IsSelfActive());

    // The copy lists a component it does not own; drop the list before destroying both.
    copy->GetComponentContainerInternal().clear();
    DestroyObjectHighLevel(copy);
    DestroyObjectHighLevel(source);
}

TEST(ObjectTransfer, ComponentReadStoresATaggedGameObjectReference)
{
    GameObject* owner = NewGameObject("Owner");
    Component* component = static_cast<Component*>(
        Object::Produce(TestRecordingComponent::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
    RecordingTransfer reader(true, 0);
    // A hand-made record with a single entry is enough, as this is the one field the base transfer
    // asks for.
    reader.fields.push_back(Field{"m_GameObject", kLinkFlags, owner->GetInstanceID(), ""});
    component->Component::Transfer(reader);
    EXPECT_EQ(owner->GetInstanceID(), component->GetGameObjectInstanceID());
    EXPECT_EQ(owner, component->GetGameObject());
    // The read set the component's reference to its owner, but the component was not added to the
    // owner's list, so it is destroyed on its own.
    DestroySingleObject(component);
    DestroyObjectHighLevel(owner);
}

TEST(ObjectTransfer, NamedObjectTransfersItsName)
{
    NamedObject* material = static_cast<NamedObject*>(Object::Produce(21, 0, kMemBaseObject, kCreateObjectDefault));
    material->SetName("Rubber");
    RecordingTransfer writer(false, 0);
    material->Transfer(writer);
    ASSERT_EQ(1u, writer.fields.size());
    EXPECT_EQ("m_Name", writer.fields[0].path);
    EXPECT_EQ("Rubber", writer.fields[0].text);
    // Changed between writing and reading, so the final check cannot pass on the name the object
    // already had.
    writer.fields[0].text = "Ice";
    RecordingTransfer reader(true, 0);
    reader.fields = writer.fields;
    material->Transfer(reader);
    EXPECT_STREQ("Ice", material->GetName());
    DestroySingleObject(material);
}
