#pragma once
// The components a scene object may carry. They are plain data that controllers set and the
// front end draws; the few with behaviour (toggles and their groups, buttons, sounds) act
// through the scene so that a headless test and a tap in the window run the same code.

#include "platform/core/Picture.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace qa {

class SceneObject;

struct Color {
    std::uint8_t r = 255, g = 255, b = 255, a = 255;
    bool operator==(const Color&) const = default;
};

struct Rect {
    float x = 0, y = 0, w = 0, h = 0;  // in the parent's frame, in reference units
    bool operator==(const Rect&) const = default;
};

// The two layouts of every screen: sideways on a 1280x720 reference, upright on 720x1280.
enum class Orientation { Sideways, Upright };

// Where a scene file places one object in each layout: its rect, and the size of its label's
// text. The upright place is the sideways one wherever the file gives none.
struct Places {
    struct Place {
        Rect rect;
        float textSize = 0;  // of the label; 0 without one
        bool operator==(const Place&) const = default;
    };
    Place sideways;
    Place upright;
    const Place& in(Orientation o) const { return o == Orientation::Upright ? upright : sideways; }
};

enum class Align { Left, Center, Right };

// An operation name from the scene file plus the optional fixed integer it passes, resolved
// into a callable when the scene loads.
struct Binding {
    std::string operation;
    std::optional<int> argument;
    std::function<void()> action;

    explicit operator bool() const { return static_cast<bool>(action); }
    void operator()() const {
        if (action) action();
    }
};

struct Label {
    std::string text;
    float size = 28;
    Color color{40, 40, 60, 255};
    Align align = Align::Center;
    bool bold = false;
    // At most this many lines, the rest cut with "…" at the label's own size (a name on one
    // line); 0: as many as the box holds, a text too big for it first drawn smaller.
    int maxLines = 0;
};

// A picture, or a plain rounded panel when no picture is set.
struct Image {
    PictureRef picture;
    Color color{255, 255, 255, 255};
    float radius = 0;
};

struct InputField {
    std::string text;
    std::string placeholder;
    int characterLimit = 0;  // in characters; 0 = no limit
    bool multiline = false;

    // Applies the field's limit to typed text, cutting at a character boundary.
    void setTyped(std::string typed);
};

class Toggle {
public:
    bool isOn() const { return on_; }
    // Like a tap by the player: fires the binding when the state changes. In a group, switching
    // one on switches the others off, and the one that is on cannot be switched off directly.
    void set(bool on);
    void setSilently(bool on) { on_ = on; }

    std::string group;        // toggles with the same non-empty group name in one scene keep one on
    bool onlyWhenOn = false;  // fire the binding only when switched on
    Binding binding;
    SceneObject* owner = nullptr;

private:
    void apply(bool on);
    bool on_ = false;
};

struct Dropdown {
    std::vector<std::string> options;
    int value = 0;
    Binding binding;

    void choose(int index);
};

// Fades a subtree and can make it ignore taps.
struct OpacityGroup {
    float alpha = 1;
    bool interactable = true;
};

struct Button {
    Binding binding;
    bool interactable = true;
};

struct Sound {
    std::string clip;     // asset name, e.g. "open"
    int timesPlayed = 0;  // for tests; the front end plays each request once
    SceneObject* owner = nullptr;
    void play();
};

// Lays the shown children out top to bottom; with `scroll`, the front end lets the player
// drag the content.
struct VerticalLayout {
    float spacing = 0;
    float padding = 0;
    bool scroll = false;
    float scrollOffset = 0;
};

}  // namespace qa
