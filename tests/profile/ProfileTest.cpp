// The profile on the start screen and in the editor, the collection progress, and the account
// picture download for avatar 0.
#include "tests/game_support/GameFixture.h"

#include "frontend/model/Interaction.h"
#include "platform/prefs/Prefs.h"
#include "questions/Rows.h"
#include "tests/platform_download/TestHttpServer.h"

namespace qa::testing {
namespace {

// Drives the start screen and the profile editor of a simulated device with taps and typed text,
// then compares labels, pictures and toggles with what the device's preferences hold. Each test
// adds its own device, some with values stored before launch, and waits for the connection, the
// download log line or the picture before it reads the screen. Preferences are what carries a
// profile from one launch to the next: saving in the editor writes them, and a relaunch reads them
// back.
const std::string personalCount = std::to_string(personalRows().size());

// Path of the editor's canvas, which also tells whether the editor is open. Being a plain char
// pointer, it must become a std::string before a child path can be joined to it.
constexpr const char* editor = "ChangePersonalInformationCanvas";

class ProfileTest : public GameFixture {};

// No address is stored, yet the download is still tried and logged. Waiting for that log line
// makes the checks run after the attempt was made, not before it.
TEST_F(ProfileTest, FirstLaunchShowsTheDefaultProfileAndTriesTheEmptyAccountPicture) {
    auto& player = addDevice();
    ASSERT_TRUE(waitLog(player, "下载图像"));
    EXPECT_EQ(label(player, "StartCanvas/WelcomeText"), "欢迎！未命名");
    EXPECT_EQ(label(player, "StartCanvas/CollectionShow"), "收集度: 0/" + personalCount);
    EXPECT_EQ(picture(player, "StartCanvas/ProfilePhoto"), "avatar/00") << "the stand-by picture stays";
    // A sex never stored is 未知 everywhere: in the editor, on the controller, on the card.
    EXPECT_EQ(onMain(player, [](MainControl& m) { return m.sex; }), 0);
    player.call([](Driver& d) { d.tap("StartCanvas/ProfileButton"); });
    EXPECT_TRUE(player.call([](Driver& d) { return d.toggleOn("ChangePersonalInformationCanvas/sexToggle/Unknown"); }));
    EXPECT_EQ(label(player, std::string(editor) + "/NameInputField"), "");
    // Closed without saving, so the card in the room comes from a profile that was never stored.
    player.call([](Driver& d) { d.tap(std::string(editor) + "/CloseButton"); });
    createRoom(player, {.name = "无名"});
    EXPECT_TRUE(waitLabel(player, "RoomCanvas/PeopleCard/Sex", "未知"));
}

// Pictures run from 0 to 11 without wrapping round: at each end the arrow that would lead outside
// is hidden.
TEST_F(ProfileTest, ArrowsStayWithinTheTwelvePictures) {
    auto& player = addDevice();
    ASSERT_TRUE(waitConnected(player));
    player.call([](Driver& d) { d.tap("StartCanvas/ProfileButton"); });
    const std::string right = std::string(editor) + "/RightArrow", left = std::string(editor) + "/LeftArrow";
    EXPECT_TRUE(shown(player, right));
    EXPECT_FALSE(shown(player, left));
    // n is the picture reached by the tap. Names have two digits, so 9 gives avatar/09 and 10
    // gives avatar/10; at 11 the right arrow has to vanish.
    for (int n = 1; n <= 11; ++n) {
        player.call([&](Driver& d) { d.tap(right); });
        EXPECT_EQ(picture(player, std::string(editor) + "/PrifilePhotoShow"),
                  (n < 10 ? "avatar/0" : "avatar/") + std::to_string(n));
        EXPECT_EQ(shown(player, right), n < 11);
        EXPECT_TRUE(shown(player, left));
    }
    // Eleven taps, from picture 11 back to 0; n again names the picture reached.
    for (int n = 10; n >= 0; --n) player.call([&](Driver& d) { d.tap(left); });
    EXPECT_EQ(picture(player, std::string(editor) + "/PrifilePhotoShow"), "avatar/00");
    EXPECT_FALSE(shown(player, left));
}

// One attempt to save. The line is that of the table row, so a failure in the shared loop points
// to its case.
struct Entry {
    int line;
    const char* name;
    const char* signature;
    const char* notice;  // null: saved
};

// The first row leaves both fields empty and gets the notice about the name, which shows that the
// name is checked first. The rows share one device and run in order: the saving row must stay
// last, because the refused ones expect no SavedName in the preferences.
TEST_F(ProfileTest, SavingChecksTheNameThenTheSignatureAndStoresAsTyped) {
    auto& player = addDevice();
    ASSERT_TRUE(waitConnected(player));
    const Entry cases[] = {
        {__LINE__, "", "", "昵称不能为空"},
        {__LINE__, "", "你好", "昵称不能为空"},
        {__LINE__, "小明", "", "个性签名不能为空"},
        {__LINE__, "  ", "一句话", nullptr},  // blanks are a name
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "line " << c.line);
        player.call([&](Driver& d) {
            d.tap("StartCanvas/ProfileButton");
            d.type("ChangePersonalInformationCanvas/NameInputField", c.name);
            d.type("ChangePersonalInformationCanvas/SignInputField", c.signature);
            d.tap("ChangePersonalInformationCanvas/PostButton");
        });
        if (c.notice) {
            EXPECT_EQ(label(player, "ChangePersonalInformationCanvas/TipCanvas/TipText"), c.notice);
            EXPECT_FALSE(player.call([](Driver&) { return Device::current().prefs().has("SavedName"); }));
            // The notice is closed so that the next row starts without it.
            player.call([](Driver& d) { d.tap("ChangePersonalInformationCanvas/TipCanvas/CloseButton"); });
        } else {
            EXPECT_FALSE(shown(player, editor));
            EXPECT_EQ(label(player, "StartCanvas/WelcomeText"), std::string("欢迎！") + c.name);
            // Exactly the two blanks must be stored: neither trimmed, nor joined to the name typed
            // in the row before.
            EXPECT_EQ(player.call([](Driver&) { return Device::current().prefs().getString("SavedName"); }), c.name);
        }
    }
}

// The keyboard as the window hands it over: the editor's name field has it as the editor
// opens, Tab goes to the signature and Enter there is a new line, so the player taps save.
TEST_F(ProfileTest, TheEditorOpensWithTheKeyboardInTheNameField) {
    auto& player = addDevice();
    ASSERT_TRUE(waitConnected(player));
    player.call([](Driver& d) {
        frontend::Interaction keyboard(Device::current().scene());
        // One pass before the tap and one after it, so the keyboard meets the screen first without
        // the editor and then with it. The input below names no field and still has to land in the
        // name.
        keyboard.afterFrame();
        d.tap("StartCanvas/ProfileButton");
        keyboard.afterFrame();
        // The caret stands behind the emoji; one step left must cross it whole, so backspace
        // removes 明 and leaves 🎉. Home then finds the caret already at the start, and 小 goes in
        // front: 小🎉.
        keyboard.textInput("明🎉");
        keyboard.moveCaret(frontend::CaretMove::Left, false);
        keyboard.backspace();
        keyboard.moveCaret(frontend::CaretMove::Home, false);
        keyboard.textInput("小");
        keyboard.tab(false);
        keyboard.textInput("一起玩");
        // The paste replaces the selected 一起玩, so 你好 alone is saved.
        keyboard.selectAll();
        keyboard.paste("你好");
        d.tap("ChangePersonalInformationCanvas/PostButton");
    });
    EXPECT_FALSE(shown(player, editor));
    EXPECT_EQ(player.call([](Driver&) { return Device::current().prefs().getString("SavedName"); }), "小🎉");
    EXPECT_EQ(player.call([](Driver&) { return Device::current().prefs().getString("SavedSignature"); }), "你好");
}

TEST_F(ProfileTest, ASavedProfileComesBackAtTheNextLaunchAndInTheEditor) {
    auto& player = addDevice();
    ASSERT_TRUE(waitConnected(player));
    player.call([](Driver& d) {
        d.tap("StartCanvas/ProfileButton");
        d.type("ChangePersonalInformationCanvas/NameInputField", "小红");
        // Three steps from picture 0 give avatar/03.
        for (int i = 0; i < 3; ++i) d.tap("ChangePersonalInformationCanvas/RightArrow");
        d.tap("ChangePersonalInformationCanvas/sexToggle/Male");
        d.type("ChangePersonalInformationCanvas/SignInputField", "爱吃火锅");
        d.tap("ChangePersonalInformationCanvas/PostButton");
    });
    EXPECT_EQ(picture(player, "StartCanvas/ProfilePhoto"), "avatar/03");

    relaunch(player);
    ASSERT_TRUE(waitConnected(player));
    EXPECT_EQ(label(player, "StartCanvas/WelcomeText"), "欢迎！小红");
    EXPECT_EQ(picture(player, "StartCanvas/ProfilePhoto"), "avatar/03");
    // Packs two numbers into one read: sex 2 times 100 plus picture 3 is 203.
    EXPECT_EQ(onMain(player, [](MainControl& m) { return m.sex * 100 + m.profilePhoto; }), 203);
    // Counted after the relaunch, since the first launch begins with avatar 0, which does try a
    // download.
    EXPECT_EQ(player.logCount("下载图像"), 0u) << "no download for a built-in avatar";
    player.call([](Driver& d) { d.tap("StartCanvas/ProfileButton"); });
    EXPECT_EQ(label(player, "ChangePersonalInformationCanvas/NameInputField"), "小红");
    EXPECT_EQ(label(player, "ChangePersonalInformationCanvas/SignInputField"), "爱吃火锅");
    EXPECT_TRUE(player.call([](Driver& d) { return d.toggleOn("ChangePersonalInformationCanvas/sexToggle/Male"); }));
    EXPECT_EQ(picture(player, "ChangePersonalInformationCanvas/PrifilePhotoShow"), "avatar/03");
}

TEST_F(ProfileTest, TheProgressLineFollowsTheStoredCount) {
    auto& player = addDevice({.stored = [](Prefs& p) { p.setInt("CollectionNumber", 7); }});
    ASSERT_TRUE(waitConnected(player));
    EXPECT_EQ(label(player, "StartCanvas/CollectionShow"), "收集度: 7/" + personalCount);
    player.call([](Driver& d) {
        // Changes the stored number behind the running screen. After the tap the line must show
        // 12, so it cannot keep the 7 it read at launch.
        Device::current().prefs().setInt("CollectionNumber", 12);
        d.tap("StartCanvas/CollectionShow");
    });
    EXPECT_EQ(label(player, "StartCanvas/CollectionShow"), "收集度: 12/" + personalCount);
}

TEST_F(ProfileTest, AvatarZeroShowsTheDownloadedAccountPictureOnTheStartScreenAndInTheEditor) {
    test::TestHttpServer web(
        {{"/me.png", test::okAssetPicture("avatar/05.png")}, {"/gone.png", test::ok("not a picture", "text/plain")}});
    auto address = web.url("/me.png");
    // No picture number is stored, so the avatar is 0 and the address is used.
    auto& player = addDevice({.stored = [&](Prefs& p) {
        p.setString("SavedName", "阿强");
        p.setString("Avatar", address);
    }});
    ASSERT_TRUE(
        waitFor(player, [&](Driver& d) { return d.picture("StartCanvas/ProfilePhoto") == "download:" + address; }));
    EXPECT_EQ(player.logCount("下载图像"), 1u);
    player.call([](Driver& d) { d.tap("StartCanvas/ProfileButton"); });
    EXPECT_EQ(picture(player, "ChangePersonalInformationCanvas/PrifilePhotoShow"), "download:" + address);

    // This address does answer, but with text, so the failure lies in the content and not in the
    // connection.
    auto& other = addDevice({.stored = [&](Prefs& p) { p.setString("Avatar", web.url("/gone.png")); }});
    ASSERT_TRUE(waitLog(other, "下载图像"));
    EXPECT_EQ(picture(other, "StartCanvas/ProfilePhoto"), "avatar/00")
        << "a failed download keeps the stand-by picture";
}

// Values that only a damaged store can hold change nothing they cannot show.
TEST_F(ProfileTest, OutOfRangeStoredNumbersLeaveThePicturesAndTogglesAlone) {
    auto& player = addDevice({.stored = [](Prefs& p) {
        p.setString("SavedName", "坏数据");
        p.setInt("SavedProfilePhoto", 15);
        p.setInt("SavedSex", 5);
    }});
    ASSERT_TRUE(waitConnected(player));
    EXPECT_EQ(label(player, "StartCanvas/WelcomeText"), "欢迎！坏数据");
    // 15 lies past the last picture, 11, and is not avatar 0 either, so no picture is set at all.
    EXPECT_EQ(picture(player, "StartCanvas/ProfilePhoto"), "");
    player.call([](Driver& d) { d.tap("StartCanvas/ProfileButton"); });
    // 5 matches none of the three toggles, and there is no fallback to Unknown.
    for (auto* sex : {"Unknown", "Female", "Male"})
        EXPECT_FALSE(player.call(
            [&](Driver& d) { return d.toggleOn(std::string("ChangePersonalInformationCanvas/sexToggle/") + sex); }));
}

}  // namespace
}  // namespace qa::testing
