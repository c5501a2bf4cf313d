// What one frame costs the network thread that reads it, whatever its shape: each hostile
// shape of about 64 KB is measured against a plain message of the same size, in the same
// run, so the test holds on a slow machine and under sanitizers alike.

#include <algorithm>
#include <chrono>
#include <string>

#include <gtest/gtest.h>

#include "roomservice/Service.h"

namespace qa::roomd::test {
namespace {

constexpr std::size_t kFrame = 65000;  // under max_frame_bytes
// A frame may cost this many times a plain one of its size; a cost that grows faster than
// its length shows as hundreds.
constexpr double kMostRatio = 4.0;

// `head`, then `unit` repeated until the frame is about kFrame bytes, then `tail`.
std::string fill(const std::string& head, const std::string& unit, const std::string& tail) {
    std::string text = head;
    while (text.size() + unit.size() + tail.size() <= kFrame) {
        text += unit;
    }
    return text + tail;
}

std::string nested(const std::string& open, const std::string& close) {
    std::size_t n = (kFrame - 40) / (open.size() + close.size());
    std::string text = R"({"id":1,"op":"ping","x":)";
    for (std::size_t i = 0; i < n; ++i) {
        text += open;
    }
    text += "0";
    for (std::size_t i = 0; i < n; ++i) {
        text += close;
    }
    return text + "}";
}

// The least time of many reads of `text`: the cost without the machine's noise.
double cost(const std::string& text) {
    Limits limits;
    auto best = std::chrono::nanoseconds::max();
    for (int i = 0; i < 30; ++i) {
        auto start = std::chrono::steady_clock::now();
        Inbound frame = readFrame(text, true, limits);
        auto took = std::chrono::steady_clock::now() - start;
        best = std::min(best, std::chrono::duration_cast<std::chrono::nanoseconds>(took));
        EXPECT_TRUE(frame.request || frame.refusal);
    }
    return static_cast<double>(best.count());
}

TEST(FrameCost, NoShapeCostsMoreThanAFewTimesAPlainFrame) {
    // A request as the game sends them, at its largest: long texts in a property map.
    std::string plain = R"({"id":1,"op":"setRoomProps","props":{)";
    for (int i = 0; i < 16; ++i) {
        plain += (i ? "," : "") + std::string("\"Key") + std::to_string(i) + "\":\"" + std::string(4000, 'a') + "\"";
    }
    plain += "}}";
    const struct {
        const char* shape;
        std::string text;
    } cases[] = {
        {"empty objects in a list", fill(R"({"id":1,"op":"ping","x":[{})", ",{}", "]}")},
        {"empty lists in a list", fill(R"({"id":1,"op":"ping","x":[[])", ",[]", "]}")},
        {"objects in one list, the id last", fill(R"({"op":"ping","x":[{"a":1})", R"(,{"a":1})", R"(],"id":1})")},
        {"keys in one object", fill(R"({"id":1,"op":"ping","x":{"k":0)", R"(,"k":0)", "}}")},
        {"distinct keys in one object",
         [] {
             std::string text = R"({"id":1,"op":"ping","x":{"k":0)";
             for (int i = 0; text.size() < kFrame - 20; ++i) {
                 text += ",\"k" + std::to_string(i) + "\":0";
             }
             return text + "}}";
         }()},
        {"keys at the top level", fill(R"({"id":1,"op":"ping")", R"(,"k":0)", "}")},
        {"nested lists", nested("[", "]")},
        {"nested objects", nested(R"({"a":)", "}")},
        {"numbers in a list", fill(R"({"id":1,"op":"ping","x":[1)", ",12345", "]}")},
        {"fractions in a list", fill(R"({"id":1,"op":"ping","x":[1.5)", ",1.5e300", "]}")},
        {"texts in a list", fill(R"({"id":1,"op":"ping","x":["a")", R"(,"a")", "]}")},
        {"one long text of escapes", fill(R"({"id":1,"op":"ping","x":")", R"(\u00e9\n\")", "\"}")},
        {"long texts in a list", fill(R"({"id":1,"op":"ping","x":[""])", ",\"" + std::string(1000, 'b') + "\"", "]}")},
        {"long keys in one object",
         [] {
             std::string text = R"({"id":1,"op":"ping","x":{"k":0)";
             for (int i = 0; text.size() < kFrame - 1100; ++i) {
                 text += ",\"" + std::string(1000, 'k') + std::to_string(i) + "\":0";
             }
             return text + "}}";
         }()},
        {"a frame that is no JSON", fill(R"({"id":1,"op":"ping","x":[)", "1,", "")},
    };
    double base = cost(plain);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shape);
        ASSERT_GT(c.text.size(), kFrame - 1200);
        EXPECT_LE(cost(c.text) / base, kMostRatio) << "times a plain frame";
    }
}

}  // namespace
}  // namespace qa::roomd::test
