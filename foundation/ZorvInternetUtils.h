#pragma once
// Whether the Internet can be reached: a HEAD request to a configured
// connectivity endpoint, following redirects, with short connect and total
// time-outs so that a dead network never holds the caller for long.

#include <QString>

class TZorvInternetUtils {
public:
    TZorvInternetUtils() = delete;

    static constexpr const char* kDefaultEndpoint = "https://www.example.com/";
    static constexpr int kDefaultConnectTimeoutMs = 3000;
    static constexpr int kDefaultTotalTimeoutMs = 5000;

    // Set once at start-up (and by tests); the defaults above until then.
    static void SetConnectivityEndpoint(const QString& aUrl, int aConnectTimeoutMs = kDefaultConnectTimeoutMs,
                                        int aTotalTimeoutMs = kDefaultTotalTimeoutMs);

    // True when the HEAD request completes with a 2xx status; false on any
    // failure. Never raises.
    static bool HasInternetConnection();
};
