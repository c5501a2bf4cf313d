// The build step that compiles the rows in: what it refuses, and that what it embedded is the
// data byte for byte.

#include "questions/Rows.h"
#include "questions/tools/RowsSource.h"

#include <nlohmann/json.hpp>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace qa::rows {
namespace {

using testing::HasSubstr;

// The tests take the build step apart into its two halves and then check its result. parseRows
// must turn down input that is not an array of texts, with an error that tells where; cppLiteral
// must write bytes as a source literal that reads back unchanged. The last test compares the
// compiled rows with the data files.
TEST(RowsSource, RefusesAnythingButAnArrayOfTextsNamingFileAndRow) {
    struct Case {
        int line;
        const char* json;
        std::vector<std::string> messageParts;
    };
    const Case cases[] = {
        {__LINE__, "[\"一行\", \"两行\"", {"couple.json: malformed JSON", "parse error"}},
        {__LINE__, "[\"一行\",]", {"couple.json: malformed JSON"}},
        {__LINE__, "", {"couple.json: malformed JSON"}},
        {__LINE__, "[\"\xE4\xB8\"]", {"couple.json: malformed JSON"}},  // a character cut in half
        {__LINE__, "{\"0\": \"一行\"}", {"couple.json: expected an array of texts, found object"}},
        {__LINE__, "\"一行\"", {"couple.json: expected an array of texts, found string"}},
        {__LINE__, "[\"一行\", \"两行\", 3]", {"couple.json: row 2 is number, not a text"}},
        {__LINE__, "[null]", {"couple.json: row 0 is null, not a text"}},
        {__LINE__, "[\"一行\", [\"两行\"]]", {"couple.json: row 1 is array, not a text"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "line " << c.line);
        try {
            // The expected parts begin at the file name and are searched as substrings, so they
            // hold whether or not the message also gives the directory.
            parseRows("data/couple.json", c.json);
            // Reached only when nothing was thrown; without it, accepted input would pass
            // unnoticed.
            ADD_FAILURE() << "accepted";
        } catch (const RowsError& e) {
            for (const auto& part : c.messageParts) EXPECT_THAT(e.what(), HasSubstr(part));
        }
    }
}

TEST(RowsSource, LiteralsKeepEveryByteAndStayAscii) {
    struct Case {
        const char* why;
        std::string bytes;
        std::string literal;
    };
    // An octal escape ends after three digits, so in "\2577" the 7 is a character of its own. A
    // hexadecimal escape has no such limit and would swallow it. The NUL case gives its length, 4,
    // because the string would otherwise end at the NUL.
    const Case cases[] = {
        {"a Chinese character", "问", R"("\351\227\256"sv)"},
        {"a digit after an escape stays its own character", "是7", R"("\346\230\2577"sv)"},
        {"quote, backslash and blank", "a\"b\\c ", R"("a\"b\\c "sv)"},
        {"NUL and line break", std::string("x\0\ny", 4), R"("x\000\012y"sv)"},
    };
    for (const auto& c : cases) EXPECT_EQ(cppLiteral(c.bytes), c.literal) << c.why;
}

TEST(RowsSource, CompiledRowsAreTheDataFilesByteForByte) {
    struct Case {
        const char* file;
        std::span<const std::string_view> rows;
    };
    for (const auto& c : {Case{"personal.json", personalRows()}, Case{"couple.json", coupleRows()},
                          Case{"group.json", groupRows()}, Case{"marry.json", marryRows()}}) {
        SCOPED_TRACE(c.file);
        // Binary mode keeps the platform from translating line ends before the comparison.
        std::ifstream in(std::string(QA_QUESTION_DATA_DIR) + "/" + c.file, std::ios::binary);
        ASSERT_TRUE(in);
        std::stringstream text;
        text << in.rdbuf();
        // Parsed with the JSON library directly instead of parseRows, so a mistake there cannot
        // cancel itself out.
        auto data = nlohmann::json::parse(text.str()).get<std::vector<std::string>>();
        // Must stop on a difference, since the loop indexes both sides with one counter.
        ASSERT_EQ(data.size(), c.rows.size());
        for (std::size_t i = 0; i < data.size(); ++i) EXPECT_EQ(c.rows[i], data[i]) << "row " << i;
    }
}

}  // namespace
}  // namespace qa::rows
