#include <utility>  // Asio 1.74's awaitable.hpp uses std::exchange without including it

#include "roomservice/Server.h"

#include <sys/resource.h>

#include <future>

#include <fmt/format.h>
#include <thread>
#include <vector>

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>

#include "roomservice/Lane.h"
#include "roomservice/Listener.h"
#include "roomservice/Log.h"
#include "roomservice/Metrics.h"
#include "roomservice/QrDrawings.h"
#include "roomservice/Service.h"
#include "roomservice/directory/RedisDirectory.h"

namespace qa::roomd {

namespace asio = boost::asio;

namespace {
constexpr auto kStopPoll = std::chrono::milliseconds(10);
// Descriptors the server needs besides its connections: listeners, the directory's links,
// the files it is serving, the wake-ups of its threads.
constexpr rlim_t kSpareDescriptors = 64;

// A soft limit on descriptors that the process inherited (often 1024) would turn players away
// with "Too many open files" long before max_connections: it is raised to the hard limit, and
// a max_connections even that cannot carry is refused.
void reserveDescriptors(std::size_t maxConnections) {
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0) {
        return;
    }
    rlim_t wanted = static_cast<rlim_t>(maxConnections) + kSpareDescriptors;
    rlim_t most = limit.rlim_max == RLIM_INFINITY ? wanted : limit.rlim_max;
    if (limit.rlim_cur != RLIM_INFINITY && limit.rlim_cur < most) {
        rlimit raised{most, limit.rlim_max};
        if (setrlimit(RLIMIT_NOFILE, &raised) == 0) {
            limit = raised;
        }
    }
    if (limit.rlim_cur != RLIM_INFINITY && limit.rlim_cur < wanted) {
        throw SettingsError(
            fmt::format("max_connections {} needs {} file descriptors, but this process may open "
                        "only {} (raise the hard limit: ulimit -Hn, LimitNOFILE= in a systemd unit)",
                        maxConnections, wanted, limit.rlim_cur));
    }
}
}  // namespace

// Destruction order matters. Sessions call into the service, so it goes last. Work queued
// on the server's own context (an accept in progress) holds sockets of the network threads'
// contexts, so it goes before those.
struct Server::Impl {
    Impl(Settings s, std::shared_ptr<const Clock> c)
        : settings(std::move(s)),
          clock(std::move(c)),
          directory(makeDirectory()),
          service(settings, *clock, *directory, metrics),
          routes(WebRoot(settings.webRoot)),
          networkIo(networkContexts()),
          lanes(makeLanes()),
          listener(io, settings, lanes),
          sweepTimer(io),
          stopTimer(io) {}

    // A node of a cluster registers in Redis; a lone node has nobody to tell.
    std::unique_ptr<Directory> makeDirectory() {
        if (settings.cluster.address.empty()) {
            return std::make_unique<LocalDirectory>();
        }
        auto redis = std::make_unique<RedisDirectory>(settings.cluster, io, metrics);
        cluster = redis.get();
        return redis;
    }

    // How clients reach this node: the operator's address, else the listening one.
    std::string publicAddress(std::string_view listen, std::uint16_t port) const {
        if (!settings.cluster.publicAddress.empty()) {
            return settings.cluster.publicAddress;
        }
        std::string_view host = listen.substr(0, listen.rfind(':'));
        return fmt::format("{}://{}:{}", settings.tlsCert.empty() ? "ws" : "wss", host, port);
    }

    // With one thread the connections stay on the server's own context.
    std::vector<std::unique_ptr<asio::io_context>> networkContexts() const {
        std::vector<std::unique_ptr<asio::io_context>> out;
        // 4 threads give 4 contexts and 1 gives none; makeLanes() and the thread functions read an
        // empty list as the single-thread case. The argument 1 tells Asio that one thread runs
        // each context.
        for (int i = 0; settings.threads > 1 && i < settings.threads; ++i) {
            out.push_back(std::make_unique<asio::io_context>(1));
        }
        return out;
    }

    std::vector<std::unique_ptr<Lane>> makeLanes() {
        std::vector<std::unique_ptr<Lane>> out;
        if (networkIo.empty()) {
            out.push_back(std::make_unique<Lane>(service, settings, routes, io));
        }
        for (auto& network : networkIo) {
            out.push_back(std::make_unique<Lane>(service, settings, routes, *network));
        }
        return out;
    }

    void startNetworkThreads() {
        for (auto& network : networkIo) {
            // Without the guard run() would return at once on a context that has no connection
            // yet, and its thread would end.
            networkWork.push_back(asio::make_work_guard(*network));
            // Captures the list's own element by reference, so networkIo must not change while the
            // threads run.
            networkThreads.emplace_back([&network] { network->run(); });
        }
    }

    void stopNetworkThreads() {
        // Dropping the guards alone would let run() go on until the remaining work ended; stop()
        // makes it return with work still pending, so the joins do not wait for a slow client.
        networkWork.clear();
        for (auto& network : networkIo) {
            network->stop();
        }
        for (auto& t : networkThreads) {
            t.join();
        }
        networkThreads.clear();
    }

    // Runs `f` on the server's thread and blocks until it is done, handing back its result or
    // rethrowing its exception here. Called from that thread itself, or while it is not running,
    // it would wait forever.
    template <class F>
    auto onServerThread(F f) {
        std::packaged_task<decltype(f())()> task(std::move(f));
        auto result = task.get_future();
        asio::post(io, [&task] { task(); });
        return result.get();
    }

    void scheduleSweep() {
        sweepTimer.expires_after(settings.sweepInterval);
        sweepTimer.async_wait([this](boost::system::error_code ec) {
            if (!ec) {
                StateHold alone(service.stateLock());
                service.sweep();
                scheduleSweep();
            }
        });
    }

    std::size_t connectionCount() {
        StateHold alone(service.stateLock());
        return service.connectionCount();
    }

    // Looks again every kStopPoll until no connection is left or the deadline has passed, then
    // stops the context, which ends the server's thread. The wait is a timer and not a sleep
    // because with one thread the closing connections need this same context to finish.
    void waitForConnections(std::chrono::steady_clock::time_point deadline) {
        if (connectionCount() == 0 || std::chrono::steady_clock::now() >= deadline) {
            // Counted afresh, as the last ones may have closed since the check; stop() reads it
            // after joining the thread.
            unanswered = connectionCount();
            io.stop();
            return;
        }
        stopTimer.expires_after(kStopPoll);
        stopTimer.async_wait([this, deadline](boost::system::error_code) { waitForConnections(deadline); });
    }

    Settings settings;
    std::shared_ptr<const Clock> clock;
    Metrics metrics;
    RedisDirectory* cluster = nullptr;  // in directory, when the node is a member of a cluster
    std::unique_ptr<Directory> directory;
    Service service;
    HttpRoutes routes;
    std::vector<std::unique_ptr<asio::io_context>> networkIo;
    asio::io_context io{1};  // the server's own: accepts, sweeps, stops
    std::vector<std::unique_ptr<Lane>> lanes;
    // Before the lanes and their contexts: a drawing in progress answers into them.
    QrDrawings qrDrawings;
    Listener listener;
    std::vector<std::unique_ptr<Listener>> moreListeners;  // the server's thread
    asio::steady_timer sweepTimer;
    asio::steady_timer stopTimer;
    std::vector<asio::executor_work_guard<asio::io_context::executor_type>> networkWork;
    std::vector<std::thread> networkThreads;
    std::thread thread;
    std::size_t unanswered = 0;  // connections still open when the stop gave up waiting
};

Server::Server(Settings settings, std::shared_ptr<const Clock> clock)
    : impl_(std::make_unique<Impl>(std::move(settings), std::move(clock))) {
    checkSettings(impl_->settings);
    addOperatorRoutes();
    // The page's invite panel draws its QR code from here.
    impl_->routes.addLater("/qr", [this](const HttpRequest& request, HttpRoutes::Reply reply) {
        impl_->qrDrawings.answer(request, std::move(reply));
    });
}

// What operators scrape and balancers probe; both read atomics only, so any network thread
// may answer them.
void Server::addOperatorRoutes() {
    namespace http = boost::beast::http;
    auto withoutLastNewline = [](std::string text) {  // textResponse ends the body with one
        if (!text.empty() && text.back() == '\n') text.pop_back();
        return text;
    };
    impl_->routes.add("/healthz", [this, withoutLastNewline](const HttpRequest& request) {
        return textResponse(http::status::ok, request, withoutLastNewline(healthText()));
    });
    impl_->routes.add("/metrics", [this, withoutLastNewline](const HttpRequest& request) {
        TextResponse response = textResponse(http::status::ok, request, withoutLastNewline(metricsText()));
        // Replaces the type textResponse() set with the one that names the Prometheus text format.
        response.set(http::field::content_type, "text/plain; version=0.0.4; charset=utf-8");
        return response;
    });
}

Server::~Server() { stop(); }

std::uint16_t Server::start(std::string_view address) {
    if (impl_->thread.joinable() || impl_->io.stopped()) {
        throw std::runtime_error("a room server starts once");
    }
    reserveDescriptors(impl_->settings.limits.maxConnections);
    std::uint16_t port = impl_->listener.open(address);
    if (impl_->cluster != nullptr) {
        impl_->cluster->start(impl_->publicAddress(address, port));
    }
    impl_->listener.start();
    impl_->scheduleSweep();
    impl_->startNetworkThreads();
    impl_->thread = std::thread([this] { impl_->io.run(); });
    return port;
}

void Server::stop() {
    if (!impl_->thread.joinable()) {
        return;
    }
    asio::post(impl_->io, [this] {
        Impl& i = *impl_;
        i.listener.stop();
        for (auto& more : i.moreListeners) {
            more->stop();
        }
        i.sweepTimer.cancel();
        {
            StateHold alone(i.service.stateLock());
            i.service.shutdown();
        }
        i.waitForConnections(std::chrono::steady_clock::now() + i.settings.timeouts.stop);
    });
    impl_->thread.join();
    impl_->stopNetworkThreads();
    if (impl_->cluster != nullptr) {
        impl_->cluster->stop();
    }
    if (impl_->unanswered == 0) {
        log().info("room server stopped");
    } else {
        log().info("room server stopped; {} connection(s) had not answered the close within {} ms and were dropped",
                   impl_->unanswered, impl_->settings.timeouts.stop.count());
    }
}

std::uint16_t Server::listenAlso(std::string_view address) {
    if (!impl_->thread.joinable()) {
        throw std::runtime_error("a room server listens on more addresses only once started");
    }
    // Posted because moreListeners is used on the server's thread alone. `address` may stay a
    // view, as the caller blocks until the work is done; a failed open() throws through to him and
    // nothing is added to the list.
    return impl_->onServerThread([this, address] {
        auto more = std::make_unique<Listener>(impl_->io, impl_->settings, impl_->lanes);
        std::uint16_t port = more->open(address);
        more->start();
        impl_->moreListeners.push_back(std::move(more));
        return port;
    });
}

HttpRoutes& Server::routes() { return impl_->routes; }

void Server::sweep() {
    impl_->onServerThread([this] {
        StateHold alone(impl_->service.stateLock());
        impl_->service.sweep();
    });
}

std::string Server::metricsText() const { return impl_->metrics.prometheus(); }

std::string Server::healthText() const {
    if (impl_->cluster == nullptr) {
        return "ok\n";
    }
    // Starts with "ok" even when the directory is down: the node itself still answers.
    return impl_->cluster->available() ? "ok\ndirectory up\n" : "ok\ndirectory down\n";
}

std::size_t Server::connectionCount() {
    StateHold alone(impl_->service.stateLock());
    return impl_->service.connectionCount();
}

std::size_t Server::memberCount() {
    StateHold alone(impl_->service.stateLock());
    return impl_->service.memberCount();
}

std::size_t Server::liveSessions() const { return impl_->service.liveSessions(); }

}  // namespace qa::roomd
