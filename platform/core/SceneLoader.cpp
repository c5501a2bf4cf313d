/*
 * Builds scene objects from JSON and stops at the first error, naming the file and the place in
 * the tree. Each file gets one Builder, which walks the nodes from the outside in: it checks a
 * node, creates its object, fills the components and descends into the children. Templates are
 * expanded by feeding edited copies of a node back into the same walk. Behaviours are only noted
 * in a list shared by all files and attached after the last one is built. The picture catalog must
 * be filled beforehand, since image ids are resolved at once.
 */
#include "platform/core/SceneLoader.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <limits>
#include <optional>
#include <sstream>
#include <type_traits>

namespace qa {

using nlohmann::json;

// A missing folder gives an empty catalog. The id is the path below the folder, without extension
// and with forward slashes: avatar/3.png becomes "avatar/3". Two files differing only in extension
// share an id, and the one met later wins.
PictureCatalog::PictureCatalog(const std::filesystem::path& folder) {
    if (!std::filesystem::is_directory(folder)) return;
    for (auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        auto ext = entry.path().extension();
        if (!entry.is_regular_file() || (ext != ".png" && ext != ".jpg")) continue;
        // Lexically: the iterator's paths start with `folder`, and resolving links costs a lot in the page's file system.
        auto id = entry.path().lexically_relative(folder).replace_extension().generic_string();
        add(std::make_shared<Picture>(Picture{id, entry.path().string(), 0, 0, {}}));
    }
}

PictureRef PictureCatalog::find(const std::string& id) const {
    auto it = pictures_.find(id);
    return it == pictures_.end() ? nullptr : it->second;
}

// Replaces an earlier picture of the same id; objects already holding the old one keep it through
// their shared pointer. The picture must not be null, as its id is read.
void PictureCatalog::add(PictureRef picture) { pictures_[picture->id] = std::move(picture); }

namespace {

using PendingBehaviours = std::vector<std::pair<SceneObject*, const Registry::Factory*>>;

class Builder {
public:
    Builder(Scene& scene, std::string file, const Registry& registry, const PictureCatalog& pictures,
            PendingBehaviours& pending)
        : scene_(scene), file_(std::move(file)), registry_(registry), pictures_(pictures), pending_(pending) {}

    void build(const json& node, SceneObject& parent) { object(node, parent, 1); }

private:
    [[noreturn]] void fail(const std::string& where, const std::string& what) const {
        throw SceneError(file_ + ": " + (where.empty() ? std::string("top") : where) + ": " + what);
    }

    // Only the JSON kind a field is written in counts: the JSON library would turn true into 1,
    // 2.5 into 2 and 1e30 into whatever an out-of-range conversion gives.
    template <typename T>
    static bool hasKind(const json& value) {
        if constexpr (std::is_same_v<T, bool>) {
            return value.is_boolean();
        } else if constexpr (std::is_same_v<T, int>) {
            // Tested before the signed case, because the library counts unsigned values as
            // integers too, and one above the int64 range would wrap. 3000000000 is refused here.
            if (value.is_number_unsigned()) return value.get<std::uint64_t>() <= std::numeric_limits<int>::max();
            if (!value.is_number_integer()) return false;
            auto n = value.get<std::int64_t>();
            return n >= std::numeric_limits<int>::min() && n <= std::numeric_limits<int>::max();
        } else if constexpr (std::is_same_v<T, float>) {
            return value.is_number();
        } else if constexpr (std::is_same_v<T, std::string>) {
            return value.is_string();
        } else {
            return value.is_array() && std::all_of(value.begin(), value.end(), [](const json& item) {
                       return hasKind<typename T::value_type>(item);
                   });
        }
    }

    // An absent field gives the fallback, but a present one must be of kind T: null is an error,
    // not a way to ask for the default.
    template <typename T>
    T get(const json& j, const char* key, const std::string& where, T fallback) const {
        auto it = j.find(key);
        if (it == j.end()) return fallback;
        if (!hasKind<T>(*it)) fail(where, std::string("field \"") + key + "\" has the wrong type");
        return it->template get<T>();
    }

    // get() cannot tell a misspelt field from an absent one and would use the default, so unknown
    // names are refused here.
    void onlyKeys(const json& j, std::initializer_list<const char*> allowed, const std::string& where) const {
        if (!j.is_object()) fail(where, "expected an object");
        // A scan of the few allowed names: a set made for every object was a large part of the page's start.
        for (auto& item : j.items()) {
            const std::string& key = item.key();
            if (std::none_of(allowed.begin(), allowed.end(), [&](const char* name) { return key == name; }))
                fail(where, "unknown field \"" + key + "\"");
        }
    }

    // An absent or empty text gives the fallback. Six digits get full opacity: "#ff8000" reads as
    // 0xff8000, becomes 0xff8000ff and splits into 255, 128, 0 and 255.
    Color color(const json& j, const char* key, const std::string& where, Color fallback) const {
        auto text = get<std::string>(j, key, where, "");
        if (text.empty()) return fallback;
        unsigned value = 0;
        bool hex = text.size() == 7 || text.size() == 9;
        // stoul would accept a sign or blanks and stop quietly at the first bad character, so
        // every digit is checked beforehand.
        for (std::size_t i = 1; hex && i < text.size(); ++i) hex = std::isxdigit(static_cast<unsigned char>(text[i]));
        if (text[0] != '#' || !hex)
            fail(where, std::string("field \"") + key + "\" is not a colour like #rrggbb or #rrggbbaa");
        value = static_cast<unsigned>(std::stoul(text.substr(1), nullptr, 16));
        if (text.size() == 7) value = (value << 8) | 0xFF;
        return Color{static_cast<std::uint8_t>(value >> 24), static_cast<std::uint8_t>(value >> 16),
                     static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value)};
    }

    // No "op" gives a binding without an action, which is allowed; an "arg" alone is an error. An
    // unknown operation or a wrong kind of argument stops the load here, not when the control is
    // used.
    Binding binding(const json& j, const std::string& where) const {
        Binding b;
        b.operation = get<std::string>(j, "op", where, "");
        if (j.contains("arg")) b.argument = argument(j["arg"], where);
        if (b.operation.empty()) {
            if (b.argument) fail(where, "\"arg\" without \"op\"");
            return b;
        }
        std::string whyNot;
        b.action = registry_.bind(b.operation, b.argument, whyNot);
        if (!b.action) fail(where, whyNot);
        return b;
    }

    // A fixed integer, or "index": the position of the template copy the binding is in.
    int argument(const json& arg, const std::string& where) const {
        if (hasKind<int>(arg)) return arg.get<int>();
        if (!arg.is_string()) fail(where, "field \"arg\" has the wrong type");
        if (arg != "index") fail(where, "field \"arg\" must be an integer or \"index\"");
        // The third copy of a template gets 2, as positions count from 0. In nested templates it
        // is the position in the innermost one.
        if (!index_) fail(where, "\"arg\": \"index\" outside a template");
        return *index_;
    }

    Align align(const json& j, const std::string& where) const {
        auto text = get<std::string>(j, "align", where, "center");
        if (text == "left") return Align::Left;
        if (text == "center") return Align::Center;
        if (text == "right") return Align::Right;
        fail(where, "\"align\" must be left, center or right");
    }

    // Screens nest a handful of levels; a file nested far deeper is broken, and building it
    // would take time and stack in proportion to its depth for every object in it.
    static constexpr int maxDepth = 32;

    // A node with "repeat" goes to repeated(), which calls back here for each copy without that
    // field, at the same depth. Name and field checks come before createChild, so a node they
    // refuse leaves no object.
    void object(const json& node, SceneObject& parent, int depth) {
        if (node.is_object() && node.contains("repeat")) return repeated(node, parent, depth);
        auto parentPath = parent.path();
        if (depth > maxDepth) fail(parentPath, "objects nest deeper than " + std::to_string(maxDepth) + " levels");
        if (!node.is_object()) fail(parentPath, "expected an object");
        auto name = get<std::string>(node, "name", parentPath, "");
        if (name.empty() || name.find('/') != std::string::npos)
            fail(parentPath, "every object needs a \"name\" without '/'");
        auto where = parentPath.empty() ? name : parentPath + "/" + name;
        if (parent.child(name)) fail(where, "two siblings share this name");
        onlyKeys(node,
                 {"name", "active", "overlay", "rect", "upright", "label", "image", "input", "toggle", "dropdown",
                  "group", "button", "sound", "layout", "behaviours", "children", "comment"},
                 where);

        auto& o = scene_.createChild(parent, name);
        o.setSourceFile(file_);
        o.overlay = get<bool>(node, "overlay", where, false);
        o.setShown(get<bool>(node, "active", where, true));
        // Components come first: places() reads the rect and the label size they set.
        components(node, o, where);
        places(node, o, where);
        for (auto& b : get<std::vector<std::string>>(node, "behaviours", where, {})) {
            // The factory is looked up now, so an unknown name is reported with its place, but run
            // later. Both stored pointers stay valid as the tree grows: parents hold their
            // children by unique_ptr, and the registry's map does not move its entries.
            auto* make = registry_.factory(b);
            if (!make) fail(where, "unknown behaviour \"" + b + "\"");
            pending_.push_back({&o, make});
        }
        auto children = node.find("children");
        if (children != node.end()) {
            if (!children->is_array()) fail(where, "\"children\" must be a list");
            for (auto& c : *children) object(c, o, depth + 1);
        }
    }

    // A template: one definition built once for each name in "repeat", the copy at position i
    // moved by `step` for each column and row before it in a grid of `columns` (all in one
    // row when none is given). Its "upright" place may give a grid of its own.
    void repeated(const json& node, SceneObject& parent, int depth) {
        auto where = parent.path() + " repeat";
        auto& spec = node["repeat"];
        onlyKeys(spec, {"names", "columns", "step"}, where);
        if (node.contains("name")) fail(where, "a template takes its names from \"repeat\", not \"name\"");
        auto names = get<std::vector<std::string>>(spec, "names", where, {});
        if (names.empty()) fail(where, "\"names\" must list at least one name");
        auto sideways = grid(spec, static_cast<int>(names.size()), where);
        auto upright = sideways;
        auto uprightPlace = node.find("upright");
        // An "upright" object takes nothing over from the sideways grid: with a rect but no "step"
        // of its own, every copy gets the same upright rect. Without a rect, each copy falls back
        // in places() to its own sideways rect, already moved.
        if (uprightPlace != node.end() && uprightPlace->is_object())
            upright = grid(*uprightPlace, static_cast<int>(names.size()), where + " upright");
        // A template nested in a copy sets index_ itself and restores it afterwards, so bindings
        // that follow the inner template still get the position of the outer copy.
        auto outer = index_;
        for (std::size_t i = 0; i < names.size(); ++i) {
            // Each copy starts from the untouched node, so the moves do not add up.
            json copy = node;
            copy.erase("repeat");
            copy["name"] = names[i];
            sideways.move(copy, static_cast<int>(i));
            if (auto u = copy.find("upright"); u != copy.end() && u->is_object()) {
                upright.move(*u, static_cast<int>(i));
                // places() accepts only "rect" and "size" in "upright", so the grid fields must go
                // once used.
                u->erase("columns");
                u->erase("step");
            }
            index_ = static_cast<int>(i);
            object(copy, parent, depth);
        }
        index_ = outer;
    }

    // Copies fill a row before starting the next. With 3 columns and a step of [100, 50], position
    // 4 is column 1, row 1, so a rect at [10, 20] moves to [110, 70].
    struct Grid {
        int columns;
        std::vector<float> step;
        // Moves the "rect" of `place` to the copy at `position`.
        void move(json& place, int position) const {
            auto r = place.find("rect");
            // A missing rect needs no move, and a malformed one is left as it is for rectOf() to
            // report.
            if (r == place.end() || !hasKind<std::vector<float>>(*r) || r->size() != 4) return;
            (*r)[0] = (*r)[0].get<float>() + static_cast<float>(position % columns) * step[0];
            (*r)[1] = (*r)[1].get<float>() + static_cast<float>(position / columns) * step[1];
        }
    };

    // Both checks guard move(), which divides by columns and reads two entries of step. The
    // defaults, count and [0, 0], leave every copy on the same spot.
    Grid grid(const json& spec, int count, const std::string& where) const {
        Grid g{get<int>(spec, "columns", where, count), get<std::vector<float>>(spec, "step", where, {0, 0})};
        if (g.columns < 1) fail(where, "\"columns\" must be at least 1");
        if (g.step.size() != 2) fail(where, "\"step\" must be [x, y]");
        return g;
    }

    Rect rectOf(const json& node, const std::string& where, Rect fallback) const {
        if (!node.contains("rect")) return fallback;
        auto r = get<std::vector<float>>(node, "rect", where, {});
        if (r.size() != 4) fail(where, "\"rect\" must be [x, y, width, height]");
        return Rect{r[0], r[1], r[2], r[3]};
    }

    // The sideways place is the object's own rect and label size; "upright" changes either.
    void places(const json& node, SceneObject& o, const std::string& where) {
        float size = o.label ? o.label->size : 0;
        // Both places start equal, so an object without "upright" looks the same in either
        // orientation. With "size" alone, only the label size differs.
        Places p{{o.rect, size}, {o.rect, size}};
        if (auto it = node.find("upright"); it != node.end()) {
            auto w = where + " upright";
            onlyKeys(*it, {"rect", "size"}, w);
            p.upright.rect = rectOf(*it, w, o.rect);
            if (it->contains("size") && !o.label) fail(w, "\"size\" without a label");
            p.upright.textSize = get<float>(*it, "size", w, size);
        }
        o.places = p;
        // The scene may already be upright when a file loads, so the place for the current
        // orientation is put in effect now.
        o.applyPlace(scene_.orientation());
    }

    // A component exists when its field is present, even as an empty object, which then takes all
    // the defaults. An absent field leaves the component unset.
    void components(const json& node, SceneObject& o, const std::string& where) {
        o.rect = rectOf(node, where, Rect{});
        if (auto it = node.find("label"); it != node.end()) {
            auto w = where + " label";
            onlyKeys(*it, {"text", "size", "color", "align", "bold", "lines"}, w);
            o.label = Label{get<std::string>(*it, "text", w, ""),  get<float>(*it, "size", w, 28),
                            color(*it, "color", w, Label{}.color), align(*it, w),
                            get<bool>(*it, "bold", w, false),      get<int>(*it, "lines", w, 0)};
            if (o.label->maxLines < 0) fail(w, "field \"lines\" must not be negative");
        }
        if (auto it = node.find("image"); it != node.end()) {
            auto w = where + " image";
            onlyKeys(*it, {"picture", "color", "radius"}, w);
            Image image{nullptr, color(*it, "color", w, Image{}.color), get<float>(*it, "radius", w, 0)};
            auto id = get<std::string>(*it, "picture", w, "");
            // No id leaves the picture null; an id that is given must already be in the catalog.
            // The condition also stores the picture it finds.
            if (!id.empty() && !(image.picture = pictures_.find(id))) fail(w, "unknown picture \"" + id + "\"");
            o.image = image;
        }
        if (auto it = node.find("input"); it != node.end()) {
            auto w = where + " input";
            onlyKeys(*it, {"text", "placeholder", "limit", "multiline"}, w);
            o.input = InputField{get<std::string>(*it, "text", w, ""), get<std::string>(*it, "placeholder", w, ""),
                                 get<int>(*it, "limit", w, 0), get<bool>(*it, "multiline", w, false)};
        }
        if (auto it = node.find("toggle"); it != node.end()) {
            auto w = where + " toggle";
            onlyKeys(*it, {"on", "group", "onlyWhenOn", "op", "arg"}, w);
            o.toggle.emplace();
            // The starting state is set while the toggle still has no binding, so a toggle that
            // begins on runs no operation during loading.
            o.toggle->setSilently(get<bool>(*it, "on", w, false));
            o.toggle->group = get<std::string>(*it, "group", w, "");
            o.toggle->onlyWhenOn = get<bool>(*it, "onlyWhenOn", w, false);
            o.toggle->binding = binding(*it, w);
            o.toggle->owner = &o;
        }
        if (auto it = node.find("dropdown"); it != node.end()) {
            auto w = where + " dropdown";
            onlyKeys(*it, {"options", "value", "op", "arg"}, w);
            o.dropdown = Dropdown{get<std::vector<std::string>>(*it, "options", w, {}), get<int>(*it, "value", w, 0),
                                  binding(*it, w)};
        }
        if (auto it = node.find("group"); it != node.end()) {
            auto w = where + " group";
            onlyKeys(*it, {"alpha", "interactable"}, w);
            o.opacity = OpacityGroup{get<float>(*it, "alpha", w, 1), get<bool>(*it, "interactable", w, true)};
        }
        if (auto it = node.find("button"); it != node.end()) {
            auto w = where + " button";
            onlyKeys(*it, {"op", "arg", "interactable"}, w);
            o.button = Button{binding(*it, w), get<bool>(*it, "interactable", w, true)};
        }
        if (auto it = node.find("sound"); it != node.end()) {
            auto w = where + " sound";
            onlyKeys(*it, {"clip"}, w);
            o.sound = Sound{get<std::string>(*it, "clip", w, ""), 0, &o};
        }
        if (auto it = node.find("layout"); it != node.end()) {
            auto w = where + " layout";
            onlyKeys(*it, {"spacing", "padding", "scroll"}, w);
            o.layout = VerticalLayout{get<float>(*it, "spacing", w, 0), get<float>(*it, "padding", w, 0),
                                      get<bool>(*it, "scroll", w, false), 0};
        }
    }

    Scene& scene_;
    std::string file_;
    const Registry& registry_;
    const PictureCatalog& pictures_;
    PendingBehaviours& pending_;
    std::optional<int> index_;  // inside a template: the position of the copy being built
};

}  // namespace

namespace {

void buildFile(Scene& scene, const std::string& fileName, const std::string& text, const Registry& registry,
               const PictureCatalog& pictures, PendingBehaviours& pending) {
    json tree;
    try {
        tree = json::parse(text);
    } catch (const json::exception& e) {  // a syntax error, or a number too large for a double
        throw SceneError(fileName + ": not valid JSON: " + e.what());
    }
    // The file's top node becomes a child of the scene's root, so the check for siblings sharing a
    // name also covers the top objects of different files.
    Builder(scene, fileName, registry, pictures, pending).build(tree, scene.root());
}

// Behaviours are made once every file's tree exists, so their constructors can resolve any
// path of the scene.
void attachBehaviours(Scene& scene, PendingBehaviours& pending) {
    // Runs in the order noted: files as listed, outer objects before inner ones. A constructor can
    // find every object, but only the behaviours attached before it.
    for (auto& [object, make] : pending) scene.attach(*object, (*make)(*object));
}

}  // namespace

void loadSceneText(Scene& scene, const std::string& fileName, const std::string& text, const Registry& registry,
                   const PictureCatalog& pictures) {
    PendingBehaviours pending;
    buildFile(scene, fileName, text, registry, pictures, pending);
    attachBehaviours(scene, pending);
}

// All files share one list, so a behaviour of the first file can already resolve objects of the
// last. The registry and catalog pointers must be set when there is a file to load.
void loadScene(Scene& scene, const SceneSources& sources) {
    PendingBehaviours pending;
    for (auto& file : sources.files) {
        std::ifstream in(file, std::ios::binary);
        if (!in) throw SceneError(file.string() + ": cannot be read");
        std::stringstream text;
        // An empty file yields an empty text, which the parser refuses as invalid JSON.
        text << in.rdbuf();
        buildFile(scene, file.string(), text.str(), *sources.registry, *sources.pictures, pending);
    }
    attachBehaviours(scene, pending);
}

}  // namespace qa
