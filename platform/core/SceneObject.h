#pragma once
// The scene tree. The tree owns its objects (`unique_ptr` children); controllers keep plain
// pointers, resolved once by path when they are created. An object is shown only when its own
// flag (`shownSelf`) and that of every parent are set; showing or hiding an object enables or
// disables the behaviours of the part of the subtree whose visibility changes, at once, so a
// screen's controller is ready the moment its screen is shown. Destruction is deferred to the
// end of the frame so that callbacks walking the tree never see an object vanish under them.
// Main thread only.

#include "platform/core/Components.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace qa {

class Behaviour;
class Scene;

class SceneError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class SceneObject {
public:
    SceneObject(Scene& scene, std::string name, SceneObject* parent);
    ~SceneObject();
    SceneObject(const SceneObject&) = delete;
    SceneObject& operator=(const SceneObject&) = delete;

    const std::string& name() const { return name_; }
    SceneObject* parent() const { return parent_; }
    Scene& scene() const { return scene_; }
    const std::vector<std::unique_ptr<SceneObject>>& children() const { return children_; }
    std::string path() const;
    // The scene file this object came from, for error messages.
    const std::string& sourceFile() const { return sourceFile_; }
    void setSourceFile(std::string file) { sourceFile_ = std::move(file); }

    // The object's own flag, and whether it is visible: its own flag and every parent's set.
    bool shownSelf() const { return shownSelf_; }
    bool shown() const;
    void setShown(bool show);
    bool destroyed() const { return destroyed_; }

    // A direct child by name, or a descendant by a '/'-separated path of names.
    SceneObject* child(std::string_view name) const;
    SceneObject* find(std::string_view path) const;
    // Like find, but a missing object is an error naming the file and path.
    SceneObject& require(std::string_view path) const;

    // A notice, dialog or panel ("overlay" in the scene file). Overlays take turns in the
    // places their parent's overlays hold in the drawing order: the one shown last is drawn on
    // top, so the newest notice is always the one in front of the player.
    bool overlay = false;
    // The parent's shown children as they are drawn, back to front.
    std::vector<SceneObject*> childrenInDrawOrder() const;

    // Where the object sits in the layout in use; the scene sets it (and the label's size) from
    // `places` whenever the orientation changes. Objects that code makes have no places and
    // keep the rect code gives them.
    Rect rect;
    std::optional<Places> places;
    // The front end's own move of the object on top of its layout: by (x, y), grown by (w, h),
    // in reference units. The layouts never touch it, so it survives a rotation; the keyboard
    // lifts the focused dialog with it (set it on the dialog's panel, reset it to {} when done).
    Rect adjust;
    void applyPlace(Orientation orientation);

    std::optional<Label> label;
    std::optional<Image> image;
    std::optional<InputField> input;
    std::optional<Toggle> toggle;
    std::optional<Dropdown> dropdown;
    std::optional<OpacityGroup> opacity;
    std::optional<Button> button;
    std::optional<Sound> sound;
    std::optional<VerticalLayout> layout;

    // Typed access that fails with the path when the component is missing.
    Label& requireLabel();
    Image& requireImage();
    InputField& requireInput();
    Toggle& requireToggle();
    Dropdown& requireDropdown();
    Button& requireButton();
    Sound& requireSound();

    const std::vector<std::unique_ptr<Behaviour>>& behaviours() const { return behaviours_; }
    template <typename T>
    T* behaviour() const {
        for (auto& b : behaviours_)
            if (auto* t = dynamic_cast<T*>(b.get())) return t;
        return nullptr;
    }

    // Whether a tap may reach this object: shown, and no opacity group above forbids it.
    bool interactable() const;

private:
    friend class Scene;
    [[noreturn]] void missing(std::string_view what) const;

    Scene& scene_;
    std::string name_;
    SceneObject* parent_;
    std::string sourceFile_;
    bool shownSelf_ = true;
    bool destroyed_ = false;
    std::uint64_t shownOrder_ = 0;  // an overlay's turn: when it was last asked to show

    std::vector<std::unique_ptr<SceneObject>> children_;
    std::vector<std::unique_ptr<Behaviour>> behaviours_;
};

}  // namespace qa
