// Two desktop games (the headless driver, docs/automation.md) play a round while each first
// connects to a different node: the master creates the room on node 0, the guest, on node 1,
// joins it by name and is moved by his room client to node 0 without the game noticing.

#include <fstream>
#include <sstream>

#include "tests/cluster/Cluster.h"
#include "tests/e2e/GameProcess.h"

namespace qa::cluster::test {
namespace {

// Plays one round between two separate game processes, while the room servers they connect to run
// inside the test. Device turns each tap, text entry or check into one command line and reads one
// answer: ask() returns it raw, act() expects "ok", and the rest build on these two. The games run
// on a manual clock, so the test moves them on itself with "frames" and "advance". The steps
// depend on each other in order: consent, room, join, question, both answers, reveal.
const std::filesystem::path outputDir = QA_OUTPUT_DIR;

class Device {
public:
    // The name keeps data directory and log apart for the two games. The seeds must differ as
    // well, since games with equal seeds draw equal user ids.
    Device(const std::string& who, int seed, const std::string& server)
        : who_(who),
          game_(QA_GAME_PROGRAM,
                {"--headless", "--control", "stdio", "--clock", "manual", "--seed", std::to_string(seed), "--data-dir",
                 (outputDir / "cluster-data" / who).string(), "--server", server, "--log-level", "info"},
                outputDir / ("cluster-" + who + ".log")) {}

    std::string ask(const std::string& line, std::chrono::milliseconds limit = std::chrono::seconds(5)) {
        return game_.command(line, limit);
    }
    // A wrong answer is recorded as a failure but doesn't stop the test; callers that can't go on
    // without the step wrap it in ASSERT_TRUE.
    bool act(const std::string& line) {
        auto answer = ask(line);
        EXPECT_EQ(answer, "ok") << who_ << ": " << line;
        return answer == "ok";
    }
    bool tap(const std::string& path) { return act("tap " + e2e::quoted(path)); }
    bool type(const std::string& path, const std::string& text) {
        return act("type " + e2e::quoted(path) + " " + e2e::quoted(text));
    }
    // Anything but "ok true" counts as not shown, an error answer included.
    bool shown(const std::string& path) { return ask("shown " + e2e::quoted(path)) == "ok true"; }
    // The text follows "ok " as a JSON string: ok "abc" gives abc. Parsing is told not to throw,
    // and an answer that doesn't fit is returned as it came, so that the failed comparison shows
    // it.
    std::string label(const std::string& path) {
        auto answer = ask("label " + e2e::quoted(path));
        if (answer.rfind("ok ", 0) != 0) return answer;
        auto text = nlohmann::json::parse(answer.substr(3), nullptr, false);
        return text.is_string() ? text.get<std::string>() : answer;
    }
    // The game gets the given seconds and the pipe 5 more, 10 and 15 by default, so the game's own
    // "not shown" arrives before the command times out.
    bool waitShown(const std::string& path, int seconds = 10) {
        return ask("wait-until-shown " + e2e::quoted(path) + " " + std::to_string(seconds),
                   std::chrono::seconds(seconds + 5)) == "ok";
    }
    // The start screen's room buttons refuse until the connection is up.
    bool open(const std::string& button, const std::string& dialog) {
        // At most 100 tries of 6 frames, 600 frames in all. The refusal notice is closed before
        // the next tap.
        for (int attempt = 0; attempt < 100; ++attempt) {
            tap(button);
            if (shown(dialog)) return true;
            if (shown("Notices/Warning")) tap("Notices/Warning/CloseButton");
            act("frames 6");
        }
        return false;
    }
    // Needs a fresh data directory: with a stored consent, PrivateCanvas would not appear.
    void start() {
        ASSERT_TRUE(waitShown("PrivateCanvas")) << who_;
        ASSERT_TRUE(tap("PrivateCanvas/OKButton"));
        ASSERT_TRUE(waitShown("StartCanvas")) << who_;
    }

private:
    std::string who_;
    e2e::GameProcess game_;
};

TEST(ClusterDevices, TwoGamesOnDifferentNodesPlayARound) {
    std::filesystem::remove_all(outputDir / "cluster-data");
    // Set before the games are created, so that they inherit it.
    setenv("XDG_CONFIG_HOME", (outputDir / "cluster-data" / "config").c_str(), 1);
    // Declared before the devices and therefore destroyed after them, so the servers outlast the
    // games.
    Cluster cluster(2);
    // The guest's log is searched below, and a line left from an earlier run could pass for this
    // one's.
    for (const char* log : {"cluster-p1.log", "cluster-p2.log"}) std::filesystem::remove(outputDir / log);
    Device master("p1", 11, cluster.address(0));
    Device guest("p2", 22, cluster.address(1));
    master.start();
    guest.start();

    ASSERT_TRUE(master.open("StartCanvas/CreateRoomButton", "CreatRoomCanvas"));
    master.type("CreatRoomCanvas/RoomNameInputfield", "两台机器");
    master.act("toggle CreatRoomCanvas/QuestionBankToggles/PersonalBank on");
    ASSERT_TRUE(master.tap("CreatRoomCanvas/ConfirmButton"));
    ASSERT_TRUE(master.waitShown("RoomCanvas"));

    ASSERT_TRUE(guest.open("StartCanvas/EnterRoomButton", "EnterRoomCanvas"));
    guest.tap("EnterRoomCanvas/SearchEnter");
    guest.type("EnterRoomCanvas/RoomName", "两台机器");
    ASSERT_TRUE(guest.tap("EnterRoomCanvas/ConfirmButton"));
    ASSERT_TRUE(guest.waitShown("RoomCanvas")) << "the join through node 1 did not end in the room";
    ASSERT_TRUE(master.waitShown("RoomCanvas/PeopleCard (1)/PeopleName"));
    // The move shows nowhere on the screen, so the guest's log has to prove it.
    std::stringstream guestLog;
    guestLog << std::ifstream(outputDir / "cluster-p2.log").rdbuf();
    EXPECT_NE(guestLog.str().find("moves the client to " + cluster.address(0)), std::string::npos)
        << "the guest reached the room without a move";

    ASSERT_TRUE(master.tap("RoomCanvas/GetQuestionButton"));
    // Read before the confirming tap, to compare with what the guest is shown.
    auto drawn = master.label("RoomCanvas/GetQuestionCanvasShow/getQuestionConfirm");
    ASSERT_TRUE(master.tap("RoomCanvas/GetQuestionCanvasShow/ConfirmButton"));
    for (auto* d : {&master, &guest}) ASSERT_TRUE(d->waitShown("RoomCanvas/StartAnswerButton"));
    EXPECT_EQ(guest.label("RoomCanvas/Question"), drawn);
    ASSERT_TRUE(guest.tap("RoomCanvas/StartAnswerButton"));
    guest.type("RoomCanvas/AnswerNowCanvas/AnsweringInput", "在两台机器之间");
    ASSERT_TRUE(guest.tap("RoomCanvas/AnswerNowCanvas/FinishButton"));
    ASSERT_TRUE(master.tap("RoomCanvas/StartAnswerButton"));
    master.type("RoomCanvas/AnswerNowCanvas/AnsweringInput", "同一个房间");
    ASSERT_TRUE(master.tap("RoomCanvas/AnswerNowCanvas/FinishButton"));

    bool opening = false;
    // Up to 20 steps of 5 seconds, so 100 seconds of game time. ask() is used because "not yet" is
    // a normal answer here, which act() would record as a failure.
    for (int check = 0; check < 20 && !opening; ++check) {
        master.act("advance 5");
        opening = master.ask("wait-until-shown RoomCanvas/OpeningWarning 1", std::chrono::seconds(5)) == "ok";
    }
    ASSERT_TRUE(opening) << "no reveal after the readiness checks";
    for (auto* d : {&master, &guest}) {
        ASSERT_TRUE(d->waitShown("RoomCanvas/OpeningWarning"));
        // Each game has its own clock, so both must be advanced past the opening notice.
        d->act("advance 1.5");
        ASSERT_TRUE(d->waitShown("RoomCanvas/ShowAnswerCanvas"));
    }
    ASSERT_TRUE(master.tap("RoomCanvas/ShowAnswerCanvas/Names/NameButton1"));
    // The master reads the guest's text, so the answer has crossed from one process to the other.
    // Neither player set a name, hence the default one before the colon.
    EXPECT_EQ(master.label("RoomCanvas/ShowAnswerCanvas/ShowAnswer"), "未命名 : 在两台机器之间");
}

}  // namespace
}  // namespace qa::cluster::test
