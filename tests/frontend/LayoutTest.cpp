// Every screen of the game filled with the longest texts its fields and sources allow, placed in
// both layouts and fitted with the game's own fonts (no window: the fonts measure without one).
// A text fails when its drawn extent leaves its box or the screen, when a text that must be read
// whole is cut, or when two texts of one screen overlap. A screen is one full-screen layer (a
// canvas, a notice) with everything in it shown at once; its layers above are screens of their
// own. Two texts or controls at exactly the same box are alternatives shown one at a time (the
// ready and answering marks, the start and edit buttons, the pages of the tutorial) and are not
// compared.
//
// On a phone's page (CSS pixels; the letterbox's scale turns reference units into them) every
// text and control must also be large enough to read and to hit: body text set at 16 px at
// least, secondary text (the small lines of a card or a list row) at 13 px (a text with a line
// limit is cut at its size; a text that must be read whole, shrunk for the longest ones, never
// under those 13 px),
// a field's own text at least 16 px (the browser zooms the page into a smaller one), controls
// at least 44x44 px with 8 px between neighbours.

#include "frontend/draw/TextRenderer.h"
#include "frontend/model/Letterbox.h"
#include "frontend/model/Placement.h"
#include "frontend/model/TextFit.h"
#include "launcher/GameRegistry.h"
#include "platform/account/StandIns.h"
#include "platform/core/Registry.h"
#include "platform/core/Scene.h"
#include "platform/core/SceneLoader.h"
#include "platform/core/SceneObject.h"
#include "platform/core/Utf8.h"
#include "platform/device/Device.h"
#include "platform/settings/Settings.h"
#include "questions/Rows.h"
#include "tests/Skip.h"

#include <SDL_ttf.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <set>

namespace qa::frontend::test {
namespace {

std::string repeat(std::string_view unit, std::size_t times) {
    std::string text;
    for (std::size_t i = 0; i < times; ++i) text += unit;
    return text;
}

// The widest characters the game's texts hold are the ideographs, all of one width.
std::string longest(std::size_t characters) { return repeat("嘉", characters); }

std::string longestRow(std::span<const std::string_view> rows) {
    return std::string(
        *std::max_element(rows.begin(), rows.end(), [](auto a, auto b) { return utf8::length(a) < utf8::length(b); }));
}

struct Limits {
    std::size_t name, signature, roomName, answer;
};

// The texts code puts into labels the scenes leave empty, at their longest.
struct LongestTexts {
    LongestTexts(const Limits& limits, std::string question, std::size_t personalCount) {
        auto name = longest(limits.name), answer = longest(limits.answer), room = longest(limits.roomName);
        auto count = std::to_string(personalCount) + "/" + std::to_string(personalCount);
        auto notice = std::string("回房间失败，正连接服务器，请点击确定");
        byName = {
            {"roomName", room},
            {"roomSize", "6人"},
            {"EntryWay", "条件匹配"},
            {"Question", question},
            {"PeopleName", name},
            {"Sex", "未知"},
            {"Signature", longest(limits.signature)},
            {"Collection", count},
            {"getQuestionConfirm", question},
            {"AnswerQuestionText", question},
            {"ShowAnswersQuestion", question},
            {"WhichName", name},
            {"ShowAnswer", name + " : " + answer},
            {"WarningText", notice},
            {"TipText", notice},
            {"Text", notice},
            {"WelcomeText", "欢迎！" + name},
            {"CollectionShow", count},
            {"QuestionText", question},
            {"AnswerText", question + "\n\n" + answer},
            {"DateTime", "2026年12月31日 21:05"},
            {"Countdown", "20 秒"},
            {"RoomName", "房名：" + room},
            {"Answer", name + " 答 ： " + question},
            {"Detail/Question", question},
            {"Detail/Answer", "房主： " + name + "\n房间人数： 6人\n" + name + " : " + answer},
            {"InviteCanvas/Title", "邀请好友加入「" + room + "」"},
            {"InviteCanvas/Message",
             "开启后，和这台电脑连着同一网络（同一个无线网）的玩家，都能用手机扫码或打开链接加入这个房间。\n要开启吗"
             "？"},
            {"Code/Link", "http://255.255.255.255:65535/?room=" + repeat("%E5%98%89", limits.roomName)},
            {"Code/Hint",
             "房间号 "
             "WWWWW（加入房间时也可以输入）\n和这台电脑在同一网络（同一个无线网）里的玩家，用手机扫码或打开链接就能加入"
             "。"},
        };
    }
    // The most specific entry: "Detail/Answer" before "Answer".
    const std::string* find(const SceneObject& o, bool withParentOnly = false) const {
        std::string parentAndName = (o.parent() ? o.parent()->name() + "/" : "") + o.name();
        for (auto& [key, text] : byName)
            if (key == parentAndName) return &text;
        if (withParentOnly) return nullptr;
        for (auto& [key, text] : byName)
            if (key == o.name()) return &text;
        return nullptr;
    }
    std::vector<std::pair<std::string, std::string>> byName;
};

bool isLayer(const SceneObject& o) {
    auto screen = Box::reference(o.scene().orientation());
    auto& r = o.rect;
    return r.x <= 0 && r.y <= 0 && r.w >= screen.w && r.h >= screen.h;
}

const SceneObject* layerOf(const SceneObject& o) {
    for (auto* p = o.parent(); p; p = p->parent())
        if (isLayer(*p)) return p;
    return nullptr;
}

struct DrawnText {
    const SceneObject* object;
    std::string what;  // for the messages
    Box box;           // where the text may go
    Box extent;        // where it is drawn
    float size;        // its own size
    int fitted;        // the size it is drawn at
    bool field;
    bool
        scrolled;  // (partly) scrolled out of its list: in view once the player scrolls        // a field's own text: what the player types
};

// The small lines: a card's details, a list row's date and preview, a link under its code.
bool secondary(const DrawnText& t) {
    static const std::set<std::string> names{"Sex",      "Signature",   "Collection", "Crown",           "Ready",
                                             "Inputing", "roomSize",    "EntryWay",   "DateTime",        "Link",
                                             "Hint",     "StandInNote", "Number",     "ReconnectingLine"};
    auto& o = *t.object;
    bool rowLine =
        o.parent() && o.parent()->name().starts_with("Row") && (o.name() == "Answer" || o.name() == "RoomName");
    return names.contains(o.name()) || rowLine || t.what.starts_with("counter ");
}

bool isControl(const SceneObject& o) { return o.button || o.toggle || o.input || o.dropdown; }

bool within(const SceneObject& o, const SceneObject& ancestor) {
    for (auto* p = o.parent(); p; p = p->parent())
        if (p == &ancestor) return true;
    return false;
}

// The phone-sized pages, and the desktop window; each one's layout follows its shape.
struct Output {
    const char* name;
    float width, height;
    bool phoneSizes;
};
constexpr Output kOutputs[] = {
    {"360x800", 360, 800, true}, {"390x844", 390, 844, true},    {"430x932", 430, 932, true},
    {"844x390", 844, 390, true}, {"1280x720", 1280, 720, false},
};

// Least sizes on a phone, in CSS pixels.
constexpr float kBodyPx = 16, kSecondaryPx = 13, kFieldPx = 16, kTargetPx = 44, kTargetGapPx = 8;

class LayoutTest : public ::testing::Test {
protected:
    // The shipped scenes with the game's bindings, not started: showing a screen here must
    // not wake its controller (a room screen would enter a room).
    void SetUp() override {
        if (TTF_Init() != 0) QA_SKIP() << "no font library: " << TTF_GetError();
        text_ = std::make_unique<TextRenderer>(nullptr);
        if (!text_->available()) QA_SKIP() << "no fonts for the game's texts";
        measures_ = TextMeasures{[this](std::string_view t, int p, bool b) { return text_->measure(t, p, b); },
                                 [this](int p, bool b) { return text_->lineSkip(p, b); },
                                 [this](int p, bool b) { return text_->height(p, b); }};
        std::filesystem::path assets = QA_ASSETS_DIR;
        std::ifstream manifest(assets / "scenes" / "manifest.json");
        std::vector<std::filesystem::path> files;
        auto listed = nlohmann::json::parse(manifest);
        for (auto& file : listed["files"]) files.push_back(assets / "scenes" / file.get<std::string>());
        registerGame(registry_);
        dir_ = std::filesystem::temp_directory_path() / ("qagame-layout-" + std::to_string(::getpid()));
        device_ = std::make_unique<Device>(DeviceOptions{dir_, DeviceClock::Mode::Manual, 1, false, "layout"});
        auto pictures = std::make_shared<PictureCatalog>(assets / "pictures");
        device_->provide<PictureCatalog>(pictures);
        device_->provide<Settings>(std::make_shared<Settings>());
        loadScene(scene(), SceneSources{files, &registry_, pictures.get()});
    }
    void TearDown() override {
        text_.reset();
        moments_.reset();
        device_.reset();
        std::filesystem::remove_all(dir_);
        TTF_Quit();
    }

    Scene& scene() { return device_->scene(); }

    Limits limits() {
        auto limit = [&](const char* path) {
            return static_cast<std::size_t>(scene().require(path).requireInput().characterLimit);
        };
        return Limits{limit("ChangePersonalInformationCanvas/NameInputField"),
                      limit("ChangePersonalInformationCanvas/SignInputField"),
                      limit("CreatRoomCanvas/RoomNameInputfield"), limit("RoomCanvas/AnswerNowCanvas/AnsweringInput")};
    }

    // What the controllers add to the scenes: rows of the personal record (the longest
    // questions, each in a slot of the list as the record makes them) and the moments panel.
    void addSpawned() {
        auto rows = personalRows();
        std::vector<std::string_view> longestFirst(rows.begin(), rows.end());
        std::sort(longestFirst.begin(), longestFirst.end(),
                  [](auto a, auto b) { return utf8::length(a) > utf8::length(b); });
        auto& canvas = scene().require("MyAnswerRecordCanvas");
        auto& rowTemplate = canvas.require("ItemPrefab");
        for (std::size_t i = 0; i < 8; ++i) {
            auto& slot = scene().createChild(canvas.require("content"), "Item (" + std::to_string(i) + ")");
            slot.rect = rowTemplate.rect;
            slot.places = rowTemplate.places;
            auto& row = scene().spawn(rowTemplate, slot);
            row.rect.x = row.rect.y = 0;
            row.require("Text").requireLabel().text = std::string(longestFirst[i]);
        }
        moments_ = std::make_unique<StandInMomentsPanel>(scene());
        moments_->initialise("layout");
        moments_->open(PanelOrientation::Landscape);
    }

    // The labels code fills: those the scenes leave empty, and those named with their parent in
    // the table (a placeholder the code replaces). One the table does not know fails the test
    // rather than passing unchecked.
    void findFillable(SceneObject& o, const LongestTexts& texts) {
        if (o.label && !o.input && !o.dropdown && (o.label->text.empty() || texts.find(o, true))) {
            if (texts.find(o))
                fillable_.push_back(&o);
            else
                ADD_FAILURE() << o.path() << ": no longest text known for this label";
        }
        for (auto& c : o.children()) findFillable(*c, texts);
    }

    void fill(SceneObject& o, const LongestTexts& texts) {
        for (auto* label : fillable_) label->label->text = *texts.find(*label);
        fillInputs(o);
    }

    void fillInputs(SceneObject& o) {
        if (o.input) {
            if (o.input->characterLimit <= 0) ADD_FAILURE() << o.path() << ": a field without a limit";
            o.input->text = longest(static_cast<std::size_t>(o.input->characterLimit));
        }
        for (auto& c : o.children()) fillInputs(*c);
    }

    // The layers, and everything inside them shown; templates stay hidden, as in the game.
    // Sideways (the layout they are found in).
    void collectLayers(SceneObject& o, std::vector<SceneObject*>& layers) {
        if (o.name().ends_with("Prefab")) return;
        if (isLayer(o))
            layers.push_back(&o);
        else if (&o != &scene().root())
            o.setShown(true);
        for (auto& c : o.children()) collectLayers(*c, layers);
    }

    void showOnly(const SceneObject& layer, const std::vector<SceneObject*>& layers) {
        for (auto* l : layers) {
            bool onTheWay = false;
            for (const SceneObject* p = &layer; p; p = p->parent()) onTheWay = onTheWay || p == l;
            l->setShown(onTheWay);
        }
    }

    std::optional<DrawnText> drawn(const Placed& p, const std::string& text, float size, bool bold, Align align,
                                   int maxLines, bool mayCut, const Box& area, bool field = false) {
        if (text.empty()) return std::nullopt;
        int pixels = static_cast<int>(std::lround(size));
        auto fitted = fitText(text, std::floor(area.w), std::floor(area.h), pixels, bold, maxLines, measures_);
        std::string what = p.object->path() + " \"" + utf8::truncate(text, 24) + "...\"";
        if (fitted.cut && !mayCut)
            ADD_FAILURE() << what << ": cut even at " << fitted.pixels << " px in a box of " << area.w << "x" << area.h;
        float x = align == Align::Left    ? area.x
                  : align == Align::Right ? area.right() - fitted.width
                                          : area.x + (area.w - fitted.width) / 2;
        Box extent{x, area.y + (area.h - fitted.height) / 2, fitted.width, fitted.height};
        return DrawnText{p.object, what, area, extent, size, fitted.pixels, field, p.clip.intersect(p.box) != p.box};
    }

    std::vector<DrawnText> textsOf(const Placement& placement, const SceneObject& layer) {
        std::vector<DrawnText> texts;
        for (auto& p : placement.objects()) {
            auto& o = *p.object;
            if (layerOf(o) != &layer || (!o.label && !o.input)) continue;
            auto area = textArea(o, p.box, 1);
            std::optional<DrawnText> t;
            if (o.input) {
                float size = o.label ? o.label->size : std::clamp(p.box.h * 0.45f, 18.0f, 28.0f);
                // A one-line field too full keeps its end in view: cut, as far as this test goes.
                t = drawn(p, o.input->text, size, false, Align::Left, o.input->multiline ? 0 : 1, !o.input->multiline,
                          area, true);
                if (auto counter = drawn(p, remainingText(o), kCounterSize, false, Align::Right, 1, false,
                                         counterArea(o, p.box, 1))) {
                    counter->what = "counter " + counter->what;
                    texts.push_back(*counter);
                }
            } else if (!o.dropdown) {
                t = drawn(p, o.label->text, o.label->size, o.label->bold, o.label->align, o.label->maxLines,
                          o.label->maxLines > 0, area);
            }
            if (t) texts.push_back(*t);
        }
        return texts;
    }

    static std::vector<const Placed*> controlsOf(const Placement& placement, const SceneObject& layer) {
        std::vector<const Placed*> controls;
        for (auto& p : placement.objects())
            if (layerOf(*p.object) == &layer && isControl(*p.object) && p.clip.intersect(p.box) == p.box)
                controls.push_back(&p);
        return controls;
    }

    static bool inside(const Box& inner, const Box& outer) {
        constexpr float slack = 0.5f;
        auto both = inner.intersect(outer);
        return both.w + slack >= inner.w && both.h + slack >= inner.h;
    }

    void check(const std::vector<DrawnText>& texts, const std::vector<const Placed*>& controls) {
        auto screen = Box::reference(scene().orientation());
        for (auto& t : texts) {
            if (!inside(t.extent, t.box))
                ADD_FAILURE() << t.what << ": drawn " << t.extent.w << "x" << t.extent.h << " in a box of " << t.box.w
                              << "x" << t.box.h;
            if (!t.scrolled && !inside(t.box, screen)) ADD_FAILURE() << t.what << ": its box leaves the screen";
        }
        for (auto* c : controls)
            if (!inside(c->box, screen)) ADD_FAILURE() << c->object->path() << ": leaves the screen";
        for (std::size_t i = 0; i < texts.size(); ++i)
            for (std::size_t j = i + 1; j < texts.size(); ++j) {
                auto& a = texts[i];
                auto& b = texts[j];
                if (a.box == b.box || a.scrolled || b.scrolled) continue;
                auto both = a.extent.intersect(b.extent);
                if (both.w > 1 && both.h > 1) ADD_FAILURE() << a.what << " overlaps " << b.what;
            }
    }

    // `css`: CSS pixels per reference unit on this page.
    void checkSizes(const std::vector<DrawnText>& texts, const std::vector<const Placed*>& controls, float css) {
        for (auto& t : texts) {
            if (t.field) {
                if (t.size * css + 0.05f < kFieldPx) ADD_FAILURE() << t.what << ": typed at " << t.size * css << " px";
                continue;
            }
            float least = secondary(t) ? kSecondaryPx : kBodyPx;
            if (t.size * css + 0.05f < least) ADD_FAILURE() << t.what << ": set at " << t.size * css << " px";
            if (static_cast<float>(t.fitted) * css + 0.05f < kSecondaryPx)
                ADD_FAILURE() << t.what << ": shrunk to " << static_cast<float>(t.fitted) * css << " px";
        }
        for (auto* c : controls)
            if (c->box.w * css + 0.05f < kTargetPx || c->box.h * css + 0.05f < kTargetPx)
                ADD_FAILURE() << c->object->path() << ": a target of " << c->box.w * css << "x" << c->box.h * css
                              << " px";
        for (std::size_t i = 0; i < controls.size(); ++i)
            for (std::size_t j = i + 1; j < controls.size(); ++j) {
                auto& a = *controls[i];
                auto& b = *controls[j];
                if (a.box == b.box || within(*a.object, *b.object) || within(*b.object, *a.object)) continue;
                float dx = std::max(b.box.x - a.box.right(), a.box.x - b.box.right());
                float dy = std::max(b.box.y - a.box.bottom(), a.box.y - b.box.bottom());
                if (std::max(dx, dy) * css + 0.05f < kTargetGapPx)
                    ADD_FAILURE() << a.object->path() << " and " << b.object->path() << ": " << std::max(dx, dy) * css
                                  << " px apart";
            }
    }

    std::unique_ptr<TextRenderer> text_;
    TextMeasures measures_;
    std::vector<SceneObject*> fillable_;
    Registry registry_;
    std::filesystem::path dir_;
    std::unique_ptr<Device> device_;
    std::unique_ptr<StandInMomentsPanel> moments_;
};

TEST_F(LayoutTest, EveryScreenHoldsItsLongestTexts) {
    auto lim = limits();
    // The longest row of every bank, with its source line; the couple one also with the partner
    // line that names the longest player name.
    std::string partner = "\n对方指 6 " + longest(lim.name);
    const std::string questions[] = {
        longestRow(personalRows()) + std::string(personalSourceLine),
        longestRow(coupleRows()) + partner + std::string(coupleSourceLine),
        longestRow(marryRows()) + std::string(marrySourceLine),
        longestRow(groupRows()) + std::string(partySourceLine),
    };
    addSpawned();
    findFillable(scene().root(), LongestTexts(lim, questions[0], personalRows().size()));
    std::vector<SceneObject*> layers;
    collectLayers(scene().root(), layers);
    ASSERT_GT(layers.size(), 20u) << "the scenes' screens and notices";
    for (auto orientation : {Orientation::Sideways, Orientation::Upright}) {
        SCOPED_TRACE(orientation == Orientation::Upright ? "upright" : "sideways");
        scene().setOrientation(orientation);
        for (auto& question : questions) {
            SCOPED_TRACE(utf8::truncate(question, 20));
            fill(scene().root(), LongestTexts(lim, question, personalRows().size()));
            for (auto* layer : layers) {
                SCOPED_TRACE(layer->path());
                ASSERT_TRUE(isLayer(*layer)) << "a screen in one layout only";
                showOnly(*layer, layers);
                Placement placement;
                placement.rebuild(scene().root());
                auto texts = textsOf(placement, *layer);
                auto controls = controlsOf(placement, *layer);
                check(texts, controls);
                for (auto& output : kOutputs) {
                    auto view = Letterbox::fit(output.width, output.height);
                    if (!output.phoneSizes || view.orientation != orientation) continue;
                    SCOPED_TRACE(output.name);
                    checkSizes(texts, controls, view.scale);
                }
            }
        }
    }
}

}  // namespace
}  // namespace qa::frontend::test
