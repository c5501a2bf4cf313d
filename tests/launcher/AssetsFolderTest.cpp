// Where the game finds its assets: beside the program, installed beside its bin folder, in the
// source tree of a build, or in the XDG data folders, in that order.

#include "launcher/GameSetup.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <fstream>

namespace qa {
namespace {

namespace fs = std::filesystem;

// A scratch tree named by process id, so test processes running side by side do not share one; it
// goes away with the object.
struct Folders {
    fs::path root = fs::temp_directory_path() / ("qagame-assets-" + std::to_string(::getpid()));
    Folders() { fs::create_directories(root); }
    ~Folders() { fs::remove_all(root); }
    // Makes `where` count as an assets folder by giving it scenes/manifest.json, and returns the
    // path the search should then find.
    fs::path assets(const std::string& where) const {
        fs::create_directories(root / where / "scenes");
        std::ofstream(root / where / "scenes" / "manifest.json") << "{}";
        return root / where;
    }
};

// Folders are added from the lowest priority to the highest and none is removed, so each find()
// must prefer the new one over all the earlier ones.
TEST(AssetsFolder, FirstFolderWithTheScenesWins) {
    Folders f;
    const fs::path program = f.root / "usr/bin/qagame";
    const fs::path source = f.root / "src/assets";
    // A colon-separated list in which a comes before b: b is filled first and found, then a takes
    // over.
    const std::string dirs = (f.root / "a").string() + ":" + (f.root / "b").string();
    const auto find = [&] {
        return findAssetsFolder(program, source, nullptr, (f.root / "home").c_str(), dirs.c_str());
    };
    EXPECT_EQ(find(), f.root / "usr/share/qagame/assets") << "none: the installed place, reported missing";
    const auto second = f.assets("b/qagame/assets");
    EXPECT_EQ(find(), second);
    const auto first = f.assets("a/qagame/assets");
    EXPECT_EQ(find(), first);
    const auto home = f.assets("home/.local/share/qagame/assets");
    EXPECT_EQ(find(), home) << "XDG_DATA_HOME unset: HOME's .local/share";
    const auto built = f.assets("src/assets");
    EXPECT_EQ(find(), built) << "a build's program takes its source tree's";
    const auto installed = f.assets("usr/share/qagame/assets");
    EXPECT_EQ(find(), installed);
    const auto beside = f.assets("usr/bin/assets");
    EXPECT_EQ(find(), beside);
    // The program's place decides the fallback: elsewhere/bin/qagame gives
    // elsewhere/share/qagame/assets, which is returned although it does not exist.
    EXPECT_EQ(
        findAssetsFolder(f.root / "elsewhere/bin/qagame", f.root / "none", f.root.c_str(), nullptr, "/nonexistent"),
        f.root / "elsewhere/share/qagame/assets")
        << "XDG_DATA_HOME itself is searched, and nothing under it here";
}

}  // namespace
}  // namespace qa
