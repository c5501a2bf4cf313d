#include "platform/account/StandIns.h"

#include <boost/asio/post.hpp>

#include <stdexcept>

namespace qa {

StandInComplianceKit::StandInComplianceKit(boost::asio::io_context& mainThread, ComplianceStandIn answers)
    : mainThread_(mainThread), answers_(std::move(answers)) {}

void StandInComplianceKit::initialise(const ComplianceConfig& config, ResultHandler onResult, ErrorHandler onError) {
    config_ = config;
    onResult_ = std::move(onResult);
    onError_ = std::move(onError);
    ++initialisations_;
}

// The handlers of the start-up are the ones that hear its outcome, even if the game initialises
// the kit again before the outcome arrives.
void StandInComplianceKit::startup(const ComplianceStartup& startup) {
    if (!config_) throw std::logic_error("the compliance kit was started before it was initialised");
    startups_.push_back(startup);
    if (answers_.error) {
        boost::asio::post(mainThread_, [onError = onError_, text = *answers_.error] {
            if (onError) onError(text);
        });
        return;
    }
    boost::asio::post(mainThread_, [onResult = onResult_, code = answers_.resultCode] {
        if (onResult) onResult(ComplianceResult{code});
    });
}

}  // namespace qa
