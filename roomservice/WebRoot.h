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
    std::filesystem::path path;  // what to open: the file itself, or its ".br" or ".gz" twin
    std::string_view type;       // the MIME type of the file asked for
    std::uint64_t size = 0;
    std::string etag;           // quoted, changes whenever the file is replaced
    std::string_view encoding;  // "br" or "gzip" when `path` is a precompressed twin
    bool digested = false;      // its name carries its content's digest (carriesDigest)
};

// The content codings a request accepts for a file that has precompressed twins.
struct Encodings {
    bool gzip = false;
    bool brotli = false;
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
    // the file's name. A file that has a "NAME.br" or "NAME.gz" twin is answered with the
    // first of them that `accepted` allows.
    WebAnswer find(std::string_view target, Encodings accepted) const;

private:
    std::optional<std::filesystem::path> root_;  // canonical
};

// `text` with its %XX escapes decoded; nullopt when one is broken.
std::optional<std::string> percentDecoded(std::string_view text);

// The path part of a request target, percent-decoded; nullopt for a target that is not an
// absolute path or holds a broken escape.
std::optional<std::string> decodeTargetPath(std::string_view target);

// True for a file name of the form STEM.DIGEST.EXT, DIGEST twelve lower-case hex digits: the
// web build names its files so (cmake/web/Publish.cmake), and a new content gets a new name.
bool carriesDigest(std::string_view name);

// The MIME type for a file name's extension; application/octet-stream for unknown ones.
std::string_view mimeTypeFor(const std::filesystem::path& file);

}  // namespace qa::roomd
