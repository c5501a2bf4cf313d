/*
 * Fetches and decodes pictures one at a time on a worker thread and hands the results back through
 * the main thread's io_context. `download` queues a request and wakes the worker; `work` posts
 * each result together with its handler. The posted task shares ownership of `Shared`, so it can
 * still read `alive` after the downloader is gone.
 */
#include "platform/download/PictureDownloader.h"

#include "platform/download/Decode.h"
#include "platform/download/Transfer.h"

#include <SDL.h>
#include <SDL_image.h>
#include <curl/curl.h>
#include <boost/asio/post.hpp>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>

namespace qa {

struct PictureDownloader::Shared {
    DownloadOptions options;
    CURLM* multi = curl_multi_init();
    // Atomic because the worker also reads it outside the mutex, during and after a transfer.
    std::atomic<bool> stopping = false;
    bool alive = true;  // main thread only: false once the downloader is being destroyed

    std::mutex mutex;
    std::condition_variable wake;
    struct Request {
        std::string address;
        Handler done;
    };
    std::deque<Request> queue;

    // The last owner may be a posted result, so this can run after the downloader's destructor.
    ~Shared() { curl_multi_cleanup(multi); }
};

namespace {

// Both libraries keep process-wide state that must be set up before a second thread uses them.
void initialiseLibraries() {
    static std::once_flag once;
    std::call_once(once, [] {
        curl_global_init(CURL_GLOBAL_DEFAULT);
        IMG_Init(IMG_INIT_PNG | IMG_INIT_JPG);
    });
}

}  // namespace

PictureDownloader::PictureDownloader(boost::asio::io_context& mainThread, DownloadOptions options)
    : mainThread_(mainThread), shared_(std::make_shared<Shared>()) {
    initialiseLibraries();
    shared_->options = std::move(options);
    // Started last, because the worker reads `options` without a lock.
    worker_ = std::thread([this] {
        work();
        SDL_TLSCleanup();  // SDL keeps per-thread error text that it frees only when asked
    });
}

PictureDownloader::~PictureDownloader() {
    shared_->alive = false;
    {
        std::lock_guard lock(shared_->mutex);
        // Set under the mutex, or the worker could test its condition, miss the notification and
        // sleep on.
        shared_->stopping = true;
    }
    shared_->wake.notify_all();
    // Interrupts a wait inside libcurl, which the condition variable cannot reach.
    curl_multi_wakeup(shared_->multi);
    worker_.join();
}

void PictureDownloader::download(std::string address, Handler done) {
    {
        std::lock_guard lock(shared_->mutex);
        shared_->queue.push_back({std::move(address), std::move(done)});
    }
    shared_->wake.notify_one();
}

// A failed download also arrives through `succeed`, so the awaiting task must look at
// `networkError`.
CallbackAwaitable<DownloadResult> PictureDownloader::fetch(std::string address) {
    return CallbackAwaitable<DownloadResult>(
        [this, address = std::move(address)](Completer<DownloadResult> completer) mutable {
            download(std::move(address), [completer](DownloadResult result) { completer.succeed(std::move(result)); });
        });
}

void PictureDownloader::work() {
    Shared& s = *shared_;
    for (;;) {
        Shared::Request request;
        {
            std::unique_lock lock(s.mutex);
            s.wake.wait(lock, [&] { return s.stopping || !s.queue.empty(); });
            // Requests still queued are dropped here without a call to their handlers.
            if (s.stopping) return;
            request = std::move(s.queue.front());
            s.queue.pop_front();
        }
        // Runs without the lock, so `download` never waits for the network.
        TransferOutcome fetched = transfer(request.address, s.options, s.multi, s.stopping);
        if (s.stopping) return;
        DownloadResult result = fetched.error.empty() ? decodePicture(request.address, fetched.body, s.options.maxSide)
                                                      : DownloadResult{true, nullptr, std::move(fetched.error)};
        boost::asio::post(mainThread_,
                          [shared = shared_, done = std::move(request.done), result = std::move(result)]() mutable {
                              if (shared->alive) done(std::move(result));
                          });
    }
}

}  // namespace qa
