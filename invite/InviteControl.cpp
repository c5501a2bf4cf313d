/*
 * Drives the invite panel, which has two views: the link with its QR code (showLink) and a text
 * with buttons (showMessage). Open() chooses between them by asking the Invitations service
 * whether a link can be given out, and AllowNetwork() leads from the question to the link. Each
 * view hides the other's parts. forScreen_ decides whether the link view offers the join link or
 * the shared screen's.
 */
#include "invite/InviteControl.h"

#include "app/MainControl.h"
#include "invite/Invitations.h"
#include "platform/core/SceneObject.h"
#include "platform/device/Device.h"
#include "platform/roomclient/RoomClient.h"
#include "protocol/RoomProtocol.h"

namespace qa {

namespace {
constexpr int kCodeSide = 300;  // the QR code's rect, drawn pixel for pixel in a 1280x720 window
constexpr const char* askText =
    "开启后，和这台电脑连着同一网络（同一个无线网）的玩家，都能用手机扫码或打开链接加入这个房间。\n要开启吗？";
constexpr const char* localHint = "和这台电脑在同一网络（同一个无线网）里的玩家，用手机扫码或打开链接就能加入。";
constexpr const char* serverHint = "用手机扫码或打开链接，就能加入这个房间。";
constexpr const char* screenHint =
    "在电视或电脑的浏览器里打开这个链接（或用它扫码），房间就显示在大屏幕上：题目、倒计时和每个人的答案。";

// Null without a main control, a client or a room, so showLink() has one case to test. A room also
// proves that MainControl::_instance is set, which showLink() relies on when it calls
// tellScreens().
const Room* currentRoom() {
    auto* main = MainControl::_instance;
    return main && main->client ? main->client->currentRoom() : nullptr;
}
}  // namespace

InviteControl::InviteControl(SceneObject& owner) : Behaviour(owner) {
    auto& panel = object();
    // The parts are looked up once and kept as plain pointers, which this control does not own.
    code_ = &panel.require("Code");
    message_ = &panel.require("Message");
    confirm_ = &panel.require("ConfirmButton");
    title_ = &panel.require("Title").requireLabel();
    messageText_ = &message_->requireLabel();
    qrCode_ = &panel.require("Code/QrCode").requireImage();
    link_ = &panel.require("Code/Link").requireLabel();
    hint_ = &panel.require("Code/Hint").requireLabel();
    cancel_ = &panel.require("CancelButton");
    close_ = &panel.require("CloseButton");
    switch_ = &panel.require("ScreenSwitch");
    switchText_ = &switch_->requireLabel();
}

InviteControl::~InviteControl() {
    // Cleared only if it still points here, so a control created later keeps its place when an
    // older one goes.
    if (_instance == this) _instance = nullptr;
}

void InviteControl::onCreated() { _instance = this; }

void InviteControl::Open() {
    // Each opening starts with the join link, even if the panel was last left on the screen's.
    forScreen_ = false;
    object().setShown(true);
    const auto& invitations = Device::current().service<Invitations>();
    if (invitations.ready())
        showLink();
    else if (invitations.onLocalNetwork())
        showMessage(askText, true);
    else
        showMessage(invitations.unreachable(), false);
}

void InviteControl::SwitchLink() {
    forScreen_ = !forScreen_;
    // No ready() test is needed: the switch is shown by showLink() alone, and showMessage() hides
    // it.
    showLink();
}

void InviteControl::AllowNetwork() {
    // A problem replaces the question and leaves just the close button; the host can open the
    // panel again to retry.
    if (auto problem = Device::current().service<Invitations>().openToNetwork())
        showMessage(*problem, false);
    else
        showLink();
}

void InviteControl::showLink() {
    const auto& invitations = Device::current().service<Invitations>();
    const Room* room = currentRoom();
    if (!room) {
        showMessage("现在不在房间里，没有可以邀请的房间。", false);
        return;
    }
    const std::string joinLink = invitations.link(room->name, room->code);
    // The screens are told the join link whichever link the panel shows. Once the room's property
    // holds it, opening or switching the panel sends nothing more.
    if (room->properties.getString(protocol::screen::JoinLink) != joinLink)
        MainControl::_instance->tellScreens({{protocol::screen::JoinLink, joinLink}});
    const std::string link = forScreen_ ? invitations.screenLink(room->name, room->code) : joinLink;
    title_->text = (forScreen_ ? "投到大屏幕「" : "邀请好友加入「") + room->name + "」";
    // Must be set before showQrCode() runs, which compares this text with its own link to tell
    // whether its code is still wanted.
    link_->text = link;
    showQrCode(link);
    // A room without a short code gets no code line at all, rather than an empty number.
    const std::string codeLine = room->code.empty() ? "" : "房间号 " + room->code + "（加入房间时也可以输入）\n";
    hint_->text =
        forScreen_ ? std::string(screenHint) : codeLine + (invitations.onLocalNetwork() ? localHint : serverHint);
    code_->setShown(true);
    message_->setShown(false);
    showButtons(false);
    switchText_->text = forScreen_ ? "邀请好友" : "投到大屏幕";
    switch_->setShown(true);
}

// The code may come later than the link (the page asks the room server for it); by then the
// panel may show another room's link, and that one's code is on its way.
Task InviteControl::showQrCode(std::string link) {
    auto& shown = object().require("Code/QrCode");
    // Hidden at once, so the previous link's code never stands beside the new link while the new
    // code is on its way.
    shown.setShown(false);
    PictureRef code = co_await Device::current().service<Invitations>().qrCode(link, kCodeSide);
    // If the player switches from the join link to the screen link during the wait, the text no
    // longer matches and the join link's late code is dropped.
    if (link_->text != link) co_return;
    qrCode_->picture = code;
    shown.setShown(code != nullptr);
}

void InviteControl::showMessage(const std::string& text, bool asking) {
    // The title names no room here, because this view also serves when there is no room.
    title_->text = forScreen_ ? "投到大屏幕" : "邀请好友";
    messageText_->text = text;
    message_->setShown(true);
    code_->setShown(false);
    switch_->setShown(false);
    showButtons(asking);
}

// Asking, the confirm and cancel buttons side by side; else the close button alone, centred.
void InviteControl::showButtons(bool asking) {
    confirm_->setShown(asking);
    cancel_->setShown(asking);
    close_->setShown(!asking);
}

}  // namespace qa
