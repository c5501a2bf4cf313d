/*
 * Loads a folder's clips into memory and plays them by file name without the extension. The
 * constructor starts SDL's audio, then the mixer, and loads clips only if both worked. The two
 * flags record how far it got, so play can return early and the destructor undoes only what
 * succeeded.
 */
#include "frontend/SoundPlayer.h"

#include "platform/core/Log.h"

#include <SDL.h>

namespace qa::frontend {

SoundPlayer::SoundPlayer(const std::filesystem::path& folder) {
    subsystem_ = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
    open_ = subsystem_ && Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) == 0;
    if (!open_) {
        log().info("no audio output ({}); sounds are off", SDL_GetError());
        return;
    }
    load(folder);
}

SoundPlayer::~SoundPlayer() {
    // Chunks are freed while the mixer is still open; without an open mixer the map is empty.
    for (auto& [clip, chunk] : chunks_) Mix_FreeChunk(chunk);
    if (open_) Mix_CloseAudio();
    if (subsystem_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void SoundPlayer::load(const std::filesystem::path& folder) {
    std::error_code error;
    for (auto& entry : std::filesystem::directory_iterator(folder, error)) {
        if (entry.path().extension() != ".mp3") continue;
        // Mix_LoadWAV reads any format the mixer decodes, MP3 included, despite its name.
        if (Mix_Chunk* chunk = Mix_LoadWAV(entry.path().c_str()))
            chunks_[entry.path().stem().string()] = chunk;
        else
            log().error("sound {} cannot be read: {}", entry.path().string(), Mix_GetError());
    }
    if (error) log().error("sound folder {} cannot be read: {}", folder.string(), error.message());
}

void SoundPlayer::play(const std::string& clip) {
    if (!open_) return;
    auto it = chunks_.find(clip);
    if (it == chunks_.end()) {
        // insert reports true only for a new name, so a missing clip is logged once however often
        // it is requested.
        if (reportedMissing_.insert(clip).second) log().error("no sound \"{}\" in the sound folder", clip);
        return;
    }
    // Channel -1 takes a free channel and 0 means no repeat; with every channel busy the sound is
    // dropped.
    Mix_PlayChannel(-1, it->second, 0);
}

}  // namespace qa::frontend
