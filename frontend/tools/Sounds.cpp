/*
 * Synthesises two short sounds as lists of doubles and writes them as WAV files. makeSounds()
 * starts from silence of the wanted length, and bell() and beep() add their voices into it, so
 * overlapping notes sum and may pass 1.0 on the way. writeWav() then scales the whole by its
 * loudest sample, which makes the levels given to the voices relative to one another only.
 */
#include "Drawings.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <numbers>
#include <vector>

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

// Low byte first, as WAV requires, whatever the host's byte order.
void put16(std::ofstream& f, std::uint16_t v) {
    char b[2] = {static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)};
    f.write(b, 2);
}

void put32(std::ofstream& f, std::uint32_t v) {
    put16(f, static_cast<std::uint16_t>(v & 0xFFFF));
    put16(f, static_cast<std::uint16_t>(v >> 16));
}

// 16-bit mono PCM, normalised to `peak` of full scale.
bool writeWav(const std::filesystem::path& file, Samples samples, double peak) {
    // Not zero, so pure silence divides cleanly and stays silent.
    double most = 1e-9;
    for (double s : samples) most = std::max(most, std::abs(s));
    std::filesystem::create_directories(file.parent_path());
    std::ofstream f(file, std::ios::binary);
    if (!f) return false;
    auto bytes = static_cast<std::uint32_t>(samples.size() * 2);
    f.write("RIFF", 4);
    // The size of what follows this field: 4 for "WAVE", 24 for the format chunk, 8 for the data
    // chunk's header, then the samples.
    put32(f, 36 + bytes);
    f.write("WAVEfmt ", 8);
    put32(f, 16);
    put16(f, 1);  // PCM
    put16(f, 1);  // mono
    put32(f, kRate);
    put32(f, kRate * 2);
    put16(f, 2);
    put16(f, 16);
    f.write("data", 4);
    put32(f, bytes);
    for (double s : samples) {
        // With a peak of 0.7 the loudest sample becomes 22937.
        auto v = static_cast<std::int16_t>(std::lround(std::clamp(s / most * peak, -1.0, 1.0) * 32767));
        put16(f, static_cast<std::uint16_t>(v));
    }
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
    // Beeps run 0 to 0.15, 0.17 to 0.32, 0.36 to 0.51 and 0.53 to 0.68 s, so they don't overlap
    // and the last ends inside the buffer.
    for (int i = 0; i < 2; ++i) {
        beep(warning, 0.36 * i, 0.15, 880.0, 1.0);
        beep(warning, 0.36 * i + 0.17, 0.15, 660.0, 1.0);
    }
    bool ok = writeWav(sounds / "open.wav", open, 0.7);
    return writeWav(sounds / "warning.wav", warning, 0.6) && ok;
}

}  // namespace qa::tools
