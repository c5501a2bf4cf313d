/*
 * Shows the player's stored answers to personal questions as a tappable list with a detail panel.
 * Each showing clears the old slots and, if the first toggle is on, walks the question holder's
 * list and adds a row for every position whose key is in the preferences. A tapped row passes its
 * prefix and position to the screen through _instance, which looks up the question and answer
 * again.
 */
#include "records/MyAnswerRecord.h"

#include "platform/core/Log.h"
#include "platform/core/Scene.h"
#include "platform/device/Device.h"
#include "platform/prefs/Prefs.h"
#include "questions/QuestionBank.h"
#include "questions/Rows.h"

namespace qa {

MyAnswerRecord::MyAnswerRecord(SceneObject& owner) : Behaviour(owner) {
    content = &owner.require("content");
    ItemPrefab = &owner.require("ItemPrefab");
    // The results are dropped here, but addRow relies on each copy of the template having this
    // label and a button.
    ItemPrefab->require("Text").requireLabel();
    ItemPrefab->requireButton();
    Answer = &owner.require("Answer");
    AnswerText = &Answer->require("AnswerText").requireLabel();
    AloneOrParty[0] = &owner.require("AloneToggle").requireToggle();
    AloneOrParty[1] = &owner.require("PartyToggle").requireToggle();
}

MyAnswerRecord::~MyAnswerRecord() {
    if (_instance == this) _instance = nullptr;
}

void MyAnswerRecord::onCreated() { _instance = this; }

void MyAnswerRecord::onEnabled() { ToggleChange(); }

void MyAnswerRecord::destroyRows() {
    // items holds the slots, not the rows inside them. It is cleared straight after, so no pointer
    // to a destroyed slot remains.
    for (auto* row : items) object().scene().destroy(*row);
    items.clear();
}

void MyAnswerRecord::ToggleChange() {
    if (!items.empty()) destroyRows();
    if (AloneOrParty[0]->isOn()) AloneQuestionInt();
}

void MyAnswerRecord::AloneQuestionInt() {
    destroyRows();
    // Needs a live question holder whose personal list is already filled. The pointer refers to
    // the holder's own list, and later taps read through it.
    PersonalQuestions = &*QuestionBank::_instance->PersonalQuestions;
    auto& prefs = Device::current().prefs();
    // The position serves as both key number and list index, so gaps stay: answers under
    // PersonalQuestion3 and PersonalQuestion17 give slots "Item (3)" and "Item (17)".
    for (std::size_t i = 0; i < PersonalQuestions->size(); ++i)
        if (prefs.has(questionKey(personalKeyPrefix, i))) addRow(i);
}

// The slot carries the template's place in the list; the row inside it keeps the template's
// own look and sits at the slot's origin.
void MyAnswerRecord::addRow(std::size_t position) {
    auto& scene = object().scene();
    auto& slot = scene.createChild(*content, "Item (" + std::to_string(position) + ")");
    slot.setSourceFile(ItemPrefab->sourceFile());
    slot.rect = ItemPrefab->rect;
    slot.places = ItemPrefab->places;
    auto& row = scene.spawn(*ItemPrefab, slot);
    row.rect.x = row.rect.y = 0;
    row.setShown(true);
    auto item = std::make_unique<MyAnswerItem>(row);
    item->whichQuestionBank = personalKeyPrefix;
    item->Index = static_cast<std::int32_t>(position);
    // The raw pointer is taken before the item is moved into attach; moving a unique_ptr does not
    // change the address of its object.
    row.button->binding.action = [tapped = item.get()] { tapped->ItemButtonDown(); };
    scene.attach(row, std::move(item));
    row.require("Text").requireLabel().text = (*PersonalQuestions)[position];
    items.push_back(&slot);
}

void MyAnswerRecord::MainItemButtonDown(const std::string& whichQuestionBank, std::int32_t index) {
    auto key = whichQuestionBank + std::to_string(index);
    log().info("{}", key);
    // With another prefix the panel still opens, but its text stays as it was. The index is not
    // range-checked, so it must be a position in the current list, as addRow supplies.
    if (whichQuestionBank == personalKeyPrefix) {
        auto question = (*PersonalQuestions)[static_cast<std::size_t>(index)];
        AnswerText->text = std::string(question) + "\n\n" + Device::current().prefs().getString(key);
    }
    Answer->setShown(true);
}

void MyAnswerItem::ItemButtonDown() {
    MyAnswerRecord::_instance->MainItemButtonDown(whichQuestionBank, Index);
    log().info("{}{}", whichQuestionBank, Index);
}

}  // namespace qa
