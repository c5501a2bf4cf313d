/*
 * Finds fonts through fontconfig and keeps the SDL_ttf faces opened from them, one per file, face
 * index and pixel size. Text goes through runs(), which takes the primary face, picks a face for
 * each character and joins neighbours that share one. Font choices per character are kept as long
 * as the FontSet, while opened faces live until age() finds them unused. Returned face pointers
 * are therefore good only until age() or the destructor closes them.
 */
#include "frontend/draw/FontSet.h"

#include "platform/core/Log.h"
#include "platform/core/Utf8.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <functional>

namespace qa::frontend {
namespace {

// Smaller requests are raised to this in open(), so 3 px and 6 px share one face.
constexpr int kMinPixels = 6;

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
    // FcFontMatch returns the nearest font, not necessarily a fitting one, hence `accept`. The
    // string belongs to `match`, so the path is copied before the pattern is destroyed.
    if (match && accept(match) && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch) {
        FcPatternGetInteger(match, FC_INDEX, 0, &index);
        found = FontFile{reinterpret_cast<const char*>(file), index};
    }
    if (match) FcPatternDestroy(match);
    FcPatternDestroy(pattern);
    return found;
}

// A property the font does not state gives false whichever value is wanted, so `!has(font,
// FC_COLOR, true)` also accepts fonts silent about colour.
bool has(FcPattern* font, const char* property, bool wanted) {
    FcBool value = FcFalse;
    return FcPatternGetBool(font, property, 0, &value) == FcResultMatch && (value == FcTrue) == wanted;
}

}  // namespace

std::optional<FontFile> findCjkFont(bool bold) {
    if (!FcInit()) return std::nullopt;
    // The family is a preference: the accepting predicate takes whatever font fontconfig ranks
    // nearest.
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>("Noto Sans CJK SC"));
    FcPatternAddString(pattern, FC_LANG, reinterpret_cast<const FcChar8*>("zh-cn"));
    FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    return matchFont(pattern, [](FcPattern*) { return true; });
}

std::optional<FontFile> findFontWith(char32_t c) {
    if (!FcInit()) return std::nullopt;
    FcPattern* pattern = FcPatternCreate();
    FcCharSet* wanted = FcCharSetCreate();
    FcCharSetAddChar(wanted, c);
    FcPatternAddCharSet(pattern, FC_CHARSET, wanted);
    // The pattern holds its own reference to the set, so ours can go now.
    FcCharSetDestroy(wanted);
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    FcPatternAddBool(pattern, FC_COLOR, FcFalse);
    // Lines are rendered white and tinted, which a colour (bitmap) emoji font cannot follow.
    return matchFont(pattern, [c](FcPattern* font) {
        FcCharSet* chars = nullptr;
        return FcPatternGetCharSet(font, FC_CHARSET, 0, &chars) == FcResultMatch && FcCharSetHasChar(chars, c) &&
               has(font, FC_SCALABLE, true) && !has(font, FC_COLOR, true);
    });
}

FontSet::FontSet() : regular_(findCjkFont(false)), bold_(findCjkFont(true)) {
    if (!regular_)
        log().error("no font found through fontconfig for Simplified Chinese; texts are not drawn");
    else
        log().info("font: {} (face {})", regular_->path.string(), regular_->index);
    // From here on bold_ is set whenever regular_ is, which primary() relies on when it
    // dereferences either.
    if (!bold_) bold_ = regular_;
}

FontSet::~FontSet() {
    for (auto& [key, face] : faces_)
        if (face.font) TTF_CloseFont(face.font);
}

TTF_Font* FontSet::open(const FontFile& file, int pixels) {
    // A face that failed to open stays as a null entry, so it is neither retried nor logged again
    // until age() drops it.
    auto [it, fresh] = faces_.try_emplace({file, std::max(kMinPixels, pixels)});
    it->second.used = now_;
    if (!fresh) return it->second.font;
    it->second.font = TTF_OpenFontIndex(file.path.c_str(), it->first.second, file.index);
    if (!it->second.font)
        log().error("font {} cannot be opened at {} px: {}", file.path.string(), it->first.second, TTF_GetError());
    else
        TTF_SetFontHinting(it->second.font, TTF_HINTING_LIGHT);
    return it->second.font;
}

TTF_Font* FontSet::primary(int pixels, bool bold) { return available() ? open(bold ? *bold_ : *regular_, pixels) : nullptr; }

const std::optional<FontFile>& FontSet::fallbackFor(char32_t c) {
    auto it = fallbacks_.find(c);
    // Misses are stored too, so fontconfig is searched once per character.
    if (it == fallbacks_.end()) it = fallbacks_.emplace(c, findFontWith(c)).first;
    return it->second;
}

TTF_Font* FontSet::faceFor(char32_t c, TTF_Font* primary, int pixels) {
    if (TTF_GlyphIsProvided32(primary, c)) return primary;
    if (auto& fallback = fallbackFor(c)) {
        TTF_Font* face = open(*fallback, pixels);
        if (face && TTF_GlyphIsProvided32(face, c)) return face;
    }
    // No font has it: the CJK face draws its box, or nothing for an invisible format character.
    return primary;
}

std::vector<FontRun> FontSet::runs(std::string_view text, int pixels, bool bold) {
    std::vector<FontRun> out;
    TTF_Font* base = primary(pixels, bold);
    if (!base) return out;
    for (std::size_t at = 0; at < text.size();) {
        std::size_t next = utf8::next(text, at);
        TTF_Font* face = faceFor(utf8::decodeAt(text, at), base, pixels);
        // Two letters, a symbol only a fallback has and another letter give three runs.
        if (out.empty() || out.back().font != face) out.push_back(FontRun{face, {}});
        out.back().text.append(text.substr(at, next - at));
        at = next;
    }
    return out;
}

void FontSet::age(std::uint64_t frame, std::uint64_t keepFrames) {
    now_ = frame;
    std::erase_if(faces_, [&](const auto& entry) {
        // With `keepFrames` 10, a face used in frame 5 survives frame 15 and is closed in 16.
        // Frame numbers must not go backwards, as the unsigned difference would wrap and close the
        // face.
        if (frame - entry.second.used <= keepFrames) return false;
        if (entry.second.font) TTF_CloseFont(entry.second.font);
        return true;
    });
}

}  // namespace qa::frontend
