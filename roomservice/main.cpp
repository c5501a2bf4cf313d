// qagame-roomd: the game's room server as a command. Settings: defaults, then the settings
// file, then QAGAME_APP_KEY, then the flags below. Runs until SIGTERM or SIGINT, then closes
// every connection cleanly.

#include <csignal>
#include <iostream>

#include <CLI/CLI.hpp>

#include "roomservice/Log.h"
#include "roomservice/Server.h"
#include "roomservice/Settings.h"

namespace {

// A file named with --config goes straight to the loader, while the default file is used only if
// it exists, so a node can run without one. The environment is applied last and so can override
// either.
qa::roomd::Settings loadSettings(const std::string& configFile) {
    qa::roomd::Settings settings;
    if (!configFile.empty()) {
        settings = qa::roomd::loadSettingsFile(configFile);
    } else if (auto path = qa::roomd::defaultSettingsPath(); path && std::filesystem::exists(*path)) {
        settings = qa::roomd::loadSettingsFile(*path);
    }
    qa::roomd::applyEnvironment(settings);
    return settings;
}

// Needs both signals blocked beforehand, as main does; otherwise their default action would end
// the process before sigwait could return the number.
int waitForTermination() {
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGINT);
    int received = 0;
    sigwait(&signals, &received);
    return received;
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{
        "qagame-roomd: the room server of the question-and-answer party game.\n"
        "The application key comes from the settings file or the QAGAME_APP_KEY variable."};
    std::string configFile;
    std::string listen;
    std::string tlsCert;
    std::string tlsKey;
    std::string webRoot;
    // Zero stands for "flag not given" here and for threads. The range checks below refuse 0 from
    // the user, so the two cannot be confused.
    std::size_t maxConnections = 0;
    int threads = 0;
    std::string cluster;
    std::string publicAddress;
    app.add_option("--config", configFile, "settings file (TOML); default $XDG_CONFIG_HOME/qagame/roomd.toml");
    app.add_option("--listen", listen, "address and port to listen on, e.g. 127.0.0.1:7350 or [::]:7350");
    app.add_option("--tls-cert", tlsCert, "PEM certificate chain; with --tls-key the server speaks wss://");
    app.add_option("--tls-key", tlsKey, "PEM private key for --tls-cert");
    app.add_option("--web-root", webRoot,
                   "folder the browser client is served from; default " + qa::roomd::defaultWebRoot());
    app.add_option("--max-connections", maxConnections, "most connections open at once")->check(CLI::Range(1, 1000000));
    app.add_option("--threads", threads,
                   "threads for the connections' traffic and the requests they carry (rooms run side by side)")
        ->check(CLI::Range(1, 256));
    app.add_option("--cluster", cluster,
                   "join the cluster whose directory is this Redis: redis://HOST:PORT (rediss:// for TLS); "
                   "the password comes from the settings file or QAGAME_REDIS_PASSWORD");
    app.add_option("--public-address", publicAddress, "how clients reach this node, e.g. wss://node3.example:7350");
    // Returns from main with CLI11's exit code on --help or a bad flag, before any settings are
    // read.
    CLI11_PARSE(app, argc, argv);

    // Block the stop signals in every thread, the server's included, so only sigwait sees them.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGINT);
    // Threads inherit the mask of the thread that creates them, so this has to run before the
    // server exists.
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    try {
        qa::roomd::Settings settings = loadSettings(configFile);
        if (!listen.empty()) {
            settings.listen = listen;
        }
        // Certificate and key are replaced as a pair: giving just one flag empties the other, so a
        // certificate from the command line is never joined with a key from the file.
        if (!tlsCert.empty() || !tlsKey.empty()) {
            settings.tlsCert = tlsCert;
            settings.tlsKey = tlsKey;
        }
        if (!webRoot.empty()) {
            settings.webRoot = webRoot;
        }
        if (maxConnections != 0) {
            settings.limits.maxConnections = maxConnections;
        }
        if (threads != 0) {
            settings.threads = threads;
        }
        // Only the address changes; the other cluster settings keep what the file or the
        // environment gave them.
        if (!cluster.empty()) {
            settings.cluster.address = cluster;
        }
        if (!publicAddress.empty()) {
            settings.cluster.publicAddress = publicAddress;
        }
        // Copied out first, because the settings are moved into the server on the next line and
        // start still needs the address.
        std::string address = settings.listen;
        qa::roomd::Server server(std::move(settings));
        server.start(address);
        int signal = waitForTermination();
        qa::roomd::log().info("signal {}: stopping", signal);
        // The signals stay blocked during the stop, so a second SIGTERM does not cut the closing
        // of connections short.
        server.stop();
    } catch (const std::exception& e) {
        // Errors from loading the settings as well as from starting the server end up here, and
        // the exit status 1 tells the caller that the run failed.
        std::cerr << "qagame-roomd: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
