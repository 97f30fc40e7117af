#pragma once
// One libcurl easy handle, owned: made on first need (libcurl set up once per
// process), freed with the object, with the error buffer libcurl writes its
// messages to. The library's HTTP and SMTP clients speak to libcurl through
// it alone; nothing outside the foundation includes this header.

#include "foundation/ZorvExceptions.h"

#include <curl/curl.h>

#include <QString>
#include <memory>

template <typename T, void (*Free)(T*)>
struct TZorvCurlDeleter {
    void operator()(T* aHandle) const { Free(aHandle); }
};
using TZorvCurlList = std::unique_ptr<curl_slist, TZorvCurlDeleter<curl_slist, curl_slist_free_all>>;

class TZorvCurlEasy {
public:
    // Raises aFailure's kind of exception, with its text, when libcurl
    // cannot make a handle.
    template <typename TFailure>
    static std::unique_ptr<TZorvCurlEasy> Make(const QString& aFailure)
    {
        auto easy = std::unique_ptr<TZorvCurlEasy>(new TZorvCurlEasy());
        if (!easy->Handle)
            throw TFailure(aFailure);
        return easy;
    }
    ~TZorvCurlEasy() { curl_easy_cleanup(Handle); }
    TZorvCurlEasy(const TZorvCurlEasy&) = delete;
    TZorvCurlEasy& operator=(const TZorvCurlEasy&) = delete;

    template <typename T>
    void Set(CURLoption anOption, T aValue)
    {
        curl_easy_setopt(Handle, anOption, aValue);
    }
    // libcurl copies option texts, so the UTF-8 bytes may go right after.
    void SetText(CURLoption anOption, const QString& aText) { Set(anOption, aText.toUtf8().constData()); }

    // Clears every option and the error buffer, then points libcurl at it.
    // A name look-up that outlives its time-out is left to finish on its own
    // thread: waiting for it would stretch every time-out to the system
    // resolver's (libcurl frees what the thread holds when it ends).
    void Reset()
    {
        curl_easy_reset(Handle);
        Error[0] = '\0';
        Set(CURLOPT_ERRORBUFFER, Error);
        Set(CURLOPT_QUICK_EXIT, 1L);
    }
    // libcurl's own words for a failed transfer.
    QString ErrorText(CURLcode aCode) const
    {
        return QString::fromUtf8(Error[0] ? Error : curl_easy_strerror(aCode));
    }

    CURL* Handle;
    char Error[CURL_ERROR_SIZE];

private:
    TZorvCurlEasy();
};
