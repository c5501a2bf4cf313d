// The server's plain HTTP side without a socket: the bytes a client sends on one connection
// are read request after request the way the doorway reads them (the same parser, header
// bounds and checks), and each request that passes is answered from the routes and the web
// root and written out. What is written must be one HTTP response per request, a HEAD
// answer must carry no body, and no byte of a file outside the web root or of a hidden one
// may ever be sent.
//
// The first byte of the input sets the connection: its low five bits how many bytes each
// read takes (0: all at once), bit 0x20 a server without the web client. The rest is what
// the client sends.

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>
#include <string_view>
#include <system_error>

#include <boost/asio/buffer.hpp>
#include <boost/asio/error.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/write.hpp>
#include <boost/beast/websocket/rfc6455.hpp>

#include "roomservice/HttpChecks.h"
#include "roomservice/HttpRoutes.h"
#include "roomservice/Metrics.h"
#include "roomservice/QrDrawings.h"
#include "roomservice/WebRoot.h"

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace fs = std::filesystem;
using namespace qa::roomd;

constexpr std::string_view kSecret = "SECRET-OUTSIDE-THE-ROOT";
constexpr std::string_view kHidden = "HIDDEN-DOT-FILE";

// What the client sends, handed out `chunk` bytes per read (all of it when 0), then the end.
class ClientBytes {
public:
    ClientBytes(std::string_view bytes, std::size_t chunk) : bytes_(bytes), chunk_(chunk) {}

    template <class Buffers>
    std::size_t read_some(const Buffers& buffers, beast::error_code& ec) {
        if (bytes_.empty()) {
            ec = asio::error::eof;
            return 0;
        }
        std::size_t want = chunk_ == 0 ? bytes_.size() : std::min(chunk_, bytes_.size());
        std::size_t n = asio::buffer_copy(buffers, asio::buffer(bytes_.data(), want));
        bytes_.remove_prefix(n);
        ec = {};
        return n;
    }
    template <class Buffers>
    std::size_t read_some(const Buffers& buffers) {
        beast::error_code ec;
        std::size_t n = read_some(buffers, ec);
        if (ec) throw beast::system_error(ec);
        return n;
    }

private:
    std::string_view bytes_;
    std::size_t chunk_;
};

// Takes what the server writes, as a socket would.
class Written {
public:
    template <class Buffers>
    std::size_t write_some(const Buffers& buffers, beast::error_code& ec) {
        std::size_t n = 0;
        for (auto b : beast::buffers_range_ref(buffers)) {
            text.append(static_cast<const char*>(b.data()), b.size());
            n += b.size();
        }
        ec = {};
        return n;
    }
    template <class Buffers>
    std::size_t write_some(const Buffers& buffers) {
        beast::error_code ec;
        return write_some(buffers, ec);
    }

    std::string text;
};

void write(const fs::path& file, std::string_view text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

// A web root with the client's kinds of files, links in and out, a hidden file, and next to
// it a file nobody may read. Made once per process, removed at its exit.
struct WebFolder {
    fs::path dir;
    fs::path root;

    WebFolder() {
        std::string pattern = (fs::temp_directory_path() / "qagame-fuzz-http-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) std::abort();
        dir = pattern;
        root = dir / "root";
        write(root / "index.html", "<!doctype html><title>qa</title>");
        write(root / "qagame.wasm", std::string_view("\0asm\1\0\0\0", 8));
        write(root / "qagame.js", "console.log(1)");
        write(root / "qagame.js.gz", "gzipped bytes");
        write(root / "assets" / "ui.png", "png");
        write(root / "assets" / ".hidden", kHidden);
        write(root / ".hidden", kHidden);
        write(dir / "secret.txt", kSecret);
        fs::create_symlink(dir / "secret.txt", root / "out.txt");
        fs::create_symlink(dir, root / "up");
        fs::create_symlink(root / "qagame.js", root / "in.js");
    }
    ~WebFolder() {
        std::error_code ignored;
        fs::remove_all(dir, ignored);
    }
};

Limits fuzzLimits() {
    Limits limits;
    // Small bounds, so that short inputs reach them too.
    limits.maxHttpHeaderBytes = 1024;
    limits.maxHttpHeaders = 8;
    return limits;
}

HttpRoutes withServerRoutes(HttpRoutes routes, const Metrics& metrics) {
    routes.add("/healthz", [](const HttpRequest& request) { return textResponse(http::status::ok, request, "ok"); });
    routes.add("/metrics", [&metrics](const HttpRequest& request) {
        return textResponse(http::status::ok, request, metrics.prometheus());
    });
    static QrDrawings drawings;
    routes.addLater(
        "/qr", [](const HttpRequest& request, HttpRoutes::Reply reply) { drawings.answer(request, std::move(reply)); });
    return routes;
}

bool isHttpResponse(std::string_view text) {
    return text.size() >= 12 && (text.substr(0, 9) == "HTTP/1.0 " || text.substr(0, 9) == "HTTP/1.1 ");
}

// Writes one answer and checks what went out.
// The response of a route that answers later, waited for.
HttpResponse responseTo(const HttpRoutes& routes, const HttpRequest& request) {
    if (!routes.answersLater(request)) return routes.answer(request);
    std::promise<TextResponse> answered;
    routes.answerLater(request, [&answered](TextResponse r) { answered.set_value(std::move(r)); });
    return answered.get_future().get();
}

void answer(const HttpRoutes& routes, const HttpRequest& request) {
    HttpResponse response = responseTo(routes, request);
    Written out;
    std::visit(
        [&](auto& r) {
            if (request.method() == http::verb::head && r.body().size() != 0) {
                std::abort();  // a HEAD answer carries no body
            }
            beast::error_code ec;
            http::write(out, r, ec);
            if (ec) std::abort();  // every answer can be written whole
        },
        response);
    if (!isHttpResponse(out.text)) std::abort();
    if (out.text.find(kSecret) != std::string::npos || out.text.find(kHidden) != std::string::npos) {
        std::abort();  // a file outside the root, or a hidden one, went out
    }
}

// One connection: requests in turn while the client keeps it alive, as the doorway reads them.
void connection(const HttpRoutes& routes, const Limits& limits, ClientBytes& client) {
    beast::flat_buffer buffer(limits.maxHttpHeaderBytes);
    for (;;) {
        http::request_parser<http::empty_body> parser;
        parser.header_limit(static_cast<std::uint32_t>(limits.maxHttpHeaderBytes));
        beast::error_code ec;
        http::read_header(client, buffer, parser, ec);
        if (ec) return;  // past the bounds, malformed (a fixed refusal) or gone: the connection ends
        HttpRequest request = parser.release();
        if (requestRefusal(request, parser.is_done(), limits)) return;
        if (beast::websocket::is_upgrade(request)) return;  // a session's from here on
        answer(routes, request);
        if (!request.keep_alive()) return;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const WebFolder folder;
    static const Metrics metrics;
    static const Limits limits = fuzzLimits();
    static const HttpRoutes withClient = withServerRoutes(HttpRoutes(WebRoot(folder.root)), metrics);
    static const HttpRoutes withoutClient = withServerRoutes(HttpRoutes(WebRoot({})), metrics);
    if (size == 0) return 0;
    std::uint8_t setup = data[0];
    std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    ClientBytes client(bytes, setup & 0x1f);
    connection((setup & 0x20) ? withoutClient : withClient, limits, client);
    return 0;
}
