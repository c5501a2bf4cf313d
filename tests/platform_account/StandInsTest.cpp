// The platform stand-ins: what they deliver, when (only from the main thread's queue), and what
// they keep between runs.

#include "platform/account/StandIns.h"

#include "platform/core/Scene.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <fstream>

namespace qa {
namespace {

// What an awaited call left behind: either a value, or an error text with its kind. `finished` is
// set in both cases, which tells a failed call from one still pending.
template <typename T>
struct Outcome {
    std::optional<T> value;
    std::string error;
    std::optional<AccountError::Kind> kind;
    bool finished = false;
};

// The awaitable is taken by value so that it lives in the coroutine across the suspension. `out`
// is a reference, so the caller must keep it alive until `finished` is set.
template <typename T>
Task await(CallbackAwaitable<T> awaitable, Outcome<T>& out) {
    try {
        out.value.emplace(co_await std::move(awaitable));
    } catch (const AccountError& e) {
        out.error = e.what();
        out.kind = e.kind();
    }
    out.finished = true;
}

AccountStandIn answersFor(LoginOutcome login) {
    return AccountStandIn{"obj-1", "小满", "https://example.invalid/a.png", login};
}

// Services made within one test share its user file and io_, so building a second one acts as a
// later run of the game. The folder name holds the process id and the test's name, which keeps
// tests apart.
class AccountStandInTest : public testing::Test {
protected:
    // Only clears what an earlier process with the same id may have left; the folder is not
    // created, so a test begins with no user file.
    void SetUp() override {
        dir_ = std::filesystem::temp_directory_path() / ("qa-account-" + std::to_string(::getpid()) + "-" +
                                                         testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    StandInAccountService make(LoginOutcome login) {
        StandInAccountService account(io_, file(), answersFor(login));
        account.initialise(
            AccountConfig{"appid", "secret-key", "https://server.invalid", AccountRegion::MainlandChina});
        return account;
    }
    // Starts the call, checks that it is still pending, then runs the queued handlers and checks
    // that it has ended. Errors take the same path as values, so a refused call must not finish
    // inline either.
    template <typename T>
    Outcome<T> run(CallbackAwaitable<T> awaitable) {
        Outcome<T> out;
        await(std::move(awaitable), out);
        EXPECT_FALSE(out.finished) << "completed inline instead of through the main thread's queue";
        // A poll() that runs out of work leaves the context stopped, and without restart() the
        // next poll() would run nothing.
        io_.restart();
        io_.poll();
        EXPECT_TRUE(out.finished);
        return out;
    }
    std::filesystem::path file() const { return dir_ / "account" / "user.json"; }

    std::filesystem::path dir_;
    boost::asio::io_context io_;
};

TEST_F(AccountStandInTest, SignInIsRememberedAcrossRuns) {
    {
        auto account = make(LoginOutcome::success);
        auto before = run(account.currentUser());
        ASSERT_TRUE(before.value.has_value());
        // Two optionals are nested here: the outer one says the call delivered, the inner one
        // whether anybody is signed in.
        EXPECT_FALSE(before.value->has_value());

        auto signedIn = run(account.signIn());
        ASSERT_TRUE(signedIn.value);
        EXPECT_EQ(signedIn.value->objectId, "obj-1");
        EXPECT_EQ(signedIn.value->field("nickname"), "小满");
        EXPECT_EQ(signedIn.value->field("avatar"), "https://example.invalid/a.png");
        // A field the account was not given reads as an empty string.
        EXPECT_EQ(signedIn.value->field("gender"), "");
    }
    // A later run of the game on the same data folder: the account is still signed in.
    auto account = make(LoginOutcome::fail);
    // This service is set to fail its sign-ins, so the user it reports can only come from the
    // stored file.
    auto after = run(account.currentUser());
    ASSERT_TRUE(after.value && after.value->has_value());
    EXPECT_EQ((*after.value)->objectId, "obj-1");
    EXPECT_EQ((*after.value)->field("nickname"), "小满");
}

TEST_F(AccountStandInTest, FailedOrCancelledSignInEndsByAnErrorAndStoresNothing) {
    for (auto [outcome, kind] : {std::pair{LoginOutcome::fail, AccountError::Kind::Failed},
                                 std::pair{LoginOutcome::cancel, AccountError::Kind::Cancelled}}) {
        auto account = make(outcome);
        auto result = run(account.signIn());
        EXPECT_FALSE(result.value);
        EXPECT_EQ(result.kind, kind);
        EXPECT_FALSE(std::filesystem::exists(file()));
        // Being signed out is an answer and not an error: the outer optional is filled and the
        // inner one empty.
        auto current = run(account.currentUser());
        EXPECT_TRUE(current.value && !current.value->has_value());
    }
}

TEST_F(AccountStandInTest, UseBeforeInitialisingIsRefused) {
    // Built directly because make() would already initialise it.
    StandInAccountService account(io_, file(), answersFor(LoginOutcome::success));
    EXPECT_EQ(run(account.currentUser()).kind, AccountError::Kind::NotInitialised);
    EXPECT_EQ(run(account.signIn()).kind, AccountError::Kind::NotInitialised);
    EXPECT_FALSE(std::filesystem::exists(file()));
}

TEST_F(AccountStandInTest, AnUnreadableUserFileCountsAsSignedOutAndIsKeptAside) {
    std::filesystem::create_directories(file().parent_path());
    // The JSON is cut off in the middle. The temporary stream closes at the end of the statement,
    // so the text is on disk before the service reads it.
    std::ofstream(file()) << "{\"objectId\": 7";
    auto account = make(LoginOutcome::success);
    auto current = run(account.currentUser());
    ASSERT_TRUE(current.value);
    EXPECT_FALSE(current.value->has_value());

    // Signing in stores a new user, and the damaged text must still be there in the .bad file
    // afterwards, byte for byte.
    ASSERT_TRUE(run(account.signIn()).value);
    std::ifstream kept(file().string() + ".bad");
    std::string text((std::istreambuf_iterator<char>(kept)), {});
    EXPECT_EQ(text, "{\"objectId\": 7");
    EXPECT_EQ((*run(account.currentUser()).value)->objectId, "obj-1");
}

// Both handlers write into `heard` under the tag of their initialise() call, so an entry shows
// which pair was called and with what: "first:500" is code 500 at the first pair's result handler.
class ComplianceStandInTest : public testing::Test {
protected:
    void initialise(StandInComplianceKit& kit, std::string tag) {
        kit.initialise(
            ComplianceConfig{"appid", true, false},
            [this, tag](const ComplianceResult& r) { heard.push_back(tag + ":" + std::to_string(r.code)); },
            [this, tag](const std::string& e) { heard.push_back(tag + ":error:" + e); });
    }
    void poll() {
        io.restart();
        io.poll();
    }
    boost::asio::io_context io;
    std::vector<std::string> heard;
};

// In the last case both a code, 500, and an error text are configured, and only the error is
// reported.
TEST_F(ComplianceStandInTest, EachStartUpReportsTheConfiguredOutcomeLaterToItsOwnHandlers) {
    struct Case {
        int line;
        ComplianceStandIn answers;
        std::string expected;
    } cases[] = {
        {__LINE__, {}, "first:500"},
        {__LINE__, {1030, std::nullopt}, "first:1030"},
        {__LINE__, {500, "network down"}, "first:error:network down"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.line);
        heard.clear();
        StandInComplianceKit kit(io, c.answers);
        initialise(kit, "first");
        // The start-up belongs to the handlers registered at this moment, so the later "second"
        // pair must not receive its outcome.
        kit.startup(ComplianceStartup{true, "obj-1"});
        EXPECT_TRUE(heard.empty()) << "reported inline instead of through the main thread's queue";
        initialise(kit, "second");  // a new pair before the outcome arrives
        poll();
        // Comparing the whole list also proves that the outcome came once and that the second pair
        // heard nothing.
        EXPECT_EQ(heard, std::vector<std::string>{c.expected});
        EXPECT_EQ(kit.initialisations(), 2);
        ASSERT_EQ(kit.startups().size(), 1u);
        EXPECT_EQ(kit.startups()[0].userId, "obj-1");
        EXPECT_TRUE(kit.startups()[0].platformAccountSignIn);
    }
}

TEST_F(ComplianceStandInTest, CountsEntersAndLeavesAndRefusesAStartUpBeforeInitialising) {
    StandInComplianceKit kit(io, {});
    // A start-up before initialise() throws at the call itself, since there is no handler yet to
    // report to.
    EXPECT_THROW(kit.startup(ComplianceStartup{true, ""}), std::logic_error);
    // Enters and leaves are plain separate counts: they need no initialise(), and leaves may
    // outnumber enters.
    kit.enterGame();
    kit.leaveGame();
    kit.leaveGame();
    EXPECT_EQ(kit.enters(), 1);
    EXPECT_EQ(kit.leaves(), 2);
    poll();
    EXPECT_TRUE(heard.empty());
}

// StartCanvas stands for the game's own screen, so the panel's place in the drawing order and the
// final count of two root children can be checked.
TEST(StandInMomentsPanel, OpensItsOwnLandscapePanelOverTheSceneAndClosesIt) {
    DeviceClock clock{DeviceClock::Mode::Manual};
    Scheduler scheduler;
    Scene scene{scheduler, clock};
    scene.createChild(scene.root(), "StartCanvas");
    StandInMomentsPanel moments(scene);

    moments.open(PanelOrientation::Landscape);
    EXPECT_EQ(scene.find("MomentsPanel"), nullptr) << "opened before it was initialised";

    moments.initialise("appid");
    moments.open(PanelOrientation::Landscape);
    auto* panel = scene.find("MomentsPanel");
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->shown());
    EXPECT_EQ(scene.root().children().back().get(), panel) << "drawn last, over the game";
    auto& card = scene.require("MomentsPanel/Card");
    EXPECT_GT(card.rect.w, card.rect.h);

    // Calls the close button's binding directly, as a press would. The panel is hidden and not
    // destroyed, so the `panel` pointer stays usable and the next open() shows the same node.
    scene.require("MomentsPanel/Card/CloseButton").requireButton().binding();
    EXPECT_FALSE(panel->shown());
    moments.open(PanelOrientation::Landscape);
    EXPECT_TRUE(panel->shown());
    EXPECT_EQ(scene.root().children().size(), 2u) << "reopening builds no second panel";
}

}  // namespace
}  // namespace qa
