/*
 * Applies a TOML settings file to a Settings object through the shared field table. The text is
 * parsed whole before the walk over it starts, so a syntax error surfaces before a value is
 * stored. The walk joins nested table names into dotted keys, finds the field for each key and
 * hands its check a value of the field's kind. A bad value is added to the problem list and the
 * walk goes on, so one run can show several mistakes.
 */
#include "platform/settings/ConfigFile.h"

#include "platform/settings/Fields.h"

#include <toml++/toml.h>

#include <cerrno>
#include <cstring>
#include <fstream>

namespace qa::settings {
namespace {

class FileReader {
public:
    FileReader(const std::filesystem::path& file, Settings& settings, std::vector<std::string>& problems)
        : file_(file), settings_(settings), problems_(problems) {}

    void read(const toml::table& table, const std::string& prefix) {
        for (auto&& [key, node] : table) {
            std::string name = prefix + std::string(key.str());
            // A table is entered when a known key lies below it. An unknown table such as [foo]
            // falls through to the lookup and is reported once as "foo", not once for each key
            // inside it.
            if (auto section = node.as_table(); section && isSection(name)) {
                read(*section, name + ".");
                continue;
            }
            const Field* field = fieldForFileKey(name);
            if (!field) {
                report(key.source(), "unknown key \"" + name + "\"");
                continue;
            }
            auto raw = rawValue(node, field->kind);
            if (!raw)
                report(node.source(), name + ": must be " + kindName(field->kind));
            else if (holdsNul(*raw))
                report(node.source(), name + ": must not hold a NUL character (\\u0000)");
            else if (auto problem = field->apply(settings_, *raw))
                report(node.source(), name + ": " + *problem);
        }
    }

    void report(const toml::source_region& where, const std::string& what) {
        problems_.push_back(file_.string() + ":" + std::to_string(where.begin.line) + ":" +
                            std::to_string(where.begin.column) + ": " + what);
    }

private:
    static bool isSection(const std::string& name) {
        // The added dot makes whole name parts match: "window" is a section because of
        // "window.width", while "win" is not.
        for (const auto& f : fields())
            if (f.fileKey && std::string_view(f.fileKey).starts_with(name + ".")) return true;
        return false;
    }

    // Only a file can spell one (\u0000). Every use of a text as a path or a C string would
    // stop there and act on a shorter value than the one checked.
    static bool holdsNul(const RawValue& value) {
        const auto* text = std::get_if<std::string>(&value);
        return text && text->find('\0') != std::string::npos;
    }

    static std::optional<RawValue> rawValue(const toml::node& node, Kind kind) {
        // Types are not converted: for an integer field 1280 passes, while "1280" in quotes and
        // 1280.0 give nothing, and the caller then reports the expected kind.
        switch (kind) {
            case Kind::text:
                if (auto v = node.as_string()) return RawValue{v->get()};
                break;
            case Kind::integer:
                if (auto v = node.as_integer()) return RawValue{v->get()};
                break;
            case Kind::boolean:
                if (auto v = node.as_boolean()) return RawValue{v->get()};
                break;
        }
        return std::nullopt;
    }

    // Borrowed from the caller, so a reader must not outlive the call it was made in.
    const std::filesystem::path& file_;
    Settings& settings_;
    std::vector<std::string>& problems_;
};

std::optional<std::string> contentOf(const std::filesystem::path& file, std::vector<std::string>& problems) {
    std::error_code ec;
    auto size = std::filesystem::file_size(file, ec);
    // Binary mode keeps the bytes as they are on disk, so their number agrees with file_size.
    std::ifstream in(file, std::ios::binary);
    if (ec || !in) {
        problems.push_back("cannot read the settings file " + file.string() + ": " +
                           (ec ? ec.message() : std::strerror(errno)));
        return std::nullopt;
    }
    std::string content(size, '\0');
    in.read(content.data(), static_cast<std::streamsize>(size));
    return content;
}

}  // namespace

void readConfigFile(const std::filesystem::path& file, Settings& settings, std::vector<std::string>& problems) {
    auto content = contentOf(file, problems);
    // An empty file gives an empty string, not nothing, so it still reaches the parser, as a
    // document without keys.
    if (content) readConfigText(*content, file, settings, problems);
}

void readConfigText(std::string_view content, const std::filesystem::path& file, Settings& settings,
                    std::vector<std::string>& problems) {
    FileReader reader(file, settings, problems);
    try {
        toml::table document = toml::parse(content, file.string());
        reader.read(document, "");
        // A field's check sees one value at a time, so this pair has to be tested on the whole
        // document. Applying compliance.result clears a stored error, so without this test one of
        // the two could be dropped without a word.
        auto error = document.at_path("compliance.error");
        if (error && document.at_path("compliance.result"))
            reader.report(error.node()->source(), "compliance.error: cannot be set together with compliance.result");
    } catch (const toml::parse_error& e) {
        reader.report(e.source(), "not valid TOML: " + std::string(e.description()));
    }
}

}  // namespace qa::settings
