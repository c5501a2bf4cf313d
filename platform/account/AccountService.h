#pragma once
// The game platform's account service, as the game sees it: initialise it once, ask who is
// signed in on this device, and sign in. A real platform kit plugs in behind this interface; the
// game only reads a user's object id, its "nickname" and "avatar" fields, and its text form for
// the log. Both questions complete on the device's main thread (the completion is posted to the
// device's io_context, which the frame loop polls). A sign-in that fails or that the player
// cancels ends by an AccountError.

#include "platform/core/Task.h"

#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace qa {

// The platform serves two regions; the game is published in the first.
enum class AccountRegion { MainlandChina = 0, Global = 1 };

struct AccountConfig {
    std::string clientId;
    std::string clientToken;  // a secret: never logged
    std::string serverUrl;
    AccountRegion region = AccountRegion::MainlandChina;
};

struct AccountUser {
    std::string objectId;
    std::map<std::string, std::string, std::less<>> fields;  // "nickname", "avatar", ...

    // The field under `key`, empty when the account has none.
    std::string field(std::string_view key) const;
    // For the log: the object id and the fields, and nothing the platform treats as a secret.
    std::string textForm() const;
};

class AccountError : public std::runtime_error {
public:
    enum class Kind { Failed, Cancelled, NotInitialised };
    AccountError(Kind kind, const std::string& what) : std::runtime_error(what), kind_(kind) {}
    Kind kind() const { return kind_; }

private:
    Kind kind_;
};

class AccountService {
public:
    virtual ~AccountService() = default;

    virtual void initialise(const AccountConfig& config) = 0;
    // Who is signed in on this device, or nothing when nobody is.
    virtual CallbackAwaitable<std::optional<AccountUser>> currentUser() = 0;
    // Signs in with the platform account (no extra permissions asked).
    virtual CallbackAwaitable<AccountUser> signIn() = 0;
};

}  // namespace qa
