/*
 * Binds the Canvas interface that SceneRenderer draws with to SDL. Calls that need no conversion
 * are forwarded inline; the others are defined in SdlCanvas.cpp.
 */
#pragma once
// The desktop's canvas: shapes through the Painter, text through the TextRenderer's cached line
// textures, pictures through their textures, all on one SDL renderer (not owned).

#include "frontend/draw/Canvas.h"
#include "frontend/draw/Painter.h"
#include "frontend/draw/PictureTextures.h"
#include "frontend/draw/TextRenderer.h"

namespace qa::frontend {

class SdlCanvas final : public Canvas {
public:
    // The renderer must outlive this object, because the text and picture members destroy their
    // textures when it goes.
    explicit SdlCanvas(SDL_Renderer* renderer);

    void clear(Color color) override;
    void fillRect(const Box& box, Color color) override;
    void fillRounded(const Box& box, float radius, Color color) override;
    bool pictureRounded(const PictureRef& picture, const Box& box, float radius, Color tint) override;
    void shadow(const Box& box, float radius, float softness, Color color, bool hollow) override;
    void line(Point from, Point to, float width, Color color) override;
    void clip(const Box& box) override { painter_.clip(box); }

    bool hasFonts() const override { return text_.available(); }
    // Adds up font metrics without rendering, which suits trying out many sizes; lineWidth()
    // renders the line instead.
    float measure(std::string_view text, int pixels, bool bold) override { return text_.measure(text, pixels, bold); }
    int lineSkip(int pixels, bool bold) override { return text_.lineSkip(pixels, bold); }
    int height(int pixels, bool bold) override { return text_.height(pixels, bold); }
    // The result refers to a cache entry that endFrame() may drop, so it must not be kept beyond
    // the frame.
    const std::vector<std::string>& wrap(const std::string& text, int pixels, bool bold, float maxWidth) override {
        return text_.wrap(text, pixels, bold, maxWidth);
    }
    float lineWidth(const std::string& line, int pixels, bool bold) override;
    void text(const std::string& line, int pixels, bool bold, Point at, Color color) override;

    void endFrame() override;

private:
    // The members share the renderer but keep separate state; the painter has no part in
    // endFrame().
    Painter painter_;
    TextRenderer text_;
    PictureTextures pictures_;
};

}  // namespace qa::frontend
