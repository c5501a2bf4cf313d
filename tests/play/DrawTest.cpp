// The master's draw over many taps of the draw button, with the device's seeded random source:
// each allowed bank's share (the personal bank counting twice, the marriage bank only in
// couple rooms, the party bank only in the others), the source line, and the partner line of
// a couple question outside couple rooms naming any player of the room, the master included.

#include "tests/play/PlaySteps.h"

#include "questions/Rows.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <map>
#include <set>

namespace qa::testing {
namespace {

constexpr int draws = 2400;

struct Classified {
    std::map<std::string, int> byBank;
    std::set<int> partners;         // partner numbers seen
    bool partnerNamesMatch = true;  // each number names that player
    bool rowsFromTheirBank = true;  // the question part is a row of the bank named
    bool partnerLineInCoupleRoom = false;
};

const Bank* bankOfSource(const std::string& text) {
    for (auto name : {"personal", "couple", "marriage", "party"}) {
        auto* list = findBank(name);
        if (text.ends_with(list->sourceLine)) return list;
    }
    return nullptr;
}

Classified classify(const std::vector<std::string>& texts, const std::vector<std::string>& names) {
    Classified result;
    for (auto& text : texts) {
        auto* list = bankOfSource(text);
        if (!list) {
            result.rowsFromTheirBank = false;
            continue;
        }
        ++result.byBank[std::string(list->name)];
        auto body = text.substr(0, text.size() - list->sourceLine.size());
        auto partner = body.find("\n对方指 ");
        if (partner != std::string::npos) {
            auto rest = body.substr(partner + std::string("\n对方指 ").size());
            int number = std::stoi(rest);
            result.partners.insert(number);
            auto name = rest.substr(rest.find(' ') + 1);
            if (number < 1 || number > static_cast<int>(names.size()) || name != names[number - 1])
                result.partnerNamesMatch = false;
            if (list->name != "couple") result.rowsFromTheirBank = false;
            body = body.substr(0, partner);
        }
        auto rows = bankRows(*list);
        if (std::find(rows.begin(), rows.end(), body) == rows.end()) result.rowsFromTheirBank = false;
    }
    return result;
}

class DrawTest : public PlayFixture {
protected:
    std::vector<std::string> drawMany(GameDevice& master) {
        return master.call([](Driver& d) {
            std::vector<std::string> texts;
            d.tap("RoomCanvas/GetQuestionButton");
            for (int i = 0; i < draws; ++i) {
                texts.push_back(d.label("RoomCanvas/GetQuestionCanvasShow/getQuestionConfirm"));
                d.tap("RoomCanvas/GetQuestionCanvasShow/RedrawButton");
            }
            return texts;
        });
    }
};

TEST_F(DrawTest, EachAllowedBankHasItsShare) {
    struct Case {
        int line;
        const char* reason;
        bool couple;
        std::array<bool, 4> banks;  // personal, couple, marriage, party
        std::map<std::string, double> shares;
    };
    const Case cases[] = {
        {__LINE__, "personal only", false, {true, false, false, false}, {{"personal", 1.0}}},
        {__LINE__,
         "personal counts twice",
         false,
         {true, true, false, true},
         {{"personal", 0.5}, {"couple", 0.25}, {"party", 0.25}}},
        {__LINE__,
         "marriage in a couple room",
         true,
         {true, true, true, false},
         {{"personal", 0.5}, {"couple", 0.25}, {"marriage", 0.25}}},
        {__LINE__,
         "two banks without the personal one",
         false,
         {false, true, false, true},
         {{"couple", 0.5}, {"party", 0.5}}},
    };
    int room = 0;
    for (auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.line) + ": " + c.reason);
        auto& master = player("阿明", GameDeviceOptions{.seed = 7u + static_cast<unsigned>(room)});
        createRoom(master, RoomChoice{.name = "抽题" + std::to_string(room++), .couple = c.couple, .banks = c.banks});
        auto result = classify(drawMany(master), {"阿明"});
        EXPECT_TRUE(result.rowsFromTheirBank);
        int counted = 0;
        for (auto& [bank, count] : result.byBank) {
            counted += count;
            auto expected = c.shares.count(bank) ? c.shares.at(bank) : 0.0;
            EXPECT_NEAR(static_cast<double>(count) / draws, expected, 0.04) << bank;
        }
        EXPECT_EQ(counted, draws);
        if (c.couple) {
            EXPECT_TRUE(result.partners.empty()) << "no partner line in a couple room";
        }
    }
}

TEST_F(DrawTest, ACoupleQuestionOutsideCoupleRoomsNamesAnyPlayerAsPartner) {
    auto everyone = seat({"阿明", "小红", "大卫"}, RoomChoice{.name = "搭档", .banks = {false, true, false, false}});
    auto result = classify(drawMany(*everyone[0]), {"阿明", "小红", "大卫"});
    EXPECT_EQ(result.byBank["couple"], draws);
    EXPECT_EQ(result.partners, (std::set<int>{1, 2, 3})) << "the master himself can be the partner";
    EXPECT_TRUE(result.partnerNamesMatch);
    EXPECT_TRUE(result.rowsFromTheirBank);

    // Drawing again replaces the question; only the confirmed one goes out.
    auto& master = *everyone[0];
    auto last = master.call([](Driver& d) { return d.label("RoomCanvas/GetQuestionCanvasShow/getQuestionConfirm"); });
    sendQuestion(master, everyone);
    EXPECT_TRUE(waitLabel(*everyone[1], "RoomCanvas/Question", last));
}

}  // namespace
}  // namespace qa::testing
