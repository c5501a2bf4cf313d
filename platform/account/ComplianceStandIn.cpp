#include "platform/account/StandIns.h"

#include <boost/asio/post.hpp>

#include <stdexcept>

namespace qa {

ComplianceStandIn::ComplianceStandIn(boost::asio::io_context& mainThread, ComplianceStandInOptions options)
    : mainThread_(mainThread), options_(std::move(options)) {}

void ComplianceStandIn::initialise(const ComplianceConfig& config, ResultHandler onResult, ErrorHandler onError) {
    config_ = config;
    onResult_ = std::move(onResult);
    onError_ = std::move(onError);
    ++initialisations_;
}

// The handlers of the start-up are the ones that hear its outcome, even if the game initialises
// the kit again before the outcome arrives.
void ComplianceStandIn::startup(const ComplianceStartup& startup) {
    if (!config_) throw std::logic_error("the compliance kit was started before it was initialised");
    startups_.push_back(startup);
    if (!options_.errorText.empty()) {
        boost::asio::post(mainThread_, [onError = onError_, text = options_.errorText] {
            if (onError) onError(text);
        });
        return;
    }
    boost::asio::post(mainThread_, [onResult = onResult_, code = options_.resultCode] {
        if (onResult) onResult(ComplianceResult{code});
    });
}

}  // namespace qa
