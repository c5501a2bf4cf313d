// The saved-answers screen over records stored on the device: five to a page with the page
// buttons only where there is a page to go to, the rows' and the detail's texts, and deletion
// that renumbers the records from 1 without a gap, steps back from a page it emptied, and
// reaches the store in one frame's commit.

#include "tests/play/PlaySteps.h"

#include "platform/device/Device.h"
#include "platform/prefs/Prefs.h"

namespace qa::testing {
namespace {

constexpr const char* screen = "OtherAnswerCanvas/";
const char* const fieldNames[] = {"dateTime", "roomName",    "roomSize", "roomMasterName",
                                  "question", "answersName", "answer"};

std::string path(const std::string& rest) { return screen + rest; }
std::string row(int r, const std::string& part = "") {
    return path("List/Row" + std::to_string(r)) + (part.empty() ? "" : "/" + part);
}

// Record k's field f holds "<f><k>", so every text names the record it came from.
std::string valueOf(const std::string& field, int k) { return field + std::to_string(k); }

void storeRecords(Prefs& prefs, int count) {
    for (int k = 1; k <= count; ++k)
        for (auto* field : fieldNames) prefs.setString("Answer" + std::to_string(k) + field, valueOf(field, k));
    prefs.setInt("AnswerNumber", count);
}

// What a page shows: its label, how many rows, and the two page buttons.
struct Page {
    std::string label;
    int rows = 0;
    bool back = false, forward = false;
    bool operator==(const Page&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Page& p) {
    return out << "page " << p.label << ", " << p.rows << " rows, back " << p.back << ", forward " << p.forward;
}

class SavedAnswersScreenTest : public PlayFixture {
protected:
    void SetUp() override {
        PlayFixture::SetUp();
        device_ = &addDevice();
    }
    GameDevice* device_ = nullptr;

    void openWith(int records) {
        device_->call([&](Driver& d) {
            storeRecords(Device::current().prefs(), records);
            if (d.shown("OtherAnswerCanvas")) d.tap(path("CloseButton"));
            d.tap("StartCanvas/SavedAnswersButton");
        });
    }
    Page page() {
        return device_->call([](Driver& d) {
            int rows = 0;
            for (int r = 0; r < 5; ++r) rows += d.shown(row(r)) ? 1 : 0;
            return Page{d.label(path("PageText")), rows, d.shown(path("BackButton")), d.shown(path("ForwardButton"))};
        });
    }
    // The record number a shown row was filled from, read back from its "Answer" label.
    std::string rowAnswer(int r) {
        return device_->call([&](Driver& d) { return d.label(row(r, "Answer")); });
    }
    void tap(const std::string& what) {
        device_->call([&](Driver& d) { d.tap(what); });
    }
    void deleteRow(int r) {
        tap(row(r, "DeleteButton"));
        EXPECT_TRUE(device_->call([](Driver& d) { return d.shown(path("DeteleWarning")); }));
        tap(path("DeteleWarning/ConfirmButton"));
    }
};

TEST_F(SavedAnswersScreenTest, PagesFiveAtATime) {
    struct Case {
        int line;
        int records;
        Page first;
        Page second;  // after the forward button, when it is shown
    };
    const Case cases[] = {
        {__LINE__, 0, {"1", 0, false, false}, {}},
        {__LINE__, 5, {"1", 5, false, false}, {}},
        {__LINE__, 6, {"1", 5, false, true}, {"2", 1, true, false}},
        {__LINE__, 11, {"1", 5, false, true}, {"2", 5, true, true}},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.line) + ": " + std::to_string(c.records) + " records");
        openWith(c.records);
        EXPECT_EQ(page(), c.first);
        if (c.records > 0) {
            EXPECT_EQ(rowAnswer(0), "answersName1 答 ： question1");
            device_->call([](Driver& d) {
                EXPECT_EQ(d.label(row(0, "DateTime")), "dateTime1");
                EXPECT_EQ(d.label(row(0, "RoomName")), "房名：roomName1");
            });
        }
        if (!c.first.forward) continue;
        tap(path("ForwardButton"));
        EXPECT_EQ(page(), c.second);
        EXPECT_EQ(rowAnswer(0), "answersName6 答 ： question6");
        tap(path("BackButton"));
        EXPECT_EQ(page(), c.first);
    }
}

TEST_F(SavedAnswersScreenTest, ARowShowsItsRecordInDetail) {
    openWith(7);
    tap(path("ForwardButton"));
    tap(row(1));
    device_->call([](Driver& d) {
        EXPECT_EQ(d.label(path("Detail/Question")), "question7");
        EXPECT_EQ(d.label(path("Detail/Answer")), "房主： roomMasterName7\n房间人数： roomSize7\nanswer7");
    });
}

TEST_F(SavedAnswersScreenTest, DeletingRenumbersTheRestInOrder) {
    openWith(3);
    deleteRow(1);
    EXPECT_FALSE(device_->call([](Driver& d) { return d.shown(path("DeteleWarning")); }));
    EXPECT_EQ(page(), (Page{"1", 2, false, false}));
    EXPECT_EQ(rowAnswer(1), "answersName3 答 ： question3");
    EXPECT_EQ(storedInt(*device_, "AnswerNumber"), 2);
    for (auto* field : fieldNames) {
        SCOPED_TRACE(field);
        EXPECT_EQ(storedText(*device_, std::string("Answer1") + field), valueOf(field, 1));
        EXPECT_EQ(storedText(*device_, std::string("Answer2") + field), valueOf(field, 3));
        EXPECT_EQ(storedText(*device_, std::string("Answer3") + field), valueOf(field, 3))
            << "keys above the count stay until a save overwrites them";
    }

    // The screen reloads from the store: what it shows is what was stored.
    tap(path("CloseButton"));
    tap("StartCanvas/SavedAnswersButton");
    EXPECT_EQ(page(), (Page{"1", 2, false, false}));
    EXPECT_EQ(rowAnswer(1), "answersName3 答 ： question3");
}

TEST_F(SavedAnswersScreenTest, DeletingTheLastRowOfAPageStepsBack) {
    openWith(6);
    tap(path("ForwardButton"));
    deleteRow(0);
    EXPECT_EQ(page(), (Page{"1", 5, false, false}));
    for (int left = 5; left > 0; --left) deleteRow(0);
    EXPECT_EQ(page(), (Page{"1", 0, false, false}));
    EXPECT_EQ(storedInt(*device_, "AnswerNumber"), 0);
}

TEST_F(SavedAnswersScreenTest, ARenumberingReachesTheStoreInOneCommit) {
    constexpr int records = 300;
    openWith(records);
    auto file = device_->dataDir() / "prefs.sqlite3";
    // What a second connection finds in the file: only what has been committed.
    auto committed = [&](auto read) { return read(*Prefs::open(file)); };
    auto count = [](Prefs& p) { return p.getInt("AnswerNumber"); };
    ASSERT_TRUE(waitFor(*device_, [&](Driver&) { return committed(count) == records; }));

    device_->call([&](Driver& d) {
        d.tap(row(0, "DeleteButton"));
        d.tap(path("DeteleWarning/ConfirmButton"));
        // Until the frame ends nothing of the deletion is on disk: a crash now keeps the old list.
        committed([&](Prefs& p) {
            EXPECT_EQ(p.getInt("AnswerNumber"), records);
            for (int k : {1, 2, records})
                EXPECT_EQ(p.getString("Answer" + std::to_string(k) + "answer"), valueOf("answer", k)) << k;
            return 0;
        });
    });
    ASSERT_TRUE(waitFor(*device_, [&](Driver&) { return committed(count) == records - 1; }));
    device_->call([&](Driver&) {
        return committed([&](Prefs& p) {
            for (int k = 1; k < records; ++k)
                EXPECT_EQ(p.getString("Answer" + std::to_string(k) + "answer"), valueOf("answer", k + 1)) << k;
            return 0;
        });
    });
}

}  // namespace
}  // namespace qa::testing
