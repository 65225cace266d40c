// Feeds outside bytes to the texture loader as a web download would: the texture must end up
// with pixels of a size and format that agree with its block, and its upload must read only them.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/Registration/ObjectModelStartup.h"
#include "Runtime/Textures/Assets/Texture2D.h"
#include "Runtime/Textures/Assets/TextureImageLoading.h"
#include "Tests/Fuzz/FuzzSupport.h"
#include "Tests/TestSupport/RecordingGfxDevice.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool started = (StartObjectModel(ObjectModelHost()), QuietFuzzConsole(), true);
    (void)started;
    static ScopedRecordingGfxDevice device;
    device.device.uploads.clear();

    Texture2D* texture = static_cast<Texture2D*>(ProduceObjectOfClass<Texture2D>(kMemTexture, kCreateObjectDefault));
    Object::AssignRuntimeInstanceID(texture);
    texture->Reset();
    const bool decoded = LoadMemoryBufferIntoTexture(*texture, data, size, size % 2 == 1);
    if (decoded)
        FuzzInputAccepted();
    const size_t expected = CalculateImageSize(texture->GetImageWidth(), texture->GetImageHeight(),
                                               texture->GetTextureFormat());
    // Readable textures keep exactly one level of the decoded size; every upload is of it.
    if (texture->IsReadable() && size_t(texture->GetCompleteImageSize()) != expected)
        abort();
    const RecordingGfxDevice::Upload* upload = device.device.LastUploadOf(texture->GetTextureID());
    if (!upload || upload->bytes.size() != expected)
        abort();
    DestroySingleObject(texture);
    return 0;
}
