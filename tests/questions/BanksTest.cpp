// The bank table is the one description of the banks: each row must find its rows, be told
// apart from the others by every name it goes by, and reach the room's lobby keys.

#include "questions/Banks.h"

#include "protocol/RoomProtocol.h"
#include "questions/Rows.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace qa {
namespace {

// Holds the bank table against the embedded rows, the data files on disk, the room type and the
// lobby keys. The first test puts every name, prefix, key, toggle and file into a set, where a
// refused insert means that two banks share it. Both names of a bank must lead back to its
// position.
TEST(BankTable, EveryBankHasItsRowsAndNamesNoOtherBankUses) {
    std::set<std::string_view> names, prefixes, lobbyKeys, toggles, files;
    for (std::size_t i = 0; i < bankCount; ++i) {
        const auto& bank = banks[i];
        SCOPED_TRACE(bank.name);
        EXPECT_FALSE(bankRows(bank).empty()) << bank.dataFile << " is not embedded in the build";
        EXPECT_GE(bank.weight, 1);
        EXPECT_TRUE(names.insert(bank.name).second);
        // The two names may be equal; a second insert would then look like a clash.
        if (bank.listName != bank.name) {
            EXPECT_TRUE(names.insert(bank.listName).second);
        }
        EXPECT_TRUE(prefixes.insert(bank.keyPrefix).second);
        EXPECT_TRUE(lobbyKeys.insert(bank.lobbyKey).second);
        EXPECT_TRUE(toggles.insert(bank.toggle).second);
        EXPECT_TRUE(files.insert(bank.dataFile).second);
        EXPECT_EQ(bankIndex(bank.name), i);
        EXPECT_EQ(bankIndex(bank.listName), i);
    }
    // An unknown name gives bankCount, one past the last index. Matching is exact, so neither a
    // key prefix nor a capital letter will do.
    EXPECT_EQ(bankIndex("PartyQuestion"), bankCount);
    EXPECT_EQ(findBank("Party"), nullptr);
}

// The other direction of the check above: a file that no bank names fails here.
TEST(BankTable, EveryDataFileBelongsToABank) {
    for (const auto& entry : std::filesystem::directory_iterator(QA_QUESTION_DATA_DIR)) {
        auto file = entry.path().filename().string();
        bool used = false;
        for (const auto& bank : banks) used = used || bank.dataFile == file;
        EXPECT_TRUE(used) << file << " has no row in the bank table";
    }
}

TEST(BankTable, TheRoomTypeDecidesWhichBanksFit) {
    struct Case {
        int line;
        bool coupleRoom;
        std::vector<std::string_view> fitting;
    };
    for (const auto& c : {Case{__LINE__, true, {"personal", "couple", "marriage"}},
                          Case{__LINE__, false, {"personal", "couple", "party"}}}) {
        SCOPED_TRACE(c.line);
        std::vector<std::string_view> fitting;
        for (const auto& bank : banks)
            if (bank.fits(c.coupleRoom)) fitting.push_back(bank.name);
        // Compares the order too, so the banks must keep their sequence in the table.
        EXPECT_EQ(fitting, c.fitting);
    }
}

TEST(BankTable, LobbyKeysAreTheSizeTheBankFlagsAndTheRoomType) {
    EXPECT_EQ(protocol::lobbyKeys(), (std::vector<std::string>{"Size", "PersonalBank", "CoupleBank", "MarryBank",
                                                               "PartyBank", "isCoupleRoom"}));
}

}  // namespace
}  // namespace qa
