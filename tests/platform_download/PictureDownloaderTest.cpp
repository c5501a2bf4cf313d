/*
 * Runs the picture downloader against a local HTTP server and checks what it delivers. Each test
 * pumps the fixture's io_context on its own thread, which stands for the main thread, so callbacks
 * can arrive only while the test is pumping. The server's canned answers cover good pictures,
 * redirects, oversized bodies, stalls and undecodable data. Later tests cover awaiting a download
 * from a task and destroying a downloader with work still pending.
 */
#include "TestHttpServer.h"  // first: it brings in asio with its warning kept out

#include "platform/download/PictureDownloader.h"

#include "HeaderBytes.h"

#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace qa {
namespace {

using namespace std::chrono_literals;
using namespace std::string_literals;
using test::Answer;
using test::TestHttpServer;

// A 3x2 picture with a distinct colour per pixel, encoded by SDL (PNG) or as BMP.
const std::uint8_t pixels[3 * 2 * 4] = {255, 0,  0,  255, 0,   255, 0,  255, 0, 0, 255, 255,
                                        10,  20, 30, 40,  200, 100, 50, 128, 1, 2, 3,   4};

// Copies the pixels row by row, since a surface's pitch may be wider than the 12 bytes of three
// RGBA pixels. The 4096-byte buffer is only an upper bound: the stream position after saving gives
// the real length. Passing 0 to the save call keeps the stream open so that position can still be
// read.
std::string encoded(bool png) {
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 3, 2, 32, SDL_PIXELFORMAT_RGBA32);
    for (int y = 0; y < 2; ++y)
        std::memcpy(static_cast<std::uint8_t*>(surface->pixels) + y * surface->pitch, pixels + y * 12, 12);
    std::string buffer(4096, '\0');
    SDL_RWops* out = SDL_RWFromMem(buffer.data(), static_cast<int>(buffer.size()));
    int rc = png ? IMG_SavePNG_RW(surface, out, 0) : SDL_SaveBMP_RW(surface, out, 0);
    EXPECT_EQ(rc, 0) << SDL_GetError();
    buffer.resize(static_cast<std::size_t>(SDL_RWtell(out)));
    SDL_RWclose(out);
    SDL_FreeSurface(surface);
    return buffer;
}

// Claims to be huge; the rest is junk that no decoder would accept, so an error naming the size
// proves the refusal came before decoding.
std::string hugePngHeader() { return test::pngHeader(4096, 16) + std::string(64, 'j'); }

class PictureDownloaderTest : public testing::Test {
protected:
    // Some answers are shaped to reach one particular check. The first 40 bytes of a PNG hold the
    // 8-byte signature, the 25-byte IHDR chunk and 7 bytes more, so the size is readable but the
    // pixels are not. The streamed body is 3 << 20 = 3145728 bytes with no declared length, so the
    // limit of 2097152 must act while receiving. The declared one sends two bytes and stalls, so
    // only its Content-Length can cause the refusal.
    PictureDownloaderTest()
        : server_({
              {"/good.png", test::ok(encoded(true), "image/png")},
              {"/good.bmp", test::ok(encoded(false), "image/bmp")},
              {"/text", test::ok("hello, not a picture", "text/plain")},
              {"/broken.png", test::ok(encoded(true).substr(0, 40), "image/png")},
              {"/huge.png", test::ok(hugePngHeader(), "image/png")},
              {"/big-streamed", Answer{"HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + std::string(3 << 20, 'x')}},
              {"/big-declared", Answer{"HTTP/1.1 200 OK\r\nContent-Length: 3145728\r\n\r\nxx", true}},
              {"/stall", Answer{"HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n\x89PNG", true}},
              {"/to-good", test::redirectTo("/good.png")},
              {"/to-file", test::redirectTo("file:///etc/passwd")},
              {"/to-ftp", test::redirectTo("ftp://127.0.0.1/good.png")},
              {"/loop", test::redirectTo("/loop")},
          }) {}

    // Makes the callback style synchronous: starts one download on a downloader of its own and
    // pumps until the result arrives. If nothing arrives in time, it returns a network error with
    // a recognisable text, so the caller's checks fail with a reason instead of hanging.
    DownloadResult download(const std::string& address, DownloadOptions options = {}) {
        PictureDownloader downloader(io_, options);
        std::optional<DownloadResult> result;
        std::thread::id deliveredOn;
        downloader.download(address, [&](DownloadResult r) {
            deliveredOn = std::this_thread::get_id();
            result = std::move(r);
        });
        pumpUntil([&] { return result.has_value(); });
        if (!result) return {true, nullptr, "<nothing delivered>"};
        EXPECT_EQ(deliveredOn, std::this_thread::get_id()) << "delivered off the main thread";
        return *result;
    }

    template <typename Done>
    void pumpUntil(Done done) {
        // Each run_one_for() waits at most 20 ms, so both the condition and the deadline are
        // looked at again even when no handler runs.
        auto giveUp = std::chrono::steady_clock::now() + 20s;
        while (!done() && std::chrono::steady_clock::now() < giveUp) io_.run_one_for(20ms);
    }

    TestHttpServer server_;
    boost::asio::io_context io_;
    // Without this guard the io_context would stop as soon as it ran out of work, and later
    // run_one_for() calls would return at once without running handlers posted afterwards.
    boost::asio::executor_work_guard<boost::asio::io_context::executor_type> keepRunning_ =
        boost::asio::make_work_guard(io_);
};

// The ASSERT macros need a void function and leave only this helper, not the calling test.
void expectThePixels(const DownloadResult& result, const std::string& address) {
    ASSERT_FALSE(result.networkError) << result.error;
    ASSERT_TRUE(result.picture);
    EXPECT_EQ(result.picture->id, "download:" + address);
    EXPECT_EQ(result.picture->width, 3);
    EXPECT_EQ(result.picture->height, 2);
    // Compares all 24 bytes, alpha included. The half-transparent pixels would differ if the
    // colours had been premultiplied.
    EXPECT_EQ(result.picture->rgba, std::vector<std::uint8_t>(std::begin(pixels), std::end(pixels)));
}

TEST_F(PictureDownloaderTest, DeliversDecodedRgbaPixelsOnTheMainThread) {
    expectThePixels(download(server_.url("/good.png")), server_.url("/good.png"));
    auto bmp = download(server_.url("/good.bmp"));
    ASSERT_FALSE(bmp.networkError) << bmp.error;
    EXPECT_EQ(bmp.picture->width, 3);
}

TEST_F(PictureDownloaderTest, FollowsAnHttpRedirectAndKeepsTheAddressAskedFor) {
    // The picture's id must carry the redirecting address, while the counter below shows that the
    // target was really fetched.
    expectThePixels(download(server_.url("/to-good")), server_.url("/to-good"));
    EXPECT_EQ(server_.requestsFor("/good.png"), 1);
}

TEST_F(PictureDownloaderTest, EveryFailureIsANetworkErrorWithItsReason) {
    DownloadOptions quick;
    // Short enough that the stalled answer ends quickly; the same figure appears in its expected
    // reason.
    quick.total = 300ms;
    struct Case {
        int line;
        std::string address;
        std::string reason;
    };
    // Reasons are matched as substrings. The first four addresses are refused for their form
    // alone. The 404 page fails because its body is no picture, not because of its status.
    const Case cases[] = {
        {__LINE__, "", "the address is empty"},
        {__LINE__, "ftp://127.0.0.1/good.png", "only http:// and https://"},
        {__LINE__, "file:///etc/passwd", "only http:// and https://"},
        {__LINE__, "http://", "no host"},
        {__LINE__, server_.url("/text"), "not a PNG, JPEG, GIF or BMP picture"},
        {__LINE__, server_.url("/missing.png"), "not a PNG, JPEG, GIF or BMP picture"},  // a 404 page
        {__LINE__, server_.url("/broken.png"), "cannot decode the picture"},
        {__LINE__, server_.url("/huge.png"), "the PNG picture is 4096x16, more than 2048x2048"},
        {__LINE__, server_.url("/big-streamed"), "larger than 2097152 bytes"},
        {__LINE__, server_.url("/big-declared"), "larger than 2097152 bytes"},
        {__LINE__, server_.url("/stall"), "no picture within 300 ms"},
        {__LINE__, server_.url("/to-file"), "redirect to file:///etc/passwd refused: only http:// and https://"},
        {__LINE__, server_.url("/to-ftp"), "redirect to ftp://127.0.0.1/good.png refused"},
        {__LINE__, server_.url("/loop"), "more than 5 redirects"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "line " << c.line << ": " << c.address);
        DownloadResult result = download(c.address, quick);
        EXPECT_TRUE(result.networkError);
        EXPECT_FALSE(result.picture);
        EXPECT_NE(result.error.find(c.reason), std::string::npos) << result.error;
    }
    // The fixture and its server are new for each test, so these are the requests of the single
    // /loop row.
    EXPECT_EQ(server_.requestsFor("/loop"), 6) << "the first request and five redirects";
}

TEST_F(PictureDownloaderTest, AConnectionRefusedIsANetworkError) {
    // Binding to port 0 lets the system pick a free port. Closing the acceptor leaves a port
    // number on which nothing is listening.
    boost::asio::ip::tcp::acceptor probe(io_, {boost::asio::ip::make_address("127.0.0.1"), 0});
    auto port = probe.local_endpoint().port();
    probe.close();
    DownloadResult result = download("http://127.0.0.1:" + std::to_string(port) + "/a.png");
    EXPECT_TRUE(result.networkError);
    EXPECT_FALSE(result.error.empty());
}

// The address is taken by value because the coroutine outlives the call, and the caller passes a
// temporary. The downloader and out are references and must stay alive until the download
// completes.
Task fetchInto(PictureDownloader& downloader, std::string address, std::optional<DownloadResult>& out) {
    out = co_await downloader.fetch(std::move(address));
}

TEST_F(PictureDownloaderTest, ATaskAwaitsTheDownload) {
    TaskRegistry registry;
    TaskRegistry::setCurrent(&registry);
    {
        PictureDownloader downloader(io_);
        std::optional<DownloadResult> good, bad;
        fetchInto(downloader, server_.url("/good.png"), good);
        fetchInto(downloader, server_.url("/text"), bad);
        EXPECT_FALSE(good) << "never completes inside the call";
        pumpUntil([&] { return good && bad; });
        ASSERT_TRUE(good && bad);
        expectThePixels(*good, server_.url("/good.png"));
        EXPECT_TRUE(bad->networkError);
        // Both coroutines have run to their end, so neither may still be registered.
        EXPECT_EQ(registry.size(), 0u);
    }
    TaskRegistry::setCurrent(nullptr);
}

TEST_F(PictureDownloaderTest, DestroyingAbortsTheTransferAndDeliversNothing) {
    DownloadOptions patient;
    patient.total = std::chrono::minutes(10);  // only the abort can end this transfer in time
    // Lives outside the inner block, so a callback arriving after the downloader is gone could
    // still be counted.
    int delivered = 0;
    {
        PictureDownloader downloader(io_, patient);
        downloader.download(server_.url("/stall"), [&](DownloadResult) { ++delivered; });
        downloader.download(server_.url("/good.png"), [&](DownloadResult) { ++delivered; });
        auto giveUp = std::chrono::steady_clock::now() + 10s;
        // Wait until the server has seen the stalled request, so that the destructor meets a
        // transfer in progress and not one still queued.
        while (server_.requestsFor("/stall") == 0 && std::chrono::steady_clock::now() < giveUp)
            std::this_thread::sleep_for(5ms);
        ASSERT_EQ(server_.requestsFor("/stall"), 1);
    }
    // Runs whatever is ready without blocking; a result posted before or during destruction would
    // show up here.
    io_.poll();
    EXPECT_EQ(delivered, 0);
    EXPECT_EQ(server_.requestsFor("/good.png"), 0) << "the queued download never started";
}

TEST_F(PictureDownloaderTest, AResultWaitingInTheQueueIsDroppedWithItsDownloader) {
    int delivered = 0;
    {
        PictureDownloader downloader(io_);
        downloader.download(server_.url("/text"), [&](DownloadResult) { ++delivered; });
        // Wait, without running the main thread's queue, until the worker has answered.
        auto giveUp = std::chrono::steady_clock::now() + 10s;
        while (server_.requestsFor("/text") == 0 && std::chrono::steady_clock::now() < giveUp)
            std::this_thread::sleep_for(5ms);
        // The server counts a request before it writes the answer, so allow time for the bytes to
        // arrive and the result to be queued.
        std::this_thread::sleep_for(50ms);
    }
    io_.poll();
    EXPECT_EQ(delivered, 0);
}

}  // namespace
}  // namespace qa
