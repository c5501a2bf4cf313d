/*
 * Exercises the preference store through its public calls and, where the file itself matters,
 * through a second SQLite connection. Writes first gather in a frame buffer that reads already
 * see; commitFrame() moves them to the file together, and closing the store commits what is left.
 * The tests follow values across that path: buffered, committed, reopened, replaced, and held back
 * by a lock.
 */
#include "platform/prefs/Prefs.h"

#include "PrefsFixture.h"

#include <fstream>

namespace qa {
namespace {

using test::PrefsFolder;
using test::RawDb;
using namespace std::string_literals;

using PrefsTest = PrefsFolder;

TEST_F(PrefsTest, ValuesSurviveReopenInTheirOwnKind) {
    // The s suffix keeps the NUL and the text after it; a plain literal would end at the NUL.
    const std::string answer = "我的回答\nsecond line\0with NUL"s;
    {
        auto prefs = Prefs::open(file());
        prefs->setInt("Private", 1);
        // The smallest int is written as a subtraction because 2147483648 does not fit in an int.
        prefs->setInt("Negative", -2147483647 - 1);
        prefs->setString("SavedName", "未命名");
        prefs->setString("Answer3roomName", answer);
        prefs->setString("SavedSignature", "");
        prefs->commitFrame();
        prefs->setInt("WrittenAtQuit", 7);  // never committed by hand: the close commits it
    }
    auto prefs = Prefs::open(file());
    EXPECT_EQ(prefs->getInt("Private"), 1);
    EXPECT_EQ(prefs->getInt("Negative"), -2147483647 - 1);
    EXPECT_EQ(prefs->getString("SavedName"), "未命名");
    EXPECT_EQ(prefs->getString("Answer3roomName"), answer);
    // An absent key reads as "" too, so only has() can tell that an empty text was stored.
    EXPECT_TRUE(prefs->has("SavedSignature"));
    EXPECT_EQ(prefs->getString("SavedSignature"), "");
    EXPECT_EQ(prefs->getInt("WrittenAtQuit"), 7);
    EXPECT_EQ(RawDb(file()).one("PRAGMA journal_mode"), "wal");
}

TEST_F(PrefsTest, AbsentKeysAndTheOtherKindReadAsDefaults) {
    auto prefs = Prefs::open(file());
    prefs->setInt("Number", 42);
    prefs->setString("Text", "42");
    // The same checks run against the buffer and then the file, so both must agree that "42"
    // stored as text is not a number.
    for (bool committed : {false, true}) {
        SCOPED_TRACE(committed ? "from the file" : "from the frame buffer");
        if (committed) prefs->commitFrame();
        EXPECT_FALSE(prefs->has("Missing"));
        EXPECT_EQ(prefs->getInt("Missing"), 0);
        EXPECT_EQ(prefs->getString("Missing"), "");
        EXPECT_TRUE(prefs->has("Number"));
        EXPECT_EQ(prefs->getString("Number"), "");
        EXPECT_EQ(prefs->getInt("Text"), 0);
        EXPECT_EQ(prefs->getString("Text"), "42");
    }
}

TEST_F(PrefsTest, LaterWritesReplaceEarlierOnesAcrossKinds) {
    auto prefs = Prefs::open(file());
    prefs->setInt("Key", 1);
    prefs->setInt("Key", 2);
    EXPECT_EQ(prefs->getInt("Key"), 2);
    // Two writes to one key count as one pending write.
    EXPECT_EQ(prefs->pendingWrites(), 1u);
    prefs->commitFrame();
    prefs->setString("Key", "now text");
    // The buffered text must hide the committed number 2 before it is committed itself.
    EXPECT_EQ(prefs->getInt("Key"), 0);
    EXPECT_EQ(prefs->getString("Key"), "now text");
    prefs->commitFrame();
    // Closes the first store before the next open; the assignment alone would open the second
    // while the first still exists.
    prefs.reset();
    prefs = Prefs::open(file());
    EXPECT_EQ(prefs->getInt("Key"), 0);
    EXPECT_EQ(prefs->getString("Key"), "now text");
    EXPECT_EQ(RawDb(file()).one("SELECT count(*) FROM prefs"), "1");
}

TEST_F(PrefsTest, AFrameIsWrittenWholeOrNotAtAllAndAFailedCommitLosesNothing) {
    auto prefs = Prefs::open(file());
    prefs->setInt("AnswerNumber", 0);
    prefs->commitFrame();

    RawDb other(file());
    // BEGIN IMMEDIATE takes SQLite's write lock, so the commit below has to fail.
    ASSERT_EQ(other.exec("BEGIN IMMEDIATE"), SQLITE_OK);  // another writer holds the file
    prefs->setInt("AnswerNumber", 3);
    for (int i = 1; i <= 3; ++i) prefs->setString("Answer" + std::to_string(i) + "roomName", "room");
    EXPECT_THROW(prefs->commitFrame(), PrefsError);
    EXPECT_EQ(prefs->getInt("AnswerNumber"), 3) << "the frame's writes stay readable";
    // Four writes: AnswerNumber and the three room names.
    EXPECT_EQ(prefs->pendingWrites(), 4u);
    EXPECT_EQ(other.one("SELECT count(*) FROM prefs"), "1") << "nothing of the frame reached the file";
    ASSERT_EQ(other.exec("COMMIT"), SQLITE_OK);

    // Retries the kept writes without setting them again.
    prefs->commitFrame();
    EXPECT_EQ(prefs->pendingWrites(), 0u);
    EXPECT_EQ(other.one("SELECT value FROM prefs WHERE key = 'AnswerNumber'"), "3");
    EXPECT_EQ(other.one("SELECT count(*) FROM prefs"), "4");
}

TEST_F(PrefsTest, OpenRefusesWhatIsNotAPreferencesStoreAndNamesTheFile) {
    std::ofstream(dir_ / "garbage.sqlite") << std::string(4096, 'x');
    std::filesystem::create_directories(dir_ / "a-folder");
    const std::filesystem::path bad[] = {dir_ / "garbage.sqlite", dir_ / "missing-folder" / "prefs.sqlite",
                                         dir_ / "a-folder"};
    for (const auto& path : bad) {
        SCOPED_TRACE(path.string());
        try {
            Prefs::open(path);
            ADD_FAILURE() << "opened";
        } catch (const PrefsError& e) {
            EXPECT_NE(std::string(e.what()).find(path.string()), std::string::npos) << e.what();
        }
    }
    std::string content(4096, '\0');
    std::ifstream(dir_ / "garbage.sqlite").read(content.data(), 4096);
    // The read stops at 4096 bytes, so the size check is what would notice appended data.
    EXPECT_EQ(std::filesystem::file_size(dir_ / "garbage.sqlite"), 4096u);
    EXPECT_EQ(content, std::string(4096, 'x')) << "a foreign file is left as it was";
}

}  // namespace
}  // namespace qa
