/*
 * Keeps the signed-in account in a small JSON file and answers both account questions through the
 * main thread's io_context. A sign-in builds a user from the configured answers and writes it
 * before success is posted; asking for the current user reads that same file back, so a sign-in
 * outlives the process. initialise has to come first, because until a configuration is stored both
 * questions end in a NotInitialised error.
 */
#include "platform/account/StandIns.h"

#include "platform/core/Log.h"

#include <boost/asio/post.hpp>
#include <nlohmann/json.hpp>

#include <fstream>
#include <sstream>

namespace qa {

using nlohmann::json;

std::string AccountUser::field(std::string_view key) const {
    auto it = fields.find(key);
    return it == fields.end() ? std::string() : it->second;
}

std::string AccountUser::textForm() const {
    // With object id "u1" and nickname "Ann" this gives
    // {"fields":{"nickname":"Ann"},"objectId":"u1"}: the library sorts the keys.
    json form{{"objectId", objectId}, {"fields", fields}};
    return form.dump();
}

StandInAccountService::StandInAccountService(boost::asio::io_context& mainThread, std::filesystem::path userFile,
                                             AccountStandIn answers)
    : mainThread_(mainThread), userFile_(std::move(userFile)), answers_(std::move(answers)) {}

void StandInAccountService::initialise(const AccountConfig& config) { config_ = config; }

std::exception_ptr StandInAccountService::notInitialised() const {
    return std::make_exception_ptr(
        AccountError(AccountError::Kind::NotInitialised, "the account service was used before it was initialised"));
}

CallbackAwaitable<std::optional<AccountUser>> StandInAccountService::currentUser() {
    return CallbackAwaitable<std::optional<AccountUser>>([this](Completer<std::optional<AccountUser>> done) {
        if (!config_) {
            boost::asio::post(mainThread_, [done, error = notInitialised()] { done.fail(error); });
            return;
        }
        // The file is read before the completion is posted, so the answer is the account as it
        // stood then, even if the file changes before the completion runs.
        boost::asio::post(mainThread_, [done, user = readUser()] { done.succeed(user); });
    });
}

CallbackAwaitable<AccountUser> StandInAccountService::signIn() {
    return CallbackAwaitable<AccountUser>([this](Completer<AccountUser> done) {
        std::exception_ptr error;
        if (!config_)
            error = notInitialised();
        else if (answers_.login == LoginOutcome::fail)
            error = std::make_exception_ptr(AccountError(AccountError::Kind::Failed, "platform sign-in failed"));
        else if (answers_.login == LoginOutcome::cancel)
            error = std::make_exception_ptr(AccountError(AccountError::Kind::Cancelled, "platform sign-in cancelled"));
        if (error) {
            boost::asio::post(mainThread_, [done, error] { done.fail(error); });
            return;
        }
        AccountUser user{answers_.objectId, {{"nickname", answers_.nickname}, {"avatar", answers_.avatar}}};
        // Stored before success is posted, so a caller that has heard of the sign-in finds the
        // same user through currentUser.
        writeUser(user);
        boost::asio::post(mainThread_, [done, user] { done.succeed(user); });
    });
}

// A file that cannot be read as a user counts as nobody signed in; it is kept beside the new one
// at the next sign-in rather than silently overwritten.
std::optional<AccountUser> StandInAccountService::readUser() const {
    std::ifstream in(userFile_, std::ios::binary);
    if (!in) return std::nullopt;
    std::stringstream text;
    text << in.rdbuf();
    // Broken text, a missing key and a value of the wrong type all throw json exceptions, so
    // {"objectId":"u1"} without fields also ends as signed out.
    try {
        auto stored = json::parse(text.str());
        AccountUser user;
        user.objectId = stored.at("objectId").get<std::string>();
        user.fields = stored.at("fields").get<decltype(user.fields)>();
        return user;
    } catch (const json::exception& e) {
        log().warn("{}: not a signed-in account ({}); treated as signed out", userFile_.string(), e.what());
        return std::nullopt;
    }
}

void StandInAccountService::writeUser(const AccountUser& user) const {
    std::error_code ignored;
    // readUser serves as the test here: a file it accepts is simply replaced below, while one it
    // rejects is moved, for example from user.json to user.json.bad.
    if (std::filesystem::exists(userFile_) && !readUser())
        std::filesystem::rename(userFile_, userFile_.string() + ".bad", ignored);
    std::filesystem::create_directories(userFile_.parent_path(), ignored);
    // The text goes to a ".new" file first and takes the real name only at the last step. The
    // inner block closes the stream before that rename.
    auto temporary = userFile_.string() + ".new";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << json{{"objectId", user.objectId}, {"fields", user.fields}}.dump(2) << '\n';
        if (!out) throw AccountError(AccountError::Kind::Failed, "cannot write " + temporary);
    }
    std::filesystem::rename(temporary, userFile_);
}

}  // namespace qa
