#pragma once
// One network thread's share of the connections, with what its sessions need from the rest
// of the server: the room state's thread and service, the settings, the HTTP routes, the way
// out of the state thread towards this network thread, and the heartbeat of its connections. A session keeps
// a reference to its lane instead of to each of these.

#include <boost/asio/io_context.hpp>

#include "roomservice/Heartbeat.h"
#include "roomservice/HttpRoutes.h"
#include "roomservice/Outbox.h"
#include "roomservice/Settings.h"

namespace qa::roomd {

class Service;

struct Lane {
    Lane(Service& s, const Settings& set, const HttpRoutes& r, boost::asio::io_context& stateIo,
         boost::asio::io_context& network)
        : service(s), settings(set), routes(r), state(stateIo), outbox(stateIo, network), heartbeat(network, set.timeouts.idle) {}
    Lane(const Lane&) = delete;
    Lane& operator=(const Lane&) = delete;

    boost::asio::io_context& network() { return outbox.network(); }

    Service& service;
    const Settings& settings;
    const HttpRoutes& routes;
    boost::asio::io_context& state;
    Outbox outbox;
    Heartbeat heartbeat;  // network thread
};

}  // namespace qa::roomd
