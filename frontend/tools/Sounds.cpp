#include "Drawings.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <memory>
#include <numbers>
#include <vector>

#include <lame/lame.h>

namespace qa::tools {
namespace {

constexpr int kRate = 44100;
constexpr double kTau = 2 * std::numbers::pi;

using Samples = std::vector<double>;

Samples silence(double seconds) { return Samples(static_cast<std::size_t>(seconds * kRate), 0.0); }

// A struck bell: a few inharmonic partials dying away, with a short attack against clicks.
void bell(Samples& out, double start, double frequency, double level, double decay) {
    // Each pair is a multiple of the base frequency and its level.
    const double partials[][2] = {{1.0, 1.0}, {2.0, 0.32}, {3.01, 0.12}, {4.2, 0.05}};
    auto first = static_cast<std::size_t>(start * kRate);
    for (std::size_t i = first; i < out.size(); ++i) {
        double t = static_cast<double>(i - first) / kRate;
        // The attack lasts 4 ms, about 176 samples; after `decay` seconds the second factor is
        // down to 1/e. The voice rings until the buffer ends.
        double envelope = std::min(1.0, t / 0.004) * std::exp(-t / decay);
        double v = 0;
        // The extra decay grows with the partial's multiple, so high partials fade first and the
        // tone mellows.
        for (auto& p : partials) v += p[1] * std::sin(kTau * frequency * p[0] * t) * std::exp(-t * p[0] * 0.6);
        out[i] += level * envelope * v;
    }
}

// A soft square (odd harmonics only) between `start` and `start + length`.
void beep(Samples& out, double start, double length, double frequency, double level) {
    auto first = static_cast<std::size_t>(start * kRate);
    auto count = static_cast<std::size_t>(length * kRate);
    for (std::size_t k = 0; k < count && first + k < out.size(); ++k) {
        double t = static_cast<double>(k) / kRate;
        // Rises over 8 ms and falls over the last 12, against clicks: in a 0.15 s beep, t = 0.144
        // gives 0.5.
        double edge = std::min({1.0, t / 0.008, (length - t) / 0.012});
        double v = std::sin(kTau * frequency * t) + std::sin(3 * kTau * frequency * t) / 3 +
                   std::sin(5 * kTau * frequency * t) / 8;
        out[first + k] += level * std::max(0.0, edge) * v;
    }
}

// MP3 (mono, VBR), which SDL2_mixer on the desktop and every phone's browser decode alike;
// normalised to `peak` of full scale. The first frame carries the encoder's tag, from which
// decoders learn the encoder's delay and padding and play the sound without added silence.
bool writeMp3(const std::filesystem::path& file, const Samples& samples, double peak) {
    double most = 1e-9;
    for (double s : samples) most = std::max(most, std::abs(s));
    std::vector<short> pcm;
    for (double s : samples)
        pcm.push_back(static_cast<short>(std::lround(std::clamp(s / most * peak, -1.0, 1.0) * 32767)));
    std::unique_ptr<lame_global_flags, int (*)(lame_global_flags*)> lame(lame_init(), lame_close);
    if (!lame) return false;
    lame_set_in_samplerate(lame.get(), kRate);
    lame_set_num_channels(lame.get(), 1);
    lame_set_mode(lame.get(), MONO);
    lame_set_VBR(lame.get(), vbr_default);
    lame_set_VBR_quality(lame.get(), 2);
    lame_set_quality(lame.get(), 2);
    lame_set_bWriteVbrTag(lame.get(), 1);
    if (lame_init_params(lame.get()) < 0) return false;
    std::vector<unsigned char> out(pcm.size() * 5 / 4 + 7200 + 7200);
    const int coded = lame_encode_buffer(lame.get(), pcm.data(), nullptr, static_cast<int>(pcm.size()), out.data(),
                                         static_cast<int>(out.size()));
    if (coded < 0) return false;
    const int flushed = lame_encode_flush(lame.get(), out.data() + coded, static_cast<int>(out.size()) - coded);
    if (flushed < 0) return false;
    out.resize(static_cast<std::size_t>(coded + flushed));
    unsigned char tag[2880];
    const std::size_t tagBytes = lame_get_lametag_frame(lame.get(), tag, sizeof tag);
    if (tagBytes > out.size()) return false;
    std::copy_n(tag, tagBytes, out.begin());
    std::filesystem::create_directories(file.parent_path());
    std::ofstream f(file, std::ios::binary);
    f.write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size()));
    return static_cast<bool>(f);
}

}  // namespace

bool makeSounds(const std::filesystem::path& sounds) {
    // The reveal: a rising C major arpeggio of bells with a high sparkle on top.
    auto open = silence(1.1);
    const double notes[] = {1046.5, 1318.5, 1568.0, 2093.0};
    for (int i = 0; i < 4; ++i) bell(open, 0.07 * i, notes[i], 1.0 - 0.12 * i, 0.32 + 0.05 * i);
    bell(open, 0.30, 3136.0, 0.25, 0.25);

    // The alert: high-low, twice.
    auto warning = silence(0.72);
    for (int i = 0; i < 2; ++i) {
        beep(warning, 0.36 * i, 0.15, 880.0, 1.0);
        beep(warning, 0.36 * i + 0.17, 0.15, 660.0, 1.0);
    }
    bool ok = writeMp3(sounds / "open.mp3", open, 0.7);
    return writeMp3(sounds / "warning.mp3", warning, 0.6) && ok;
}

}  // namespace qa::tools
