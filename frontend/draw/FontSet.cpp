/*
 * Finds installed fonts through fontconfig and cuts UTF-8 text into stretches that one SDL_ttf
 * face can draw. runs() takes the text a cluster at a time: colourFaceFor() may claim the whole
 * cluster, otherwise faceFor() chooses for each character. Both keep the font files they looked
 * up, misses included, for the life of the set, while open() keeps opened faces by file and size.
 * open() stamps a face with now_, which age() sets before closing stale faces, so a TTF_Font
 * pointer must not be held across an age() call that may drop it.
 */
#include "frontend/draw/FontSet.h"

#include "platform/core/Log.h"
#include "platform/core/Utf8.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <functional>

namespace qa::frontend {
namespace {

// Smallest size a face is opened at. colourFaceFor() asks for size 0 and so gets this one,
// whatever the text's size.
constexpr int kMinPixels = 6;
// How tall an emoji stands against the text's size: the colour font's own proportion of its
// line to its em, so an emoji sits in a line of text as its designers drew it.
constexpr float kEmojiHeight = 1.17f;
constexpr char32_t kEmojiStyle = 0xFE0F;

// The font fontconfig picks for `pattern` (which it takes), when `accept` takes it as well.
std::optional<FontFile> matchFont(FcPattern* pattern, const std::function<bool(FcPattern*)>& accept) {
    // FcFontMatch expects both substitutions to have been applied to the pattern first.
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    std::optional<FontFile> found;
    FcChar8* file = nullptr;
    int index = 0;
    // FcFontMatch returns the nearest font even when it misses part of the pattern, so `accept`
    // has to check what was really found.
    if (match && accept(match) && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch) {
        FcPatternGetInteger(match, FC_INDEX, 0, &index);
        // `file` points into `match`, so the path is copied here, before the match is destroyed.
        found = FontFile{reinterpret_cast<const char*>(file), index};
    }
    if (match) FcPatternDestroy(match);
    FcPatternDestroy(pattern);
    return found;
}

// A font that does not state the property gives false for either value of `wanted`.
bool has(FcPattern* font, const char* property, bool wanted) {
    FcBool value = FcFalse;
    return FcPatternGetBool(font, property, 0, &value) == FcResultMatch && (value == FcTrue) == wanted;
}

}  // namespace

std::optional<FontFile> findCjkFont(bool bold) {
    if (!FcInit()) return std::nullopt;
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>("Noto Sans CJK SC"));
    FcPatternAddString(pattern, FC_LANG, reinterpret_cast<const FcChar8*>("zh-cn"));
    FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    // Takes whatever fontconfig ranks first: the family name above is a preference, not a
    // condition.
    return matchFont(pattern, [](FcPattern*) { return true; });
}

namespace {

// A font that has `c`: a scalable single-colour one (shapes to be tinted) or a colour one.
std::optional<FontFile> fontWith(char32_t c, bool colour) {
    if (!FcInit()) return std::nullopt;
    FcPattern* pattern = FcPatternCreate();
    FcCharSet* wanted = FcCharSetCreate();
    FcCharSetAddChar(wanted, c);
    FcPatternAddCharSet(pattern, FC_CHARSET, wanted);
    // The pattern holds its own reference to the set, so ours can be released at once.
    FcCharSetDestroy(wanted);
    // Colour fonts may hold only fixed-size bitmaps, so scalability is asked of outline fonts
    // alone.
    if (!colour) FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    FcPatternAddBool(pattern, FC_COLOR, colour ? FcTrue : FcFalse);
    return matchFont(pattern, [c, colour](FcPattern* font) {
        FcCharSet* chars = nullptr;
        return FcPatternGetCharSet(font, FC_CHARSET, 0, &chars) == FcResultMatch && FcCharSetHasChar(chars, c) &&
               (colour || has(font, FC_SCALABLE, true)) && has(font, FC_COLOR, true) == colour;
    });
}

}  // namespace

std::optional<FontFile> findFontWith(char32_t c) { return fontWith(c, false); }

std::optional<FontFile> findColourFontWith(char32_t c) { return fontWith(c, true); }

FontSet::FontSet() : regular_(findCjkFont(false)), bold_(findCjkFont(true)) {
    if (!regular_)
        log().error("no font found through fontconfig for Simplified Chinese; texts are not drawn");
    else
        log().info("font: {} (face {})", regular_->path.string(), regular_->index);
    // From here on, a set regular_ implies a set bold_, which primary() relies on when it
    // dereferences either after checking only available().
    if (!bold_) bold_ = regular_;
}

// Must run before TTF_Quit, since closing a face needs the library. Entries whose font failed to
// open hold null.
FontSet::~FontSet() {
    for (auto& [key, face] : faces_)
        if (face.font) TTF_CloseFont(face.font);
}

TTF_Font* FontSet::open(const FontFile& file, int pixels) {
    // The key uses the clamped size, so requests for 4 and 6 pixels share one entry.
    auto [it, fresh] = faces_.try_emplace({file, std::max(kMinPixels, pixels)});
    it->second.used = now_;
    // A failed open stays cached as null: it is logged once and not retried until age() drops the
    // entry.
    if (!fresh) return it->second.font;
    it->second.font = TTF_OpenFontIndex(file.path.c_str(), it->first.second, file.index);
    if (!it->second.font)
        log().error("font {} cannot be opened at {} px: {}", file.path.string(), it->first.second, TTF_GetError());
    else
        TTF_SetFontHinting(it->second.font, TTF_HINTING_LIGHT);
    return it->second.font;
}

TTF_Font* FontSet::primary(int pixels, bool bold) {
    return available() ? open(bold ? *bold_ : *regular_, pixels) : nullptr;
}

// An empty result is stored too, so a character no font has costs one fontconfig search. The
// returned reference survives later insertions, as unordered_map does not move its elements.
const std::optional<FontFile>& FontSet::fallbackFor(char32_t c) {
    auto it = fallbacks_.find(c);
    if (it == fallbacks_.end()) it = fallbacks_.emplace(c, findFontWith(c)).first;
    return it->second;
}

TTF_Font* FontSet::faceFor(char32_t c, TTF_Font* primary, int pixels) {
    if (TTF_GlyphIsProvided32(primary, c)) return primary;
    if (auto& fallback = fallbackFor(c)) {
        TTF_Font* face = open(*fallback, pixels);
        // Checked again on the opened face, since the file may fail to open or lack the glyph in
        // SDL_ttf's view.
        if (face && TTF_GlyphIsProvided32(face, c)) return face;
    }
    // No font has it: the CJK face draws its box, or nothing for an invisible format character.
    return primary;
}

// The colour face for an emoji cluster: one whose first character the CJK face lacks, or that
// asks for emoji style. A colour font is opened at one size: its pictures come in one size.
TTF_Font* FontSet::colourFaceFor(std::string_view cluster, TTF_Font* primary) {
    char32_t first = utf8::decodeAt(cluster, 0);
    bool emojiStyle = false;
    for (std::size_t at = 0; at < cluster.size(); at = utf8::next(cluster, at))
        emojiStyle = emojiStyle || utf8::decodeAt(cluster, at) == kEmojiStyle;
    // Plain ASCII stays text unless the style character follows: "1" alone returns here, "1" with
    // U+FE0F goes on to the colour lookup.
    if (first < 0x80 && !emojiStyle) return nullptr;
    if (!emojiStyle && TTF_GlyphIsProvided32(primary, first)) return nullptr;
    auto it = colourFallbacks_.find(first);
    if (it == colourFallbacks_.end()) it = colourFallbacks_.emplace(first, findColourFontWith(first)).first;
    if (!it->second) return nullptr;
    TTF_Font* face = open(*it->second, 0);
    // Only the first character is checked; the rest of the sequence is left to the same face.
    return face && TTF_GlyphIsProvided32(face, first) ? face : nullptr;
}

std::vector<FontRun> FontSet::runs(std::string_view text, int pixels, bool bold) {
    std::vector<FontRun> out;
    TTF_Font* base = primary(pixels, bold);
    if (!base) return out;
    auto append = [&](TTF_Font* face, std::string_view part, bool colour) {
        // Neighbouring pieces with the same face join one run, so its scale is worked out only
        // once. For 20 px text and a colour face 100 px high it is 1.17 * 20 / 100 = 0.234.
        if (out.empty() || out.back().font != face) {
            float scale = colour ? kEmojiHeight * static_cast<float>(std::max(kMinPixels, pixels)) /
                                       static_cast<float>(std::max(1, TTF_FontHeight(face)))
                                 : 1;
            out.push_back(FontRun{face, {}, colour, scale});
        }
        out.back().text.append(part);
    };
    for (std::size_t at = 0; at < text.size();) {
        std::size_t end = utf8::nextCluster(text, at);
        if (TTF_Font* colour = colourFaceFor(text.substr(at, end - at), base)) {
            append(colour, text.substr(at, end - at), true);
            at = end;
            continue;
        }
        // Without a colour face the cluster is split by character, so a base and its mark can land
        // in different runs.
        for (; at < end; at = utf8::next(text, at))
            append(faceFor(utf8::decodeAt(text, at), base, pixels), text.substr(at, utf8::next(text, at) - at), false);
    }
    return out;
}

// Frame numbers must not go backwards: the subtraction is unsigned, so a smaller one would wrap
// and close faces still in use. With frame 100 and keepFrames 60, a face last used in frame 40
// stays and one from 39 is closed.
void FontSet::age(std::uint64_t frame, std::uint64_t keepFrames) {
    now_ = frame;
    std::erase_if(faces_, [&](const auto& entry) {
        if (frame - entry.second.used <= keepFrames) return false;
        if (entry.second.font) TTF_CloseFont(entry.second.font);
        return true;
    });
}

}  // namespace qa::frontend
