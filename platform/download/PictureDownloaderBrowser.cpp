// The page's picture downloads: the browser's fetch and its image decoder, with the desktop's
// limits. The first address is checked like on the desktop; the browser follows redirects
// itself (a page cannot follow them by hand), so the address it ended at is checked again.
// The body is counted while it streams in and cut off past the size limit, the header's
// picture size is checked before anything is decoded, and the whole download has one time
// limit. A server that does not allow the page to read its pictures (CORS) is a network error
// like any other. The browser's answers come between frames; they are posted to the main
// thread's io_context, so handlers run inside a frame.
#include "platform/download/PictureDownloader.h"

#include "platform/download/PictureHeader.h"
#include "platform/system/Address.h"

#include <emscripten/emscripten.h>
#include <boost/asio/post.hpp>

#include <map>

namespace qa {

struct PictureDownloader::Shared {
    DownloadOptions options;
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);  // false once the downloader is being destroyed
};

namespace {

struct Pending {
    boost::asio::io_context* mainThread;
    std::shared_ptr<bool> alive;
    int maxSide;
    std::string address;
    PictureDownloader::Handler done;
};

// The downloads the browser is working on, by the number given to it. The page has one thread.
std::map<int, Pending>& pending() {
    static std::map<int, Pending> all;
    return all;
}

void finish(int id, DownloadResult result) {
    auto it = pending().find(id);
    if (it == pending().end()) return;
    Pending p = std::move(it->second);
    pending().erase(it);
    boost::asio::post(*p.mainThread, [alive = p.alive, done = std::move(p.done), result = std::move(result)]() mutable {
        if (*alive) done(std::move(result));
    });
}

std::string sizeText(int width, int height) { return std::to_string(width) + "x" + std::to_string(height); }

// clang-format off
EM_JS(void, qa_fetch_picture, (int id, const char* addressText, int totalMillis, int maxBytes), {
    const address = UTF8ToString(addressText);
    const abort = new AbortController();
    const timer = setTimeout(() => abort.abort(), totalMillis);
    const fail = (why) => {
        clearTimeout(timer);
        const size = lengthBytesUTF8(why) + 1;
        const text = _malloc(size);
        stringToUTF8(why, text, size);
        _qa_download_failed(id, text);
        _free(text);
    };
    (async () => {
        const response = await fetch(address, {signal: abort.signal, credentials: "omit", redirect: "follow"});
        if (!response.ok) return fail("the server answered " + response.status);
        const finalText = response.url || address;
        const reader = response.body.getReader();
        const parts = [];
        let total = 0;
        for (;;) {
            const chunk = await reader.read();
            if (chunk.done) break;
            const value = chunk.value;
            total += value.length;
            if (total > maxBytes) {
                abort.abort();
                return fail("the picture is larger than " + maxBytes + " bytes");
            }
            parts.push(value);
        }
        const bytes = new Uint8Array(total);
        let at = 0;
        for (const part of parts) { bytes.set(part, at); at += part.length; }
        const heapBytes = _malloc(Math.max(1, total));
        HEAPU8.set(bytes, heapBytes);
        const urlSize = lengthBytesUTF8(finalText) + 1;
        const urlText = _malloc(urlSize);
        stringToUTF8(finalText, urlText, urlSize);
        const fits = _qa_download_checked(id, urlText, heapBytes, total);
        _free(urlText);
        _free(heapBytes);
        if (!fits) return clearTimeout(timer);
        const bitmap = await createImageBitmap(new Blob([bytes]));
        const canvas = new OffscreenCanvas(bitmap.width, bitmap.height);
        const context = canvas.getContext("2d");
        context.drawImage(bitmap, 0, 0);
        const pixels = context.getImageData(0, 0, bitmap.width, bitmap.height).data;
        clearTimeout(timer);
        const heapPixels = _malloc(pixels.length);
        HEAPU8.set(pixels, heapPixels);
        _qa_download_decoded(id, heapPixels, bitmap.width, bitmap.height);
        _free(heapPixels);
    })().catch((e) => fail(abort.signal.aborted ? "the download took longer than " + totalMillis + " ms" : String(e)));
});
// clang-format on

}  // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE void qa_download_failed(int id, const char* why) {
    finish(id, DownloadResult{true, nullptr, why});
}

// 1 when the bytes may be decoded; else the download ends here with its reason.
EMSCRIPTEN_KEEPALIVE int qa_download_checked(int id, const char* finalAddress, const char* bytes, int length) {
    auto it = pending().find(id);
    if (it == pending().end()) return 0;
    if (auto problem = webAddressProblem(finalAddress)) {
        finish(id, DownloadResult{true, nullptr, "redirected to a refused address: " + *problem});
        return 0;
    }
    int maxSide = it->second.maxSide;
    auto size = readPictureSize(std::string_view(bytes, static_cast<std::size_t>(length)));
    if (!size) {
        finish(id, DownloadResult{true, nullptr, "not a PNG, JPEG, GIF or BMP picture"});
        return 0;
    }
    if (size->width > maxSide || size->height > maxSide) {
        finish(id,
               DownloadResult{true, nullptr,
                              std::string("the ") + size->format + " picture is " +
                                  sizeText(size->width, size->height) + ", more than " + sizeText(maxSide, maxSide)});
        return 0;
    }
    return 1;
}

EMSCRIPTEN_KEEPALIVE void qa_download_decoded(int id, const std::uint8_t* rgba, int width, int height) {
    auto it = pending().find(id);
    if (it == pending().end()) return;
    int maxSide = it->second.maxSide;
    // The header and the decoder may disagree about a crafted file; the decoder's word counts.
    if (width > maxSide || height > maxSide)
        return finish(id, DownloadResult{true, nullptr,
                                         "the decoded picture is " + sizeText(width, height) + ", more than " +
                                             sizeText(maxSide, maxSide)});
    auto picture = std::make_shared<Picture>();
    picture->id = "download:" + it->second.address;
    picture->width = width;
    picture->height = height;
    picture->rgba.assign(rgba, rgba + static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
    finish(id, DownloadResult{false, std::move(picture), {}});
}

}  // extern "C"

PictureDownloader::PictureDownloader(boost::asio::io_context& mainThread, DownloadOptions options)
    : mainThread_(mainThread), shared_(std::make_shared<Shared>()) {
    shared_->options = std::move(options);
}

PictureDownloader::~PictureDownloader() {
    *shared_->alive = false;
    std::erase_if(pending(), [this](const auto& entry) { return entry.second.alive == shared_->alive; });
}

void PictureDownloader::download(std::string address, Handler done) {
    static int lastId = 0;
    int id = ++lastId;
    pending().emplace(id, Pending{&mainThread_, shared_->alive, shared_->options.maxSide, address, std::move(done)});
    if (auto problem = webAddressProblem(address)) return finish(id, DownloadResult{true, nullptr, *problem});
    const auto& o = shared_->options;
    qa_fetch_picture(id, address.c_str(), static_cast<int>(o.total.count()), static_cast<int>(o.maxBytes));
}

CallbackAwaitable<DownloadResult> PictureDownloader::fetch(std::string address) {
    return CallbackAwaitable<DownloadResult>(
        [this, address = std::move(address)](Completer<DownloadResult> completer) mutable {
            download(std::move(address), [completer](DownloadResult result) { completer.succeed(std::move(result)); });
        });
}

}  // namespace qa
