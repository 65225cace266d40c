// iPhoneWWW: the platform's request behind WWW, over the web layer's connection, whose worker
// thread fills it; reads of the partial data hold the connection's lock.
#pragma once

#include "Platform/Web/WebConnection.h"
#include "Runtime/Misc/WWW.h"

#include <memory>
#include <string>

class iPhoneWWW : public WWW, private WebConnectionOwner
{
public:
    iPhoneWWW(const char* url, const char* postData, int postLength, const Headers& headers, bool cached,
              int cacheVersion, uint32_t crc);
    ~iPhoneWWW() override;

    const uint8_t* GetData() override;
    const uint8_t* GetPartialData() override;
    size_t GetSize() override;
    size_t GetPartialSize() override;
    double GetETA() override;
    void LockPartialData() override;
    void UnlockPartialData() override;
    void Cancel() override;
    float GetProgress() override;
    float GetUploadProgress() override;
    const char* GetError() override;
    const char* GetUrl() override { return m_Url.c_str(); }
    std::string GetResponseHeaders() override;
    bool IsDownloadingDone() override;
    int GetType() override { return 1; }
    bool IsFinished() override;
    uint32_t GetEstimatedSize() override;

    // Tests: the connection's buffer capacity.
    uint32_t GetCapacityForTests();

private:
    // On the web worker, with the connection locked; m_Connection may not be set yet.
    void OnConnectionData(const uint8_t* data, size_t size, bool last) override;
    uint32_t EstimatedSizeForGrowth(uint32_t announced) override;

    std::shared_ptr<WebConnection> m_Connection;
    std::string m_Url;
    std::string m_ErrorCopy; // what GetError handed out last
    bool m_ErrorCopied = false;
};
