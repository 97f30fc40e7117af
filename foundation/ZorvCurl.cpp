/*
 * Creates the libcurl easy handle, setting libcurl up once per process.
 */
#include "foundation/ZorvCurl.h"

#include <mutex>

TZorvCurlEasy::TZorvCurlEasy() : Error{}
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    Handle = curl_easy_init();
}
