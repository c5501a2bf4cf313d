#pragma once
// Builds scene objects from the layout files in assets/scenes/. Each file holds one object
// tree (usually a full-screen panel) that is mounted under the scene root in the order the
// files are given. Every fault (bad JSON, an unknown field, a wrong type, a picture or
// behaviour or operation that does not exist) stops loading with one message naming the file
// and the object path.
//
// One tree, two layouts: an object's "rect" (and its label's "size") place it sideways, on the
// 1280x720 reference; "upright": {"rect": [...], "size": n} places it on the 720x1280 one,
// where it is the sideways place unless given. A full-screen panel gives [0, 0, 720, 1280].
//
// A repeated part is one template: an entry with "repeat": {"names": [...], "columns": c,
// "step": [x, y]} instead of a "name" is built once per name, copy i moved by `step` for each
// column and row before it in a grid of `c` columns (default: one row); its "upright" may give
// a grid of its own ("columns", "step" beside "rect"). A binding's "arg": "index" passes the
// copy's position, so card i's button calls `ShowBigCard(i)`.

#include "platform/core/Picture.h"
#include "platform/core/Registry.h"
#include "platform/core/Scene.h"

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace qa {

// The built-in pictures: every image file under a folder, named by its path without the
// extension ("avatar/03").
class PictureCatalog {
public:
    PictureCatalog() = default;
    explicit PictureCatalog(const std::filesystem::path& folder);
    PictureRef find(const std::string& id) const;
    void add(PictureRef picture);

private:
    std::map<std::string, PictureRef> pictures_;
};

struct SceneSources {
    std::vector<std::filesystem::path> files;
    const Registry* registry = nullptr;
    const PictureCatalog* pictures = nullptr;
};

// Mounts every file's tree under the scene root and attaches the named behaviours (not yet
// awake: the device wakes the scene once everything is loaded).
void loadScene(Scene& scene, const SceneSources& sources);
// The same for one file's text, for tests.
void loadSceneText(Scene& scene, const std::string& fileName, const std::string& text, const Registry& registry,
                   const PictureCatalog& pictures);

}  // namespace qa
