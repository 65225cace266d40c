// Opens the input as a serialized file and reads every object of its table, as loading would.
// An input that starts with "RIMG" and a little-endian 32-bit length carries a resource image of
// that many bytes before the file; it is handed to the file as all three side images, and a class
// with blob fields in each of them is registered, so the image ranges come from the input too.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "Runtime/Registration/ObjectModelStartup.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/EditorExtension.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Serialize/ReferenceTablePersistentManager.h"
#include "Runtime/Serialize/ResourceImage.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Serialize/TransferFunctionTable.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Thread.h"
#include "Runtime/Utilities/dynamic_array.h"
#include "Tests/Fuzz/FuzzSupport.h"

namespace
{
// An asset whose vertices, pixels and clip live in the three images of its file.
class FuzzBlobObject : public EditorExtension
{
    DECLARE_OBJECT_CLASS(FuzzBlobObject, EditorExtension, 202, 0)
public:
    FuzzBlobObject(MemoryLabel label, ObjectCreationMode mode) : EditorExtension(label, mode) {}
    int32_t m_Value = 0;
    dynamic_array<float> m_Vertices;
    std::vector<uint8_t> m_Pixels;
    StreamedResource m_Clip;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Value, "m_Value");
        transfer.SetActiveResourceImage(ResourceImageGroup::kDefault);
        transfer.Transfer(m_Vertices, "m_Vertices");
        transfer.SetActiveResourceImage(ResourceImageGroup::kGPUData);
        transfer.Transfer(m_Pixels, "m_Pixels");
        if constexpr (std::is_same<TransferFunction, BinaryReadTransfer>::value)
        {
            transfer.SetActiveResourceImage(ResourceImageGroup::kStreamed);
            transfer.AssignStreamedResource(m_Clip);
        }
    }
};

void StartFuzzObjectModel()
{
    ObjectModelHost host;
    host.registerClasses = [] { MIREL_REGISTER_CLASS(FuzzBlobObject); };
    host.registerTransfers = [] { RegisterObjectTransfer<FuzzBlobObject>(); };
    StartObjectModel(host);
    QuietFuzzConsole();
}

// A plain buffer, not a string: the exit handler that removes the file runs after static
// destructors of objects made later than its registration.
const char* ImagePath()
{
    static char path[64] = {0};
    if (!path[0])
        std::snprintf(path, sizeof(path), "/tmp/mirel-fuzz-image-%d.res", int(::getpid()));
    return path;
}

void RemoveImage()
{
    std::remove(ImagePath());
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool started = (StartFuzzObjectModel(), std::atexit(&RemoveImage), true);
    (void)started;

    std::unique_ptr<ResourceImage> image, streamed;
    ResourceImageGroup images;
    if (size >= 8 && std::memcmp(data, "RIMG", 4) == 0)
    {
        uint32_t length = 0;
        std::memcpy(&length, data + 4, 4);
        if (length > size - 8)
            return 0;
        FILE* file = std::fopen(ImagePath(), "wb");
        if (!file)
            return 0;
        bool written = length == 0 || std::fwrite(data + 8, 1, length, file) == length;
        if (std::fclose(file) != 0 || !written)
            return 0;
        image.reset(new ResourceImage(ImagePath(), false));
        streamed.reset(new ResourceImage(ImagePath(), true));
        images.images[ResourceImageGroup::kGPUData] = image.get();
        images.images[ResourceImageGroup::kDefault] = image.get();
        images.images[ResourceImageGroup::kStreamed] = streamed.get();
        data += 8 + length;
        size -= 8 + length;
    }

    SerializedFile file;
    if (!file.InitializeMemory(data, size, 0, "fuzz input"))
        return 0;
    FuzzInputAccepted();
    file.SetResourceImages(images);
    std::vector<int> localIDs;
    file.GetAllFileIDs(localIDs);
    // Every reference resolves to nothing: the objects read here never point at each other.
    ReferenceTablePersistentManager references;
    int instanceID = 2;
    for (int localID : localIDs)
    {
        Object* object = file.ReadObject(localID, instanceID, kCreateObjectDefault, true);
        instanceID += 2;
        if (!object)
            continue;
        if (GameObject* gameObject = dynamic_pptr_cast<GameObject>(object))
            gameObject->GetComponentContainerInternal().clear();
        DestroySingleObject(object);
    }
    return 0;
}
