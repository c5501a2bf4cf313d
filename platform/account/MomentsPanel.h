#pragma once
// The game platform's moments panel: a page of the platform that opens over the game. The game
// initialises it with its application identifier and opens it on request; it reads nothing
// back. A real panel plugs in behind this interface.

#include <string>

namespace qa {

enum class PanelOrientation { Landscape = 0, Portrait = 1 };

class MomentsPanel {
public:
    virtual ~MomentsPanel() = default;

    virtual void initialise(const std::string& clientId) = 0;
    virtual void open(PanelOrientation orientation) = 0;
};

}  // namespace qa
