/*
 * Fetches one address over HTTP, following redirects itself so that each target passes the address
 * check before it is contacted. `run` loops over hops, `fetchOnce` makes one request with a fresh
 * easy handle, and `drive` pumps the caller's multi handle until that request ends. All hops share
 * one deadline, while the size limit applies to each response body separately. Failures and a
 * requested stop come back as error text in the outcome.
 */
#include "platform/download/Transfer.h"

#include "platform/system/Address.h"

#include <curl/curl.h>

#include <memory>

namespace qa {
namespace {

using Clock = std::chrono::steady_clock;

struct Body {
    std::string bytes;
    std::size_t limit;
    bool tooLarge = false;
};

// curl passes 1 as the element size, so the third argument is the byte count. The limit is tested
// before appending, so `bytes` never grows past it: with a limit of 1000 and 900 held, a chunk of
// 100 is taken and one of 101 ends the transfer.
std::size_t onData(char* data, std::size_t, std::size_t size, void* user) {
    auto* body = static_cast<Body*>(user);
    if (body->bytes.size() + size > body->limit) {
        body->tooLarge = true;
        return 0;  // makes curl abort the transfer
    }
    body->bytes.append(data, size);
    return size;
}

// An address as it may appear in an error text: nothing unprintable reaches a log line.
std::string printable(const std::string& address) {
    std::string out = address.substr(0, 200);
    for (char& c : out)
        if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) == 0x7f) c = '?';
    return out;
}

// The outcome of one request. `error` is looked at first, then `redirect`; with both empty the
// body is the answer, even if it has no bytes.
struct Hop {
    std::string body;
    std::string redirect;  // the absolute address of a redirect's target
    std::string error;
};

// Keeps references to the options and the stop flag, so both must outlive it. The deadline is
// fixed at construction, which is why an object serves a single download.
class Transfer {
public:
    Transfer(const DownloadOptions& options, CURLM* multi, const std::atomic<bool>& stop)
        : options_(options), multi_(multi), stop_(stop), deadline_(Clock::now() + options.total) {}

    TransferOutcome run(const std::string& address) {
        std::string url = address;
        for (int redirects = 0;; ++redirects) {
            if (auto problem = webAddressProblem(url))
                return {{}, redirects == 0 ? *problem : "redirect to " + printable(url) + " refused: " + *problem};
            Hop hop = fetchOnce(url);
            if (!hop.error.empty()) return {{}, std::move(hop.error)};
            if (hop.redirect.empty()) return {std::move(hop.body), {}};
            // Counts redirects already followed: with a maximum of 5, up to six requests are made,
            // and a redirect in the sixth answer is the error.
            if (redirects == options_.maxRedirects)
                return {{}, "more than " + std::to_string(options_.maxRedirects) + " redirects"};
            url = std::move(hop.redirect);
        }
    }

private:
    std::string timedOut() const { return "no picture within " + std::to_string(options_.total.count()) + " ms"; }

    Hop fetchOnce(const std::string& url) {
        auto remaining = std::chrono::duration_cast<std::chrono::milliseconds>(deadline_ - Clock::now());
        // Besides saving a pointless request, this keeps 0 from reaching CURLOPT_TIMEOUT_MS, where
        // it would mean no time limit. Less than one millisecond left rounds down to 0 and counts
        // as timed out.
        if (remaining.count() <= 0) return {{}, {}, timedOut()};
        std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> easy(curl_easy_init(), curl_easy_cleanup);
        if (!easy) return {{}, {}, "cannot start a transfer"};
        Body body{{}, options_.maxBytes};
        char message[CURL_ERROR_SIZE] = "";
        configure(easy.get(), url, remaining, body, message);

        curl_multi_add_handle(multi_, easy.get());
        CURLcode code = drive(easy.get());
        // Must come after `drive` has read the result, because removal discards the handle's
        // pending message, and before `easy` is cleaned up at the end of the scope.
        curl_multi_remove_handle(multi_, easy.get());

        if (stop_) return {{}, {}, "the download was stopped"};
        if (code == CURLE_OPERATION_TIMEDOUT) return {{}, {}, timedOut()};
        // Tested before the general error below: when `onData` refuses a chunk, curl reports only
        // a write error, and `tooLarge` tells the real reason.
        if (body.tooLarge || code == CURLE_FILESIZE_EXCEEDED)
            return {{}, {}, "the picture is larger than " + std::to_string(options_.maxBytes) + " bytes"};
        if (code != CURLE_OK) return {{}, {}, message[0] ? message : curl_easy_strerror(code)};

        long status = 0;
        char* location = nullptr;
        curl_easy_getinfo(easy.get(), CURLINFO_RESPONSE_CODE, &status);
        curl_easy_getinfo(easy.get(), CURLINFO_REDIRECT_URL, &location);
        // `location` points into memory owned by the easy handle, so it is copied into the Hop
        // before that handle is freed. A 3xx answer without a target falls through and returns its
        // body.
        if (status >= 300 && status < 400 && location) return {{}, location, {}};
        return {std::move(body.bytes), {}, {}};
    }

    void configure(CURL* easy, const std::string& url, std::chrono::milliseconds remaining, Body& body,
                   char* message) const {
        curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
        curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
        // Left to curl, redirects would skip the address check and the counting in `run`.
        curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
        // Keeps curl from using signals for timeouts, which would affect the whole process from
        // this worker thread.
        curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(remaining.count()));
        // Ends the transfer early when the server announces a larger size; a body of unannounced
        // length is caught by `onData`.
        curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(options_.maxBytes));
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, onData);
        curl_easy_setopt(easy, CURLOPT_WRITEDATA, &body);
        curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, message);
        curl_easy_setopt(easy, CURLOPT_USERAGENT, "qagame/0.0.1");
        if (options_.caFile) curl_easy_setopt(easy, CURLOPT_CAINFO, options_.caFile->c_str());
    }

    // Runs the transfer; between bursts of work it sleeps in curl_multi_poll, which the
    // downloader's destructor interrupts with curl_multi_wakeup.
    CURLcode drive(CURL* easy) {
        for (;;) {
            int running = 0;
            if (curl_multi_perform(multi_, &running) != CURLM_OK) return CURLE_FAILED_INIT;
            if (running == 0) break;
            // Checked after each burst of work, so a stop takes effect as soon as the poll below
            // returns, after at most about a second even without a wakeup.
            if (stop_) return CURLE_ABORTED_BY_CALLBACK;
            curl_multi_poll(multi_, nullptr, 0, 1000, nullptr);
        }
        int left = 0;
        // The multi handle outlives single requests, so the message is matched to this easy handle
        // before its result is taken.
        while (CURLMsg* msg = curl_multi_info_read(multi_, &left))
            if (msg->msg == CURLMSG_DONE && msg->easy_handle == easy) return msg->data.result;
        return CURLE_RECV_ERROR;
    }

    const DownloadOptions& options_;
    CURLM* multi_;
    const std::atomic<bool>& stop_;
    Clock::time_point deadline_;
};

}  // namespace

TransferOutcome transfer(const std::string& address, const DownloadOptions& options, CURLM* multi,
                         const std::atomic<bool>& stop) {
    return Transfer(options, multi, stop).run(address);
}

}  // namespace qa
