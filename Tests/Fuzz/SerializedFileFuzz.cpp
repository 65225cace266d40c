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
#include <sys/mman.h>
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

// The side image lives in an anonymous memory file, reached through its /proc path: nothing is
// left in the temporary folder when the target dies on a failure, and no exit handler is needed.
struct MemoryImageFile
{
    int fd = memfd_create("mirel-fuzz-image", 0);
    std::string path = "/proc/self/fd/" + std::to_string(fd);

    // Replaces the file's bytes; false when they could not all be written.
    bool Write(const uint8_t* bytes, size_t length) const
    {
        if (fd < 0 || ftruncate(fd, 0) != 0)
            return false;
        size_t written = 0;
        while (written < length)
        {
            const ssize_t n = pwrite(fd, bytes + written, length - written, off_t(written));
            if (n <= 0)
                return false;
            written += size_t(n);
        }
        return true;
    }
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool started = (StartFuzzObjectModel(), true);
    (void)started;
    static const MemoryImageFile imageFile;

    std::unique_ptr<ResourceImage> image, streamed;
    ResourceImageGroup images;
    if (size >= 8 && std::memcmp(data, "RIMG", 4) == 0)
    {
        uint32_t length = 0;
        std::memcpy(&length, data + 4, 4);
        if (length > size - 8)
            return 0;
        if (!imageFile.Write(data + 8, length))
            return 0;
        image.reset(new ResourceImage(imageFile.path, false));
        streamed.reset(new ResourceImage(imageFile.path, true));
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
