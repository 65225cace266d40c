/*
 * Implements the web request on top of a WebConnection that carries out the transfer and owns the
 * received bytes. The constructor describes the request and starts the connection with this object
 * as its owner; the connection then reports data through OnConnectionData, which feeds the base
 * class's container detection. The getters read the connection's state, mostly under its lock,
 * which is also the partial-data lock of the base class. The destructor detaches from the
 * connection before it gives up the web stream.
 */
#include "Runtime/Misc/iPhoneWWW.h"

#include "Runtime/Utilities/WebStream.h"

iPhoneWWW::iPhoneWWW(const char* url, const char* postData, int postLength, const Headers& headers, bool cached,
                     int cacheVersion, uint32_t crc)
    : WWW(cached, cacheVersion, crc)
{
    WebRequestDescription request;
    // The user and password are taken out of the URL and travel as separate fields, so GetUrl and
    // the stream see the address without them. A null URL is treated as an empty one.
    m_Url = RemoveUrlCredentials(url ? url : "", request.user, request.password);
    request.url = m_Url;
    request.body = reinterpret_cast<const uint8_t*>(postData);
    request.bodyLength = postLength;
    for (const auto& header : headers)
        request.headers.emplace_back(header.first, header.second);
    // Started last, because the callbacks use members such as m_Url that must be set by then.
    m_Connection = WebConnection::Start(request, this);
}

iPhoneWWW::~iPhoneWWW()
{
    // The transfer may go on a little; its next callback finds no owner and ends it.
    m_Connection->DetachOwner();
    // Clearing the member under the lock hands the reference to this function, so the base
    // destructor finds null and does not release the stream a second time.
    LockPartialData();
    WebStream* stream = m_WebStream;
    m_WebStream = nullptr;
    UnlockPartialData();
    if (stream)
        stream->Release();
}

// Each read takes the lock itself (it is recursive), so that a caller that forgets it reads no
// half-written value; the pointer stays valid only while the caller holds the lock or the request
// has finished.
const uint8_t* iPhoneWWW::GetData()
{
    LockPartialData();
    const uint8_t* data = m_Connection->GetData();
    UnlockPartialData();
    return data;
}
const uint8_t* iPhoneWWW::GetPartialData() { return GetData(); }
size_t iPhoneWWW::GetSize()
{
    LockPartialData();
    const size_t size = m_Connection->GetSize();
    UnlockPartialData();
    return size;
}
size_t iPhoneWWW::GetPartialSize() { return GetSize(); }
void iPhoneWWW::LockPartialData() { m_Connection->Lock(); }
void iPhoneWWW::UnlockPartialData() { m_Connection->Unlock(); }
void iPhoneWWW::Cancel()
{
    if (!m_Connection->IsFinished())
        m_Connection->Cancel();
}
bool iPhoneWWW::IsDownloadingDone() { return m_Connection->IsFinished(); }
bool iPhoneWWW::IsFinished() { return m_Connection->IsFinished(); }

double iPhoneWWW::GetETA()
{
    if (m_Connection->IsFinished())
        return 0.0;
    LockPartialData();
    const double eta = m_Connection->GetETA();
    UnlockPartialData();
    return eta;
}

float iPhoneWWW::GetProgress()
{
    LockPartialData();
    const uint32_t estimated = m_Connection->GetEstimatedSize();
    // An estimate of 0 means the size is not known, and the check also avoids dividing by zero.
    // With 250 bytes of an estimated 1000 the result is 0.25.
    const float progress = estimated == 0 ? 0.0f : float(m_Connection->GetSize()) / float(estimated);
    UnlockPartialData();
    return progress;
}

float iPhoneWWW::GetUploadProgress()
{
    if (m_Connection->IsUploadFinished())
        return 1.0f;
    LockPartialData();
    const float progress = m_Connection->GetUploadProgress();
    UnlockPartialData();
    return progress;
}

const char* iPhoneWWW::GetError()
{
    LockPartialData();
    const bool hasError = m_Connection->HasError();
    // The text is copied once because callers keep the returned pointer after the lock is
    // released; assigning it again could move the characters under them.
    if (hasError && !m_ErrorCopied)
    {
        // Set once and never changed: the copy stays valid for the request's life.
        m_ErrorCopy = m_Connection->GetError();
        m_ErrorCopied = true;
    }
    UnlockPartialData();
    return hasError ? m_ErrorCopy.c_str() : nullptr;
}

std::string iPhoneWWW::GetResponseHeaders()
{
    return m_Connection->GetHeader();
}

uint32_t iPhoneWWW::GetEstimatedSize()
{
    LockPartialData();
    uint32_t estimated = m_Connection->GetEstimatedSize();
    // When the connection has no estimate, the size comes from the web stream, if one has been
    // created.
    if (estimated == 0 && m_WebStream)
        estimated = m_WebStream->GetCompleteSize();
    UnlockPartialData();
    return estimated;
}

uint32_t iPhoneWWW::GetCapacityForTests()
{
    LockPartialData();
    const uint32_t capacity = m_Connection->GetCapacity();
    UnlockPartialData();
    return capacity;
}

void iPhoneWWW::OnConnectionData(const uint8_t* data, size_t size, bool last)
{
    // Data and size must describe the whole body received so far, as FeedWebStream works out the
    // new part itself.
    FeedWebStream(data, size, last, m_Url.c_str());
}

uint32_t iPhoneWWW::EstimatedSizeForGrowth(uint32_t announced)
{
    // An announced length takes precedence; without one, the web stream's complete size guides the
    // growth.
    if (announced == 0 && m_WebStream)
        return m_WebStream->GetCompleteSize();
    return announced;
}

WWW* CreateWWW(const char* url, const char* postData, int postLength, const WWW::Headers& headers, bool cached,
               int cacheVersion, uint32_t crc)
{
    // The new request starts with one reference, which the caller gives back with Release and not
    // with delete.
    return new iPhoneWWW(url, postData, postLength, headers, cached, cacheVersion, crc);
}
