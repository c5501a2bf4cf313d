#include "frontend/draw/TextRenderer.h"

#include "platform/core/Log.h"

#include <fontconfig/fontconfig.h>

#include <functional>

namespace qa::frontend {
namespace {

// Entries unused for this many frames (five seconds at 60 fps) are dropped.
constexpr std::uint64_t kKeepFrames = 300;
constexpr int kMinPixels = 6;

}  // namespace

std::optional<FontFile> findCjkFont(bool bold) {
    if (!FcInit()) return std::nullopt;
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>("Noto Sans CJK SC"));
    FcPatternAddString(pattern, FC_LANG, reinterpret_cast<const FcChar8*>("zh-cn"));
    FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    std::optional<FontFile> found;
    FcChar8* file = nullptr;
    int index = 0;
    if (match && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch) {
        FcPatternGetInteger(match, FC_INDEX, 0, &index);
        found = FontFile{reinterpret_cast<const char*>(file), index};
    }
    if (match) FcPatternDestroy(match);
    FcPatternDestroy(pattern);
    return found;
}

std::size_t TextRenderer::KeyHash::operator()(const Key& k) const {
    return std::hash<std::string>{}(k.text) ^ (std::hash<int>{}(k.pixels * 2 + (k.bold ? 1 : 0)) << 1) ^
           (std::hash<int>{}(k.width) << 7);
}

TextRenderer::TextRenderer(SDL_Renderer* renderer)
    : renderer_(renderer), regular_(findCjkFont(false)), bold_(findCjkFont(true)) {
    if (!regular_)
        log().error("no font found through fontconfig for Simplified Chinese; texts are not drawn");
    else
        log().info("font: {} (face {})", regular_->path.string(), regular_->index);
    if (!bold_) bold_ = regular_;
}

TextRenderer::~TextRenderer() {
    for (auto& [key, entry] : textures_)
        if (entry.line.texture) SDL_DestroyTexture(entry.line.texture);
    for (auto& [key, entry] : fonts_)
        if (entry.font) TTF_CloseFont(entry.font);
}

TTF_Font* TextRenderer::font(int pixels, bool bold) {
    pixels = std::max(kMinPixels, pixels);
    auto [it, fresh] = fonts_.try_emplace({pixels, bold});
    it->second.used = frame_;
    if (!fresh || !regular_) return it->second.font;
    auto& file = bold ? *bold_ : *regular_;
    it->second.font = TTF_OpenFontIndex(file.path.c_str(), pixels, file.index);
    if (!it->second.font)
        log().error("font {} cannot be opened at {} px: {}", file.path.string(), pixels, TTF_GetError());
    else
        TTF_SetFontHinting(it->second.font, TTF_HINTING_LIGHT);
    return it->second.font;
}

float TextRenderer::measure(std::string_view text, int pixels, bool bold) {
    auto* f = font(pixels, bold);
    if (!f || text.empty()) return 0;
    int w = 0, h = 0;
    std::string copy(text);
    TTF_SizeUTF8(f, copy.c_str(), &w, &h);
    return static_cast<float>(w);
}

int TextRenderer::lineSkip(int pixels, bool bold) {
    auto* f = font(pixels, bold);
    return f ? TTF_FontLineSkip(f) : pixels;
}

int TextRenderer::height(int pixels, bool bold) {
    auto* f = font(pixels, bold);
    return f ? TTF_FontHeight(f) : pixels;
}

const std::vector<std::string>& TextRenderer::wrap(const std::string& text, int pixels, bool bold, float maxWidth) {
    Key key{text, pixels, bold, static_cast<int>(maxWidth)};
    auto it = wraps_.find(key);
    if (it == wraps_.end()) {
        auto measureHere = [&](std::string_view s) { return measure(s, pixels, bold); };
        it = wraps_.emplace(std::move(key), Wrapped{wrapText(text, maxWidth, measureHere), frame_}).first;
    }
    it->second.used = frame_;
    return it->second.lines;
}

RenderedLine TextRenderer::line(const std::string& text, int pixels, bool bold) {
    Key key{text, pixels, bold, 0};
    auto it = textures_.find(key);
    if (it == textures_.end()) {
        RenderedLine rendered;
        auto* f = font(pixels, bold);
        if (f && !text.empty()) {
            if (SDL_Surface* surface = TTF_RenderUTF8_Blended(f, text.c_str(), SDL_Color{255, 255, 255, 255})) {
                rendered = RenderedLine{SDL_CreateTextureFromSurface(renderer_, surface), surface->w, surface->h};
                SDL_FreeSurface(surface);
                if (rendered.texture) SDL_SetTextureBlendMode(rendered.texture, SDL_BLENDMODE_BLEND);
            }
        }
        it = textures_.emplace(std::move(key), Texture{rendered, frame_}).first;
    }
    it->second.used = frame_;
    return it->second.line;
}

void TextRenderer::endFrame() {
    ++frame_;
    if (frame_ % 60 != 0) return;
    // Drops the entries not used for kKeepFrames, freeing what each one holds.
    auto dropUnused = [this](auto& cache, auto release) {
        std::erase_if(cache, [&](const auto& entry) {
            if (frame_ - entry.second.used <= kKeepFrames) return false;
            release(entry.second);
            return true;
        });
    };
    dropUnused(textures_, [](const auto& e) { if (e.line.texture) SDL_DestroyTexture(e.line.texture); });
    dropUnused(wraps_, [](const auto&) {});
    dropUnused(fonts_, [](const auto& e) { if (e.font) TTF_CloseFont(e.font); });
}

}  // namespace qa::frontend
