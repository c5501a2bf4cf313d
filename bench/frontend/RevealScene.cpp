/*
 * Fills the room screen with fixed names, signatures and one question, so that runs draw the same
 * content. openReveal seats six players through RoomControl, then writes the question and the name
 * buttons straight into the scene. The answer label is left to the caller, which can pair
 * revealNames and revealAnswers by index.
 */
#include "bench/frontend/RevealScene.h"

#include "platform/core/SceneObject.h"
#include "rooms/RoomControl.h"

namespace qa::bench {

const char* const revealNames[6] = {"阿明", "小红", "大卫", "周末派对的主持人", "晴天", "老王"};
const char* const revealAnswers[6] = {"去山顶看日出，然后在山脚下吃一碗热腾腾的面",
                                      "想在雨天听一整天的歌",
                                      "当一只猫",
                                      "和大家一起做一顿饭，谁也不许看手机",
                                      "去海边",
                                      "把小时候的玩具都找回来再玩一遍"};

void openReveal(Scene& scene) {
    scene.require("RoomCanvas").setShown(true);
    // Dereferenced without a check: the room screen must have set its instance before this call.
    auto& room = *RoomControl::_instance;
    // The numbers vary by seat: seat 4 passes 1, 5 and 48.
    for (int i = 0; i < 6; ++i)
        room.ChangeCharacterPoor(i, revealNames[i], i % 3, i + 1,
                                 std::string(revealNames[i]) + "的签名：周末爱爬山，也爱火锅", 12 * i, "",
                                 "user" + std::to_string(i));
    room.ShowCharacterCard(6);
    std::string question = "如果明天放假一天，你最想和谁一起做什么？\n\n来自多人题库";
    scene.require("RoomCanvas/Question").requireLabel().text = question;
    scene.require("RoomCanvas/ShowAnswerCanvas").setShown(true);
    scene.require("RoomCanvas/ShowAnswerCanvas/ShowAnswersQuestion").requireLabel().text = question;
    for (int i = 0; i < 6; ++i) {
        auto button = "RoomCanvas/ShowAnswerCanvas/Names/NameButton" + std::to_string(i);
        scene.require(button).setShown(true);
        scene.require(button + "/WhichName").requireLabel().text = revealNames[i];
    }
}

}  // namespace qa::bench
