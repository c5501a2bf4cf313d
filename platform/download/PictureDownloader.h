#pragma once
// Downloads of pictures by web address (the account picture), off the main thread.
//
// The downloader owns one worker thread that takes requests in order, fetches each with libcurl
// and decodes it; the result is posted to the device's main-thread io_context, so the handler
// (or the coroutine awaiting `fetch`) always runs on the main thread. Every failure (a refused
// address, the network, the limits below, something that is not a picture) is a result with
// `networkError` set and a reason, never an exception or a crash.
//
// Destroying the downloader (on the main thread) aborts the transfer in flight, joins the worker
// and drops every result not yet delivered: no handler runs after the destructor has begun.

#include "platform/core/Picture.h"
#include "platform/core/Task.h"

#include <boost/asio/io_context.hpp>

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

namespace qa {

struct DownloadResult {
    bool networkError = true;
    PictureRef picture;  // set when networkError is false
    std::string error;   // why, when networkError is true
};

struct DownloadOptions {
    std::chrono::milliseconds total{5000};        // for the whole download, redirects included
    std::size_t maxBytes = 2 * 1024 * 1024;       // of one response body, counted while it streams in
    int maxRedirects = 5;                         // each followed by hand, its address checked again
    int maxSide = 2048;                           // wider or taller pictures are refused undecoded
    std::optional<std::filesystem::path> caFile;  // trust anchors for https, else the system's
};

class PictureDownloader {
public:
    using Handler = std::function<void(DownloadResult)>;

    PictureDownloader(boost::asio::io_context& mainThread, DownloadOptions options = {});
    ~PictureDownloader();
    PictureDownloader(const PictureDownloader&) = delete;
    PictureDownloader& operator=(const PictureDownloader&) = delete;

    // Queues a download; `done` runs later on the main thread (never inside this call).
    void download(std::string address, Handler done);

    // The same, for a task: `co_await downloader.fetch(address)`.
    CallbackAwaitable<DownloadResult> fetch(std::string address);

private:
    struct Shared;
    void work();

    boost::asio::io_context& mainThread_;
    std::shared_ptr<Shared> shared_;
    std::thread worker_;
};

}  // namespace qa
