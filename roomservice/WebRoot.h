#pragma once
// The folder the browser client is served from, and the only files the server hands out
// over HTTP. A request's path is decoded before it is judged, so an encoded "%2e%2e" or
// "%2f" is seen for what it is; a path with a "." or ".." segment, a NUL or a hidden
// (dot) name is refused outright, and a file is served only when its real location, links
// followed, lies inside the folder. Folders are never listed. Read-only once built, so every
// network thread may use it at once.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace qa::roomd {

struct WebFile {
    std::filesystem::path path;  // what to open: the file itself, or its ".gz" twin
    std::string_view type;       // the MIME type of the file asked for
    std::uint64_t size = 0;
    std::string etag;            // quoted, changes whenever the file is replaced
    bool gzip = false;           // `path` is the precompressed twin
};

enum class WebLookup { found, notFound, badPath };

struct WebAnswer {
    WebLookup outcome = WebLookup::notFound;
    WebFile file;  // when found
};

class WebRoot {
public:
    // An empty or missing folder, or one without index.html, is a server without the web
    // client; it answers "/" with a page saying so.
    explicit WebRoot(const std::filesystem::path& folder);

    bool hasClient() const { return root_.has_value(); }
    // `target` is the request target as sent ("/app.wasm?v=2"); the query is not part of
    // the file's name. With `acceptsGzip`, a file that has a "NAME.gz" twin is answered with it.
    WebAnswer find(std::string_view target, bool acceptsGzip) const;

private:
    std::optional<std::filesystem::path> root_;  // canonical
};

// `text` with its %XX escapes decoded; nullopt when one is broken.
std::optional<std::string> percentDecoded(std::string_view text);

// The path part of a request target, percent-decoded; nullopt for a target that is not an
// absolute path or holds a broken escape.
std::optional<std::string> decodeTargetPath(std::string_view target);

// The MIME type for a file name's extension; application/octet-stream for unknown ones.
std::string_view mimeTypeFor(const std::filesystem::path& file);

}  // namespace qa::roomd
