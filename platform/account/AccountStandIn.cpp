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
    json form{{"objectId", objectId}, {"fields", fields}};
    return form.dump();
}

AccountStandIn::AccountStandIn(boost::asio::io_context& mainThread, std::filesystem::path userFile,
                               AccountStandInOptions options)
    : mainThread_(mainThread), userFile_(std::move(userFile)), options_(std::move(options)) {}

void AccountStandIn::initialise(const AccountConfig& config) { config_ = config; }

std::exception_ptr AccountStandIn::notInitialised() const {
    return std::make_exception_ptr(
        AccountError(AccountError::Kind::NotInitialised, "the account service was used before it was initialised"));
}

CallbackAwaitable<std::optional<AccountUser>> AccountStandIn::currentUser() {
    return CallbackAwaitable<std::optional<AccountUser>>([this](Completer<std::optional<AccountUser>> done) {
        if (!config_) {
            boost::asio::post(mainThread_, [done, error = notInitialised()] { done.fail(error); });
            return;
        }
        boost::asio::post(mainThread_, [done, user = readUser()] { done.succeed(user); });
    });
}

CallbackAwaitable<AccountUser> AccountStandIn::signIn() {
    return CallbackAwaitable<AccountUser>([this](Completer<AccountUser> done) {
        using Outcome = AccountStandInOptions::Outcome;
        std::exception_ptr error;
        if (!config_)
            error = notInitialised();
        else if (options_.outcome == Outcome::Failed)
            error = std::make_exception_ptr(AccountError(AccountError::Kind::Failed, "platform sign-in failed"));
        else if (options_.outcome == Outcome::Cancelled)
            error = std::make_exception_ptr(AccountError(AccountError::Kind::Cancelled, "platform sign-in cancelled"));
        if (error) {
            boost::asio::post(mainThread_, [done, error] { done.fail(error); });
            return;
        }
        writeUser(options_.account);
        boost::asio::post(mainThread_, [done, user = options_.account] { done.succeed(user); });
    });
}

// A file that cannot be read as a user counts as nobody signed in; it is kept beside the new one
// at the next sign-in rather than silently overwritten.
std::optional<AccountUser> AccountStandIn::readUser() const {
    std::ifstream in(userFile_, std::ios::binary);
    if (!in) return std::nullopt;
    std::stringstream text;
    text << in.rdbuf();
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

void AccountStandIn::writeUser(const AccountUser& user) const {
    std::error_code ignored;
    if (std::filesystem::exists(userFile_) && !readUser())
        std::filesystem::rename(userFile_, userFile_.string() + ".bad", ignored);
    std::filesystem::create_directories(userFile_.parent_path(), ignored);
    auto temporary = userFile_.string() + ".new";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << json{{"objectId", user.objectId}, {"fields", user.fields}}.dump(2) << '\n';
        if (!out) throw AccountError(AccountError::Kind::Failed, "cannot write " + temporary);
    }
    std::filesystem::rename(temporary, userFile_);
}

}  // namespace qa
