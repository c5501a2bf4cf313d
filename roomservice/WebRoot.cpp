/*
 * Maps the target of an HTTP request to a file below one folder and describes it for the answer.
 * WebRoot::find decodes the target once, refuses segments that are not plain names, joins the rest
 * to the root and lets regularFile resolve links and check where the result really lies. A brotli
 * or gzip copy beside the file may then take its place, while type and digest still come from the
 * name asked for. The folder is resolved once, in the constructor; files are looked up afresh on
 * each call.
 */
#include "roomservice/WebRoot.h"

#include <algorithm>
#include <array>
#include <system_error>
#include <utility>

#include <fmt/format.h>

namespace qa::roomd {
namespace fs = std::filesystem;

namespace {

// -1 marks a character that is no hex digit; percentDecoded relies on the sign.
int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Every segment must be a plain name: no ".", "..", hidden names or NULs, whichever way
// they were spelled in the target.
bool plainSegments(std::string_view path) {
    // Starts past the leading slash that decodeTargetPath guarantees. The path is already decoded,
    // so "/%2e%2e/x" is seen as "/../x" and refused. Empty segments pass.
    std::size_t start = 1;
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string_view::npos) end = path.size();
        std::string_view segment = path.substr(start, end - start);
        if (!segment.empty() && segment.front() == '.') return false;
        start = end + 1;
    }
    return path.find('\0') == std::string_view::npos;
}

// Compares whole path components, so with root /srv/www the file /srv/www2/a is outside. Both
// paths must be canonical, and the root itself does not count as inside.
bool inside(const fs::path& root, const fs::path& file) {
    auto [rootEnd, fileAt] = std::mismatch(root.begin(), root.end(), file.begin(), file.end());
    return rootEnd == root.end() && fileAt != file.end();
}

// Resolving links before the test is what keeps a link inside the root from leading out of it. The
// test also stops "//etc/hosts": joined to the root, its remainder "/etc/hosts" is absolute and
// replaces the root.
std::optional<WebFile> regularFile(const fs::path& root, const fs::path& wanted) {
    std::error_code ec;
    fs::path real = fs::canonical(wanted, ec);
    if (ec || !inside(root, real) || !fs::is_regular_file(real, ec)) return std::nullopt;
    WebFile file;
    file.path = real;
    file.size = fs::file_size(real, ec);
    auto changed = fs::last_write_time(real, ec);
    if (ec) return std::nullopt;
    // The clock's count can be negative; the cast below prints it as plain hex without a sign. A
    // change of size or of modification time gives a new tag.
    auto stamp = std::chrono::duration_cast<std::chrono::nanoseconds>(changed.time_since_epoch()).count();
    file.etag = fmt::format("\"{:x}-{:x}\"", file.size, static_cast<std::uint64_t>(stamp));
    return file;
}

}  // namespace

std::optional<std::string> percentDecoded(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        // Both digits must lie within the text: in "%4" the test 0 + 2 < 2 fails and the whole
        // text is refused. "%41" gives 4 * 16 + 1 = 65, "A".
        int high = i + 2 < text.size() ? hexValue(text[i + 1]) : -1;
        int low = high >= 0 ? hexValue(text[i + 2]) : -1;
        if (low < 0) return std::nullopt;
        out += static_cast<char>(high * 16 + low);
        i += 2;
    }
    return out;
}

// The query is cut before decoding, so an escaped question mark stays in the path: "/a%3Fb?x=1"
// becomes "/a?b".
std::optional<std::string> decodeTargetPath(std::string_view target) {
    target = target.substr(0, target.find_first_of("?#"));
    if (target.empty() || target.front() != '/') return std::nullopt;
    return percentDecoded(target);
}

// True for NAME.DIGEST.EXT with twelve lowercase hex digits, as in "a.0123456789ab.js": the last
// dot is at 14, the least allowed, and the digest fills 2 to 13 after the dot at 1.
bool carriesDigest(std::string_view name) {
    constexpr std::size_t kDigits = 12;
    const std::size_t extension = name.rfind('.');
    if (extension == std::string_view::npos || extension < kDigits + 2) return false;
    const std::string_view digest = name.substr(extension - kDigits, kDigits);
    return name[extension - kDigits - 1] == '.' && std::all_of(digest.begin(), digest.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
           });
}

std::string_view mimeTypeFor(const fs::path& file) {
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 18> kTypes{{
        {".html", "text/html; charset=utf-8"},
        {".webmanifest", "application/manifest+json"},
        {".js", "text/javascript; charset=utf-8"},
        {".mjs", "text/javascript; charset=utf-8"},
        {".wasm", "application/wasm"},
        {".css", "text/css; charset=utf-8"},
        {".json", "application/json"},
        {".txt", "text/plain; charset=utf-8"},
        {".png", "image/png"},
        {".jpg", "image/jpeg"},
        {".jpeg", "image/jpeg"},
        {".webp", "image/webp"},
        {".svg", "image/svg+xml"},
        {".ico", "image/x-icon"},
        {".ogg", "audio/ogg"},
        {".wav", "audio/wav"},
        {".mp3", "audio/mpeg"},
        {".ttf", "font/ttf"},
    }};
    // The match is exact, so ".PNG" gets the fallback type.
    const std::string extension = file.extension().string();
    for (const auto& [ext, type] : kTypes) {
        if (ext == extension) return type;
    }
    return "application/octet-stream";
}

// root_ stays unset when the folder is empty, cannot be resolved or has no index.html; find() then
// finds nothing.
WebRoot::WebRoot(const fs::path& folder) {
    std::error_code ec;
    if (folder.empty()) return;
    fs::path real = fs::canonical(folder, ec);
    if (!ec && fs::is_regular_file(real / "index.html", ec)) root_ = real;
}

WebAnswer WebRoot::find(std::string_view target, Encodings accepted) const {
    std::optional<std::string> path = decodeTargetPath(target);
    // Checked before the root, so a malformed target is a bad path even when there is no folder to
    // serve.
    if (!path || !plainSegments(*path)) return {WebLookup::badPath, {}};
    if (!root_) return {};
    // Only the root stands for its index; any other folder is not found, never listed.
    fs::path wanted = *root_ / (*path == "/" ? std::string("index.html") : path->substr(1));
    if (path->back() == '/' && *path != "/") return {};
    // The plain file must exist even if a packed copy will be sent; a lone "app.js.br" does not
    // answer for "/app.js".
    std::optional<WebFile> file = regularFile(*root_, wanted);
    if (!file) return {};
    // The name asked for decides the type, even when it is a link to a file named otherwise.
    std::string_view type = mimeTypeFor(wanted);
    // Order is preference: a client that accepts both gets "app.js.br" if it exists, else
    // "app.js.gz". The copy passes the same checks, and its own size and etag are sent.
    const std::pair<bool, std::string_view> twins[] = {{accepted.brotli, "br"}, {accepted.gzip, "gzip"}};
    for (const auto& [allowed, encoding] : twins) {
        std::optional<WebFile> packed =
            allowed ? regularFile(*root_, fs::path(wanted) += encoding == "br" ? ".br" : ".gz") : std::nullopt;
        if (packed) {
            file = std::move(packed);
            file->encoding = encoding;
            break;
        }
    }
    // Set after the loop because a packed copy replaces the whole record. The digest test needs
    // the plain name too: with ".br" appended, the twelve characters before the last dot would no
    // longer be the digest.
    file->type = type;
    file->digested = carriesDigest(wanted.filename().string());
    return {WebLookup::found, std::move(*file)};
}

}  // namespace qa::roomd
