// The written content of the four banks: counts, the quoted rows, and the rules on where each
// marked word or sign may stand. Each positional rule lists every row that must show the sign;
// every other row of every list must not, so a stray sign is caught as surely as a missing one.

#include "questions/Rows.h"

#include "platform/core/Utf8.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace qa {
namespace {

// Holds the compiled-in question lists to a written record: counts, quoted texts, the rows where a
// sign may stand and the absence of repeats, then the keys, bank lookup and printed listing built
// on them. The Bank values index the vector from lists(), so both must keep the same order. Rows
// are UTF-8 bytes, and codePoints turns them into characters wherever a rule counts or classifies
// these. Positions are zero-based and fixed in the tests, so inserting or moving a row means
// adjusting them.
enum Bank { Personal, Couple, Group, Marry };

struct List {
    const char* name;
    std::span<const std::string_view> rows;
    // Written by hand and not taken from the rows, so that a lost or added row shows.
    std::size_t expected;
};

// Built at the first call and shared by all tests; the spans refer to the compiled rows and copy
// nothing.
const std::vector<List>& lists() {
    static const std::vector<List> all{{"personal", personalRows(), 540},
                                       {"couple", coupleRows(), 54},
                                       {"group", groupRows(), 36},
                                       {"marry", marryRows(), 34}};
    return all;
}

// Decodes UTF-8, taking the length of each character from its first byte. 你 is E4 BD A0: two bytes
// follow, E4 gives 4, BD makes it 13D and A0 makes it 4F60. The text must be valid, because the
// bytes that follow are read without a check against the end.
std::u32string codePoints(std::string_view text) {
    std::u32string out;
    for (std::size_t i = 0; i < text.size();) {
        auto c = static_cast<unsigned char>(text[i]);
        int extra = c < 0x80 ? 0 : c < 0xE0 ? 1 : c < 0xF0 ? 2 : 3;
        // The mask keeps the payload bits of the first byte: 1F, 0F or 07 for one, two or three
        // following bytes.
        char32_t cp = extra == 0 ? c : c & (0x3F >> extra);
        for (int k = 1; k <= extra; ++k) cp = (cp << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        out += cp;
        i += extra + 1;
    }
    return out;
}

bool isLatinOrDigit(char32_t c) {
    auto in = [c](char32_t lo, char32_t hi) { return c >= lo && c <= hi; };
    return in(U'a', U'z') || in(U'A', U'Z') || in(U'0', U'9') ||  // and their full-width forms
           in(U'ａ', U'ｚ') || in(U'Ａ', U'Ｚ') || in(U'０', U'９');
}

// A search by bytes is enough for Chinese text as well: in valid UTF-8 one character's bytes never
// match starting in the middle of another.
bool contains(std::string_view row, std::string_view part) { return row.find(part) != std::string_view::npos; }

// Both ends belong to the range. range(0, 14, {5}) gives 14 positions, 0 to 4 and 6 to 14; a start
// beyond the end gives an empty set.
std::set<std::size_t> range(std::size_t from, std::size_t to, std::set<std::size_t> except = {}) {
    std::set<std::size_t> out;
    for (auto i = from; i <= to; ++i)
        if (!except.count(i)) out.insert(i);
    return out;
}

TEST(QuestionRows, EachListHasItsCountAndRowsAreSingleLinesOfFourToThirtyNineCharacters) {
    for (const auto& list : lists()) {
        SCOPED_TRACE(list.name);
        EXPECT_EQ(list.rows.size(), list.expected);
        for (std::size_t i = 0; i < list.rows.size(); ++i) {
            auto row = list.rows[i];
            SCOPED_TRACE(testing::Message() << "row " << i << ": \"" << row << "\"");
            // Has to stop the test, since codePoints relies on valid text.
            ASSERT_TRUE(utf8::valid(row));
            // Characters, not bytes: four Chinese characters already take twelve bytes.
            auto length = codePoints(row).size();
            EXPECT_GE(length, 4u);
            EXPECT_LE(length, 39u);
            // Looking at single bytes is enough, because every byte of a longer character is 0x80
            // or above. Without the cast, a signed char would make those bytes negative and thus
            // smaller than 0x20.
            EXPECT_TRUE(std::none_of(row.begin(), row.end(), [](char c) {
                return static_cast<unsigned char>(c) < 0x20 || c == 0x7F;
            })) << "control character or line break";
            EXPECT_NE(row.front(), ' ') << "leading blank";
        }
    }
}

TEST(QuestionRows, QuotedRowsStandAtTheirPositionsLetterForLetter) {
    struct Case {
        Bank bank;
        std::size_t position;
        std::string_view text;
    };
    const Case cases[] = {
        {Personal, 0, "如果来世不做人，你希望做什么"},
        {Personal, 67, "你想要停止责怪……"},
        {Personal, 183, "如果你要和另一个人成为伴侣，那ta要知道的最重要的事情是什么"},
        {Personal, 470, "如果你能活到90岁，并保持30岁的心智或身体，你会选择心智还是身体？ "},
        {Personal, 539, "如果想要了解你，应该去哪个网址"},
        {Couple, 0, "对方有什么你没有的优点？"},
        {Couple, 10, "你对 对方的第一印象是什么"},
        {Couple, 34, "对方符合你做（男）女朋友的标准吗？"},
        {Couple, 41, "告诉对方你喜欢ta身上的什么东西 "},
        {Couple, 53, "如果有一天你跟对方绝交，原因可能是"},
        {Group, 0, "如果你们住在一起，谁会清理房子？"},
        {Group, 4, "你们之中谁会为了帮助朋友应付家长，而假装他的（男）女朋友去参加家庭聚会？"},
        {Group, 5, "谁有更严重的路怒症？"},
        {Group, 35, "你们之中你最常跟谁交流"},
        {Marry, 0, "伴侣的态度有没有达到自己的预期?"},
        {Marry, 3, "我们有没有详尽地交换过双方的疾病史?包括精神上的。"},
        {Marry, 5, "他（她）想成为什么样的人？"},
        {Marry, 33, "你是否有让我觉得厌恶或恐惧的特质和习惯？"},
    };
    for (const auto& c : cases) {
        const auto& list = lists()[c.bank];
        SCOPED_TRACE(testing::Message() << list.name << " " << c.position);
        // Stops before the index below would leave a list that has become too short.
        ASSERT_LT(c.position, list.rows.size());
        EXPECT_EQ(list.rows[c.position], c.text);
    }
    // The blank at the end belongs to the text: the trimmed text is a different row.
    EXPECT_NE(personalRows()[470], "如果你能活到90岁，并保持30岁的心智或身体，你会选择心智还是身体？");
}

// A sign and the rows, per list, that carry it; no other row may.
struct PlacedSign {
    int line;
    const char* sign;
    std::function<bool(std::string_view)> carries;
    // A list left out here may not show the sign in any row.
    std::map<Bank, std::set<std::size_t>> rows;
};

TEST(QuestionRows, MarkedWordsAndSignsStandOnlyInTheirRows) {
    const PlacedSign signs[] = {
        {__LINE__,
         "Latin letters or digits",
         [](std::string_view r) {
             // Decoded first, because a full-width letter is several bytes long. Personal row 470
             // counts through its 90 and 30.
             auto cps = codePoints(r);
             return std::any_of(cps.begin(), cps.end(), isLatinOrDigit);
         },
         {{Personal, {39, 183, 209, 264, 268, 417, 457, 470, 478, 503}}, {Couple, {40, 41}}}},
        {__LINE__,
         "a final blank",
         [](std::string_view r) { return r.back() == ' '; },
         {{Personal, {470, 471}}, {Couple, {36, 39, 41}}}},
        {__LINE__, "对方", [](std::string_view r) { return contains(r, "对方"); }, {{Couple, range(0, 53, {39})}}},
        {__LINE__,
         "ta",
         [](std::string_view r) { return contains(r, "ta"); },
         {{Personal, {183, 209}}, {Couple, {40, 41}}}},
        {__LINE__,
         "（男）女",
         [](std::string_view r) { return contains(r, "（男）女"); },
         {{Couple, {34, 35}}, {Group, {4}}}},
        {__LINE__, "他（她）", [](std::string_view r) { return contains(r, "他（她）"); }, {{Marry, {5}}}},
        {__LINE__,
         "an ellipsis",
         [](std::string_view r) { return contains(r, "…"); },
         {{Personal, {67, 68, 150, 157, 216, 218, 256}}, {Couple, {39}}}},
        {__LINE__, "the ASCII ?", [](std::string_view r) { return contains(r, "?"); }, {{Marry, range(0, 14, {5})}}},
    };
    for (const auto& sign : signs) {
        SCOPED_TRACE(testing::Message() << "line " << sign.line << ": " << sign.sign);
        for (std::size_t b = 0; b < lists().size(); ++b) {
            // A list without an entry gets the empty set, so a single stray row there fails the
            // comparison.
            auto wanted = sign.rows.count(Bank(b)) ? sign.rows.at(Bank(b)) : std::set<std::size_t>{};
            std::set<std::size_t> found;
            for (std::size_t i = 0; i < lists()[b].rows.size(); ++i)
                if (sign.carries(lists()[b].rows[i])) found.insert(i);
            EXPECT_EQ(found, wanted) << "in the " << lists()[b].name << " list";
        }
    }
}

TEST(QuestionRows, SignsTakeTheirExactForm) {
    // One blank, not several.
    for (auto text : {personalRows()[470], personalRows()[471], coupleRows()[36], coupleRows()[39], coupleRows()[41]}) {
        // Guards the access to the last byte but one.
        ASSERT_GE(text.size(), 2u);
        // The last byte is the blank itself, which the rule on final blanks covers; the one before
        // it must be something else.
        EXPECT_NE(text[text.size() - 2], ' ') << text;
    }
    // The ellipsis is "……" in all its rows but one, which has the single "…".
    std::vector<std::string_view> withEllipsis{coupleRows()[39]};
    for (auto i : {67, 68, 150, 157, 216, 218, 256}) withEllipsis.push_back(personalRows()[std::size_t(i)]);
    // Looks for the double sign, because a search for the single one would find it inside the
    // double as well.
    auto singles =
        std::count_if(withEllipsis.begin(), withEllipsis.end(), [](std::string_view r) { return !contains(r, "……"); });
    EXPECT_EQ(singles, 1);
    // Settles that the one exception is a personal row and not this one.
    EXPECT_TRUE(contains(coupleRows()[39], "……"));
    // The marriage rows with the ASCII mark use no full-width one.
    for (auto i : range(0, 14, {5})) EXPECT_FALSE(contains(marryRows()[i], "？")) << "marriage row " << i;
}

TEST(QuestionRows, GroupRowsAddressEverybodyOrAskWhoAmongThem) {
    int plural = 0;
    for (std::size_t i = 0; i < groupRows().size(); ++i) {
        // A row with both words, such as row 0 with 你们 and 谁, counts as plural; row 5 has only 谁
        // and takes the other branch.
        auto row = groupRows()[i];
        if (contains(row, "你们"))
            ++plural;
        else
            EXPECT_TRUE(contains(row, "谁") || contains(row, "在场的人")) << "group row " << i << ": " << row;
    }
    // 23 of the 36 rows, which leaves 13 for the other branch.
    EXPECT_EQ(plural, 23);
}

TEST(QuestionRows, PunctuationIsAsWrittenNotUniform) {
    std::map<std::string, int> endings;
    for (const auto& list : lists())
        for (auto row : list.rows) {
            // Final blanks are cut first, so personal row 470 counts as ending in ？. For a row of
            // nothing but blanks the search gives npos, adding 1 wraps to 0, and the empty result
            // is skipped below.
            auto cps = codePoints(row.substr(0, row.find_last_not_of(' ') + 1));
            if (cps.empty()) continue;
            char32_t last = cps.back();
            endings[last == U'？' ? "？" : last == U'。' ? "。" : last == U'?' ? "?" : "none"]++;
        }
    // Each kind of ending must occur somewhere, so making the punctuation uniform would fail here.
    for (const char* ending : {"？", "。", "?", "none"}) EXPECT_GT(endings[ending], 0) << ending;
}

// Whitespace and punctuation removed: two rows that differ only there are one question twice.
std::u32string bareWords(std::string_view row) {
    static const std::u32string marks = U"，。？！、；：…（）“”‘’,.?!;:()\"' ";
    std::u32string out;
    // Marks are dropped inside the row too: 你对 对方的第一印象是什么 loses its blank in the middle.
    for (char32_t c : codePoints(row))
        if (marks.find(c) == std::u32string::npos) out += c;
    return out;
}

TEST(QuestionRows, NoTextOccursTwiceInAListOrInTwoLists) {
    // The keys are views into the compiled rows, which outlive the map.
    std::map<std::string_view, std::string> exact;
    std::map<std::u32string, std::string> bare;
    for (const auto& list : lists())
        for (std::size_t i = 0; i < list.rows.size(); ++i) {
            auto where = std::string(list.name) + " " + std::to_string(i);
            // When the text is already there, emplace keeps the first entry, so the message can
            // name the place where it was first seen.
            auto [e, newText] = exact.emplace(list.rows[i], where);
            EXPECT_TRUE(newText) << where << " repeats " << e->second << ": " << list.rows[i];
            auto [b, newWords] = bare.emplace(bareWords(list.rows[i]), where);
            // Rows with identical text have the same bare words too; the second condition keeps
            // them from being reported twice.
            EXPECT_TRUE(newWords || !newText) << where << " differs from " << b->second << " only in punctuation";
        }
}

TEST(QuestionKeys, PrefixThenDecimalPositionWithoutSeparator) {
    struct Case {
        std::string_view prefix;
        std::size_t position;
        std::string_view key;
    };
    // Covers the first position and the last ones of two lists, 53 and 539; the number is written
    // without leading zeros.
    for (const auto& c : {Case{personalKeyPrefix, 17, "PersonalQuestion17"}, Case{partyKeyPrefix, 0, "PartyQuestion0"},
                          Case{coupleKeyPrefix, 53, "CoupleQuestion53"}, Case{marryKeyPrefix, 10, "MarryQuestion10"},
                          Case{personalKeyPrefix, 539, "PersonalQuestion539"}})
        EXPECT_EQ(questionKey(c.prefix, c.position), c.key);
}

TEST(QuestionLists, EachBankNamesItsRowsPrefixAndSourceLine) {
    struct Case {
        std::string_view bank, prefix, sourceLine;
        std::span<const std::string_view> rows;
    };
    // party and group, like marriage and marry, are two names of one bank and must give the same
    // prefix, source line and rows.
    for (const auto& c : {Case{"personal", "PersonalQuestion", "\n\n来自个人题库", personalRows()},
                          Case{"couple", "CoupleQuestion", "\n\n来自双人题库", coupleRows()},
                          Case{"party", "PartyQuestion", "\n\n来自多人题库", groupRows()},
                          Case{"group", "PartyQuestion", "\n\n来自多人题库", groupRows()},
                          Case{"marriage", "MarryQuestion", "\n\n来自婚姻题库", marryRows()},
                          Case{"marry", "MarryQuestion", "\n\n来自婚姻题库", marryRows()}}) {
        const auto* list = findBank(c.bank);
        ASSERT_NE(list, nullptr) << c.bank;
        EXPECT_EQ(list->keyPrefix, c.prefix);
        EXPECT_EQ(list->sourceLine, c.sourceLine);
        // The same array is required, not one with equal text.
        EXPECT_EQ(bankRows(*list).data(), c.rows.data());
        EXPECT_EQ(bankRows(*list).size(), c.rows.size());
    }
    EXPECT_EQ(findBank("Party"), nullptr);
    EXPECT_EQ(findBank("PartyQuestion"), nullptr);
}

TEST(ListQuestions, PrintsEveryRowWithItsKeyOnePerLine) {
    std::ostringstream out, err;
    ASSERT_EQ(listQuestions("couple", out, err), 0);
    EXPECT_EQ(err.str(), "");
    std::istringstream lines(out.str());
    std::string line;
    std::size_t n = 0;
    for (; std::getline(lines, line); ++n) {
        // One line too many ends the test here, before the index leaves the list; too few show in
        // the count after the loop.
        ASSERT_LT(n, coupleRows().size());
        EXPECT_EQ(line, "CoupleQuestion" + std::to_string(n) + "\t" + std::string(coupleRows()[n]));
    }
    EXPECT_EQ(n, 54u);
}

TEST(ListQuestions, UnknownBankIsAnErrorThatNamesTheChoices) {
    std::ostringstream out, err;
    // Names are case-sensitive, so the capital P makes this one unknown. The message goes to the
    // error stream alone and the listing stays empty.
    EXPECT_EQ(listQuestions("Personal", out, err), 2);
    EXPECT_EQ(out.str(), "");
    EXPECT_EQ(err.str(), "unknown question bank \"Personal\": choose personal, couple, marriage or party\n");
}

}  // namespace
}  // namespace qa
