// Two real qagame windows on a virtual display play a whole round through their stdio
// control, as two people on one machine would: consent, profiles, a room made on one and
// joined by name on the other, a question drawn, answered and revealed, an answer saved and
// found again on the saved-answers screen; then solo answering, the personal record and the
// tutorial. Every screen and dialog on the way is saved as a PNG into this test's build folder
// (e2e-NN-*.png) for a person to look at. The first game serves the room server on a free
// loopback port; both run with a manual clock, so every timer moves only when the test says.

#include "frontend/testing/VirtualDisplay.h"
#include "questions/Rows.h"
#include "tests/Skip.h"
#include "tests/e2e/GameProcess.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <vector>

namespace qa::e2e {
namespace {

const std::filesystem::path outputDir = QA_OUTPUT_DIR;

// Each test has its own devices' folders: ctest runs the tests of this file side by side.
std::filesystem::path dataRoot() {
    return outputDir / (std::string("e2e-data-") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
}

// One player's window and the reads and actions the steps below need; every action must be
// answered "ok", and a failed one is reported with the player's name and the command.
class Player {
public:
    Player(std::string who, int seed, std::uint16_t port, const std::vector<std::string>& more = {})
        : who_(std::move(who)),
          game_(QA_GAME_PROGRAM, arguments(who_, seed, port, more), outputDir / ("e2e-" + who_ + ".log")) {}

    std::string ask(const std::string& line, std::chrono::milliseconds limit = std::chrono::seconds(5)) {
        return game_.command(line, limit);
    }
    bool act(const std::string& line) {
        auto answer = ask(line);
        if (answer == "ok") return true;
        ADD_FAILURE() << who_ << ": " << line << " -> " << answer;
        return false;
    }
    bool tap(const std::string& path) { return act("tap " + quoted(path)); }
    bool type(const std::string& path, const std::string& text) {
        return act("type " + quoted(path) + " " + quoted(text));
    }
    bool toggle(const std::string& path, bool on) { return act("toggle " + quoted(path) + (on ? " on" : " off")); }
    bool advance(double seconds) { return act("advance " + std::to_string(seconds)); }
    bool shown(const std::string& path) { return ask("shown " + quoted(path)) == "ok true"; }
    std::string label(const std::string& path) { return text("label " + quoted(path)); }
    std::string picture(const std::string& path) { return text("picture " + quoted(path)); }
    bool waitShown(const std::string& path, int seconds = 10) {
        auto answer =
            ask("wait-until-shown " + quoted(path) + " " + std::to_string(seconds), std::chrono::seconds(seconds + 5));
        if (answer == "ok") return true;
        ADD_FAILURE() << who_ << ": " << path << " is not shown: " << answer;
        return false;
    }
    // Saves the window as drawn now; the file names sort in the order of the round.
    void shot(const std::string& what) {
        char number[16];
        std::snprintf(number, sizeof number, "%02d", ++shots_);
        auto file = outputDir / ("e2e-" + std::string(number) + "-" + who_ + "-" + what + ".png");
        act("screenshot " + quoted(file.string()));
    }
    // Numbering continues across both players so the files read as one story.
    static inline int shots_ = 0;

private:
    static std::vector<std::string> arguments(const std::string& who, int seed, std::uint16_t port,
                                              const std::vector<std::string>& more) {
        std::vector<std::string> args{"--control",   "stdio",
                                      "--clock",     "manual",
                                      "--seed",      std::to_string(seed),
                                      "--data-dir",  (dataRoot() / who).string(),
                                      "--server",    "ws://127.0.0.1:" + std::to_string(port),
                                      "--log-level", "info"};
        args.insert(args.end(), more.begin(), more.end());
        return args;
    }
    std::string text(const std::string& line) {
        auto answer = ask(line);
        if (answer.rfind("ok ", 0) != 0) {
            ADD_FAILURE() << who_ << ": " << line << " -> " << answer;
            return "<" + answer + ">";
        }
        return nlohmann::json::parse(answer.substr(3)).get<std::string>();
    }

    std::string who_;
    GameProcess game_;
};

std::string card(int position) {
    return "RoomCanvas/PeopleCard" + (position == 0 ? std::string() : " (" + std::to_string(position) + ")");
}

// The start screen's room buttons refuse until the connection is up; the player taps again
// after closing the notice, as a person would, for a bounded number of times.
bool openOnceConnected(Player& p, const std::string& button, const std::string& dialog) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        p.tap(button);
        if (p.shown(dialog)) return true;
        if (p.shown("Notices/Warning")) p.tap("Notices/Warning/CloseButton");
        p.act("frames 6");
    }
    return false;
}

// The drawn question's place in the personal bank, which names its row in the personal record.
std::optional<std::size_t> personalPosition(const std::string& question) {
    auto rows = personalRows();
    auto at = std::find(rows.begin(), rows.end(), question);
    if (at == rows.end()) return std::nullopt;
    return static_cast<std::size_t>(at - rows.begin());
}

class RoundInWindows : public ::testing::Test {
protected:
    void SetUp() override {
        std::string whyNot;
        display_ = frontend::VirtualDisplay::start(whyNot, 1280, 720);
        if (!display_) QA_SKIP() << "no virtual display for the game windows: " << whyNot;
        setenv("SDL_VIDEODRIVER", "x11", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        std::filesystem::remove_all(dataRoot());
        // No settings file of the machine's user changes what the games do.
        setenv("XDG_CONFIG_HOME", (dataRoot() / "config").c_str(), 1);
        for (auto& old : std::filesystem::directory_iterator(outputDir))
            if (old.path().extension() == ".png" && old.path().filename().string().rfind("e2e-", 0) == 0)
                std::filesystem::remove(old.path());
        port_ = freeLoopbackPort();
    }

    std::unique_ptr<frontend::VirtualDisplay> display_;
    std::uint16_t port_ = 0;
};

// The round is played with the longest texts the fields take (a name of 12 characters, a
// signature of 30 with an emoji, a room name of 16, answers of 200), so the screenshots show
// how the cards, the header and the reveal hold them.
std::size_t characters(std::string_view text) {
    return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

std::string answerOf(std::string_view sentence) {
    std::string text;
    while (characters(text) + characters(sentence) <= 200) text += sentence;
    while (characters(text) < 200) text += "。";
    return text;
}

const std::string masterName = "周末爱爬山的旅行家阿明哥";
const std::string signature = "周末爱爬山也爱火锅，最喜欢和朋友一起去海边看日落吹海风吧！🍲";
const std::string roomName = "周末派对：一起来玩问答游戏吧朋友";
const std::string masterAnswer = answerOf("去山顶看日出，然后在山脚的小店吃一碗热腾腾的面，");
const std::string guestAnswer = answerOf("下雨天窝在窗边听一整天的歌，煮一壶热茶，");

TEST_F(RoundInWindows, TwoPlayersPlayARoundAndEveryScreenIsSaved) {
    // The first game serves the room server; the second starts once it is up and finds it.
    Player master("p1", 11, port_);
    ASSERT_TRUE(master.waitShown("PrivateCanvas"));
    master.shot("consent");
    ASSERT_TRUE(master.tap("PrivateCanvas/OKButton"));
    ASSERT_TRUE(master.waitShown("StartCanvas"));
    Player guest("p2", 22, port_);
    ASSERT_TRUE(guest.waitShown("PrivateCanvas"));
    ASSERT_TRUE(guest.tap("PrivateCanvas/OKButton"));
    ASSERT_TRUE(guest.waitShown("StartCanvas"));
    master.shot("start-first-launch");

    // The master fills in and saves his profile; the guest keeps the first-launch profile, so
    // his card shows what a player who never saved looks like to the others.
    const std::string profile = "ChangePersonalInformationCanvas/";
    ASSERT_TRUE(master.tap("StartCanvas/ProfileButton"));
    master.shot("profile-default");
    master.tap(profile + "PostButton");
    EXPECT_TRUE(master.shown(profile + "TipCanvas")) << "an empty name is refused";
    master.shot("profile-tip");
    master.tap(profile + "TipCanvas/CloseButton");
    master.type(profile + "NameInputField", masterName);
    master.type(profile + "SignInputField", signature);
    master.tap(profile + "sexToggle/Male");
    master.tap(profile + "RightArrow");
    master.tap(profile + "RightArrow");
    master.shot("profile-edited");
    ASSERT_TRUE(master.tap(profile + "PostButton"));
    EXPECT_FALSE(master.shown("ChangePersonalInformationCanvas"));
    EXPECT_EQ(master.label("StartCanvas/WelcomeText"), "欢迎！" + masterName);
    master.shot("start-with-profile");

    // The master makes the room; the guest joins it by name.
    ASSERT_TRUE(openOnceConnected(master, "StartCanvas/CreateRoomButton", "CreatRoomCanvas"));
    master.type("CreatRoomCanvas/RoomNameInputfield", roomName);
    master.act("choose CreatRoomCanvas/PartyNumber 3");
    master.toggle("CreatRoomCanvas/QuestionBankToggles/PersonalBank", true);
    master.toggle("CreatRoomCanvas/QuestionBankToggles/PartyBank", true);
    master.shot("create-room");
    ASSERT_TRUE(master.tap("CreatRoomCanvas/ConfirmButton"));
    ASSERT_TRUE(master.waitShown("RoomCanvas"));
    master.advance(3);
    master.shot("room-alone");

    ASSERT_TRUE(openOnceConnected(guest, "StartCanvas/EnterRoomButton", "EnterRoomCanvas"));
    guest.tap("EnterRoomCanvas/SearchEnter");
    guest.type("EnterRoomCanvas/RoomName", roomName);
    guest.shot("enter-by-name");
    guest.tap("EnterRoomCanvas/MatchEnter");
    guest.shot("enter-by-match");
    guest.tap("EnterRoomCanvas/SearchEnter");
    ASSERT_TRUE(guest.tap("EnterRoomCanvas/ConfirmButton"));
    ASSERT_TRUE(guest.waitShown("RoomCanvas"));

    // The cards refresh a moment after a join: both windows show both players.
    for (auto* p : {&master, &guest}) {
        ASSERT_TRUE(p->waitShown(card(1) + "/PeopleName"));
        p->advance(3);
    }
    guest.shot("room-two-players");
    master.shot("room-two-players");
    EXPECT_EQ(master.label(card(0) + "/PeopleName"), masterName);
    EXPECT_EQ(master.label(card(1) + "/PeopleName"), "未命名");
    EXPECT_EQ(master.label(card(0) + "/Sex"), "男");
    EXPECT_EQ(master.label(card(1) + "/Sex"), "未知") << "a profile never saved states no sex, as its editor shows";
    EXPECT_EQ(guest.picture(card(0) + "/ProfilePhoto"), "avatar/02");
    EXPECT_EQ(master.picture(card(1) + "/ProfilePhoto"), "avatar/00") << "no account picture: the stand-by one";
    EXPECT_FALSE(master.shown(card(2) + "/PeopleName"));

    ASSERT_TRUE(guest.tap(card(0)));
    EXPECT_EQ(guest.label("RoomCanvas/BigCard/PeopleName"), masterName);
    EXPECT_EQ(guest.label("RoomCanvas/BigCard/Signature"), signature);
    guest.shot("big-card");
    guest.tap("RoomCanvas/BigCard/CloseButton");
    master.tap(card(1));
    master.shot("big-card-master-view");
    master.tap("RoomCanvas/BigCard/CloseButton");

    // The master draws and sends a question; both answer and finish.
    ASSERT_TRUE(master.tap("RoomCanvas/GetQuestionButton"));
    auto drawn = master.label("RoomCanvas/GetQuestionCanvasShow/getQuestionConfirm");
    EXPECT_FALSE(drawn.empty());
    master.shot("draw-question");
    ASSERT_TRUE(master.tap("RoomCanvas/GetQuestionCanvasShow/ConfirmButton"));
    for (auto* p : {&master, &guest}) ASSERT_TRUE(p->waitShown("RoomCanvas/StartAnswerButton"));
    EXPECT_EQ(guest.label("RoomCanvas/Question"), drawn);
    guest.shot("question-sent");

    ASSERT_TRUE(guest.tap("RoomCanvas/StartAnswerButton"));
    guest.type("RoomCanvas/AnswerNowCanvas/AnsweringInput", guestAnswer);
    guest.shot("answering");
    ASSERT_TRUE(guest.tap("RoomCanvas/AnswerNowCanvas/FinishButton"));
    guest.shot("answered-waiting");
    ASSERT_TRUE(master.tap("RoomCanvas/StartAnswerButton"));
    master.type("RoomCanvas/AnswerNowCanvas/AnsweringInput", masterAnswer);
    ASSERT_TRUE(master.tap("RoomCanvas/AnswerNowCanvas/FinishButton"));
    ASSERT_TRUE(master.waitShown("RoomCanvas/EdittorAnswerButton"));
    master.shot("both-answered");

    // The master's readiness check finds everyone ready: the opening notice, then the reveal.
    // Ready marks travel through the server, so the check is repeated until it reveals.
    bool opening = false;
    for (int check = 0; check < 20 && !opening; ++check) {
        master.advance(5);
        opening = master.ask("wait-until-shown RoomCanvas/OpeningWarning 1", std::chrono::seconds(5)) == "ok";
    }
    ASSERT_TRUE(opening) << "no reveal after the readiness checks";
    ASSERT_TRUE(guest.waitShown("RoomCanvas/OpeningWarning"));
    master.shot("opening-notice");
    for (auto* p : {&master, &guest}) {
        p->advance(1.5);
        ASSERT_TRUE(p->waitShown("RoomCanvas/ShowAnswerCanvas"));
    }
    guest.shot("reveal");
    EXPECT_EQ(master.label("RoomCanvas/ShowAnswerCanvas/ShowAnswer"), masterName + " : " + masterAnswer);
    ASSERT_TRUE(master.tap("RoomCanvas/ShowAnswerCanvas/Names/NameButton1"));
    EXPECT_EQ(master.label("RoomCanvas/ShowAnswerCanvas/ShowAnswer"), "未命名 : " + guestAnswer);
    master.shot("reveal-other-answer");

    // Saving the guest's answer, then once more for the warning.
    ASSERT_TRUE(master.tap("RoomCanvas/ShowAnswerCanvas/SaveButton"));
    master.shot("save-confirm");
    ASSERT_TRUE(master.tap("RoomCanvas/isSaveOrNot/ConfirmButton"));
    master.shot("save-success");
    master.tap("RoomCanvas/SaveSuccess/CloseButton");
    master.tap("RoomCanvas/ShowAnswerCanvas/SaveButton");
    EXPECT_TRUE(master.shown("RoomCanvas/SavedWarning"));
    master.shot("saved-already");
    master.tap("RoomCanvas/SavedWarning/CloseButton");
    master.tap("RoomCanvas/ShowAnswerCanvas/CloseButton");
    master.shot("room-after-reveal");

    // The guest leaves (his reveal view closed first: it covers the header); the master closes
    // the room.
    guest.tap("RoomCanvas/ShowAnswerCanvas/CloseButton");
    guest.tap("RoomCanvas/Header/ExitButton");
    guest.shot("leave-confirm");
    guest.tap("RoomCanvas/ExitWarning/ConfirmButton");
    EXPECT_TRUE(guest.waitShown("StartCanvas"));
    master.tap("RoomCanvas/MasterExitButton");
    master.shot("close-room-confirm");
    master.tap("RoomCanvas/MasterExitWarning/ConfirmButton");
    EXPECT_TRUE(master.waitShown("StartCanvas"));
    EXPECT_TRUE(master.waitShown("Notices/CloseRoomWarning")) << "the master hears the room close too";
    master.shot("room-closed-notice");
    master.tap("Notices/CloseRoomWarning/CloseButton");
    master.shot("start-after-room");

    // The saved answer on the saved-answers screen, with its detail.
    ASSERT_TRUE(master.tap("StartCanvas/SavedAnswersButton"));
    EXPECT_EQ(master.label("OtherAnswerCanvas/List/Row0/RoomName"), "房名：" + roomName);
    EXPECT_EQ(master.label("OtherAnswerCanvas/List/Row0/Answer"), "未命名 答 ： " + drawn);
    master.shot("saved-answers");
    master.tap("OtherAnswerCanvas/List/Row0");
    EXPECT_EQ(master.label("OtherAnswerCanvas/Detail/Question"), drawn);
    EXPECT_NE(master.label("OtherAnswerCanvas/Detail/Answer").find("未命名 : " + guestAnswer), std::string::npos);
    master.shot("saved-answer-detail");
    master.tap("OtherAnswerCanvas/List/Row0/DeleteButton");
    master.shot("saved-answer-delete-confirm");
    master.tap("OtherAnswerCanvas/DeteleWarning/CloseButton");
    master.tap("OtherAnswerCanvas/CloseButton");

    // Solo answering, then the answer in the personal record.
    ASSERT_TRUE(guest.tap("StartCanvas/SoloButton"));
    guest.shot("solo-empty");
    guest.tap("AnswerMyselfCanvas/GetQuestionButton");
    auto solo = guest.label("AnswerMyselfCanvas/QuestionText");
    guest.type("AnswerMyselfCanvas/AnswerInputfield", "一只慢慢散步的猫");
    guest.shot("solo-answering");
    guest.tap("AnswerMyselfCanvas/PostButton");
    EXPECT_EQ(guest.label("AnswerMyselfCanvas/Warning/Text"), "提交成功");
    guest.shot("solo-posted");
    guest.tap("AnswerMyselfCanvas/Warning/CloseButton");
    guest.tap("AnswerMyselfCanvas/CloseButton");

    ASSERT_TRUE(guest.tap("StartCanvas/RecordButton"));
    guest.act("frames 2");
    guest.shot("record");
    auto position = personalPosition(solo);
    ASSERT_TRUE(position) << "the solo question is not in the personal bank: " << solo;
    auto item = "MyAnswerRecordCanvas/content/Item (" + std::to_string(*position) + ")/ItemPrefab";
    ASSERT_TRUE(guest.tap(item));
    EXPECT_NE(guest.label("MyAnswerRecordCanvas/Answer/AnswerText").find("一只慢慢散步的猫"), std::string::npos);
    guest.shot("record-detail");
    guest.tap("MyAnswerRecordCanvas/Answer/CloseButton");
    guest.tap("MyAnswerRecordCanvas/PartyToggle");
    guest.shot("record-party");
    guest.tap("MyAnswerRecordCanvas/CloseButton");

    // Every page of the tutorial.
    ASSERT_TRUE(guest.tap("StartCanvas/TutorialButton"));
    // The tutorial sets itself to its first page in its first frame, which comes before any
    // tap of a player's; taps sent sooner would be undone by it on a slow machine.
    guest.act("frames 1");
    for (int page = 0; page < 6; ++page) {
        EXPECT_TRUE(guest.shown("TeachCanvas/Page (" + std::to_string(page) + ")")) << page;
        guest.shot("tutorial-page-" + std::to_string(page));
        if (page < 5) guest.tap("TeachCanvas/NextArrow");
    }
    guest.tap("TeachCanvas/CloseButton");

    // The sign-in and moments stand-ins of the start screen.
    guest.tap("StartCanvas/MomentsButton");
    guest.act("frames 3");
    guest.shot("moments");
    if (guest.shown("MomentsPanel/Card/CloseButton")) guest.tap("MomentsPanel/Card/CloseButton");
    guest.tap("StartCanvas/LoginButton");
    guest.act("frames 3");
    guest.shot("login");
    guest.shot("start-end");
}

// The host's invite panel: it asks before opening the game's own server to the network, then
// shows the room's join link, which carries the room's short code, and the QR code drawn in
// the window reads back as that link; a friend who types the code in the join dialog (in
// lower case) lands in the room.
// The "network address" is 127.0.0.2, a loopback address, so nothing listens beyond this machine.
TEST_F(RoundInWindows, TheInvitePanelsQrCodeReadsAsItsLink) {
    if (std::system("command -v zbarimg >/dev/null 2>&1") != 0) QA_SKIP() << "no zbarimg to read the QR code";
    Player host("host", 33, port_, {"--invite-address", "127.0.0.2"});
    ASSERT_TRUE(host.waitShown("PrivateCanvas"));
    ASSERT_TRUE(host.tap("PrivateCanvas/OKButton"));
    ASSERT_TRUE(host.waitShown("StartCanvas"));
    ASSERT_TRUE(openOnceConnected(host, "StartCanvas/CreateRoomButton", "CreatRoomCanvas"));
    host.type("CreatRoomCanvas/RoomNameInputfield", "周末派对");
    host.toggle("CreatRoomCanvas/QuestionBankToggles/PersonalBank", true);
    ASSERT_TRUE(host.tap("CreatRoomCanvas/ConfirmButton"));
    ASSERT_TRUE(host.waitShown("RoomCanvas"));

    const std::string panel = "RoomCanvas/InviteCanvas/";
    ASSERT_TRUE(host.tap("RoomCanvas/InviteButton"));
    EXPECT_TRUE(host.shown(panel + "ConfirmButton")) << "the host is asked first";
    EXPECT_FALSE(host.shown(panel + "Code"));
    EXPECT_NE(host.label(panel + "Message").find("同一网络"), std::string::npos);
    host.act("screenshot " + quoted((outputDir / "invite-1-ask.png").string()));
    ASSERT_TRUE(host.tap(panel + "ConfirmButton"));
    ASSERT_TRUE(host.shown(panel + "Code"));
    const std::string link = host.label(panel + "Code/Link");
    const std::string prefix = "http://127.0.0.2:" + std::to_string(port_) + "/?room=";
    ASSERT_EQ(link.substr(0, prefix.size()), prefix);
    const std::string code = link.substr(prefix.size());
    EXPECT_EQ(code.size(), 4u) << link;
    EXPECT_NE(host.label(panel + "Code/Hint").find("房间号 " + code), std::string::npos);
    const auto shot = outputDir / "invite-2-link.png";
    ASSERT_TRUE(host.act("screenshot " + quoted(shot.string())));

    std::string read;
    if (FILE* zbar = popen(("zbarimg --quiet --raw " + quoted(shot.string())).c_str(), "r")) {
        char chunk[512];
        while (std::fgets(chunk, sizeof chunk, zbar)) read += chunk;
        pclose(zbar);
    }
    while (!read.empty() && (read.back() == '\n' || read.back() == '\r')) read.pop_back();
    EXPECT_EQ(read, link);

    // Opened once, the panel shows the link straight away.
    ASSERT_TRUE(host.tap(panel + "CloseButton"));
    ASSERT_TRUE(host.tap("RoomCanvas/InviteButton"));
    EXPECT_TRUE(host.shown(panel + "Code"));

    Player guest("guest", 34, port_);
    ASSERT_TRUE(guest.waitShown("PrivateCanvas"));
    ASSERT_TRUE(guest.tap("PrivateCanvas/OKButton"));
    ASSERT_TRUE(openOnceConnected(guest, "StartCanvas/EnterRoomButton", "EnterRoomCanvas"));
    guest.tap("EnterRoomCanvas/SearchEnter");
    std::string typed = code;
    std::transform(typed.begin(), typed.end(), typed.begin(), [](unsigned char c) { return std::tolower(c); });
    guest.type("EnterRoomCanvas/RoomName", typed);
    ASSERT_TRUE(guest.tap("EnterRoomCanvas/ConfirmButton"));
    ASSERT_TRUE(guest.waitShown("RoomCanvas"));
    EXPECT_EQ(guest.label("RoomCanvas/Header/roomName"), "周末派对");
}

}  // namespace
}  // namespace qa::e2e
