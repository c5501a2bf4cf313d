#pragma once
// One download over http(s) with the limits of DownloadOptions, run on the worker thread.
// Redirects are followed here, one hop at a time, so that every address reached is checked the
// same way as the first one.

#include "platform/download/PictureDownloader.h"

#include <atomic>
#include <string>

typedef void CURLM;

namespace qa {

struct TransferOutcome {
    std::string body;
    std::string error;  // empty on success
};

// `multi` is the worker's curl multi handle; setting `stop` and waking `multi` aborts at once.
TransferOutcome transfer(const std::string& address, const DownloadOptions& options, CURLM* multi,
                         const std::atomic<bool>& stop);

}  // namespace qa
