/*
 * Converts JSON question lists into the text of a C++ source file. parseRows checks a document and
 * yields its texts, which the caller groups into RowList entries. renderSource then writes one
 * numbered array per list, and after them a lookup function that returns an array by file name. No
 * state is kept between calls, and bad input surfaces as a RowsError.
 */
#include "questions/tools/RowsSource.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <sstream>

namespace qa::rows {

std::vector<std::string> parseRows(std::string_view path, std::string_view json) {
    nlohmann::json doc;
    try {
        doc = nlohmann::json::parse(json);
    } catch (const nlohmann::json::parse_error& e) {
        throw RowsError(std::string(path) + ": malformed JSON: " + e.what());
    }
    // Valid JSON can still be an object or a single text, so the top level is checked separately
    // from the syntax.
    if (!doc.is_array()) throw RowsError(std::string(path) + ": expected an array of texts, found " + doc.type_name());
    std::vector<std::string> rows;
    rows.reserve(doc.size());
    for (std::size_t i = 0; i < doc.size(); ++i) {
        // Tested before the conversion so the message can name the entry: ["a", 5] fails with "row
        // 1 is number, not a text".
        if (!doc[i].is_string())
            throw RowsError(std::string(path) + ": row " + std::to_string(i) + " is " + doc[i].type_name() +
                            ", not a text");
        rows.push_back(doc[i].get<std::string>());
    }
    return rows;
}

std::string cppLiteral(std::string_view bytes) {
    std::string out = "\"";
    for (char c : bytes) {
        // Where char is signed, byte 0xE5 is negative; as unsigned it is 229 and becomes \345. The
        // largest byte gives \377, so backslash, three digits and the terminator fit the five
        // chars below.
        auto u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (u >= 0x20 && u < 0x7F) {
            out += c;
        } else {
            // Always three digits: an octal escape never swallows a digit that follows it.
            char escaped[5];
            std::snprintf(escaped, sizeof escaped, "\\%03o", static_cast<unsigned>(u));
            out += escaped;
        }
    }
    // The sv suffix takes the length from the literal itself, so a NUL inside a row does not cut
    // it short.
    return out + "\"sv";
}

namespace {
void renderList(std::ostringstream& out, const RowList& list, std::size_t index) {
    out << "constexpr std::array<std::string_view, " << list.rows.size() << "> list" << index << "{{\n";
    for (std::size_t i = 0; i < list.rows.size(); ++i)
        out << "    /* " << i << " */ " << cppLiteral(list.rows[i]) << ",\n";
    out << "}};\n\n";
}
}  // namespace

std::string renderSource(const std::vector<RowList>& lists) {
    std::ostringstream out;
    out << "// Generated from the question data files at build time; edit the data, not this file.\n"
           "#include \"questions/Rows.h\"\n\n#include <array>\n\nusing namespace std::string_view_literals;\n\n"
           "namespace qa {\n\nnamespace {\n";
    for (std::size_t i = 0; i < lists.size(); ++i) renderList(out, lists[i], i);
    out << "}  // namespace\n\nstd::span<const std::string_view> rowsOfDataFile(std::string_view file) {\n";
    // The index must number the lists as the loop above did, since it is the only link between a
    // file name and its array. If two lists share a file name, the first one is returned.
    for (std::size_t i = 0; i < lists.size(); ++i)
        out << "    if (file == " << cppLiteral(lists[i].file) << ") return list" << i << ";\n";
    out << "    return {};\n}\n\n}  // namespace qa\n";
    return out.str();
}

}  // namespace qa::rows
