#pragma once
// Plays the scene's sound requests through SDL2_mixer: every `<folder>/<clip>.mp3` is loaded
// when the player is made, so playing never touches the disk during a frame. Without an audio
// output (a server, a virtual display in CI) it says so once and stays silent; a sound is never
// a reason to fail. Main thread; owns the mixer and its chunks.

#include <SDL_mixer.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>

namespace qa::frontend {

class SoundPlayer {
public:
    explicit SoundPlayer(const std::filesystem::path& folder);
    ~SoundPlayer();
    SoundPlayer(const SoundPlayer&) = delete;
    SoundPlayer& operator=(const SoundPlayer&) = delete;

    void play(const std::string& clip);

private:
    void load(const std::filesystem::path& folder);

    bool subsystem_ = false;
    bool open_ = false;
    std::map<std::string, Mix_Chunk*> chunks_;
    std::set<std::string> reportedMissing_;
};

}  // namespace qa::frontend
