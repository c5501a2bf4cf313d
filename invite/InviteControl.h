#pragma once
// The invite panel of the room screen (ours): the room's join link as text and as a QR code,
// for friends to open on their phones; or, switched by its 投到大屏幕, the link of the room's
// shared screen, for a television's or a laptop's browser. On the host's own room server it first asks, once per
// run, to open that server to the local network, and says plainly who can join then. Attached
// to "RoomCanvas/InviteCanvas" and reached through `_instance` (thread-local). Main thread only.

#include "platform/core/Behaviour.h"
#include "platform/core/Components.h"
#include "platform/core/Task.h"

#include <string>

namespace qa {

class InviteControl : public Behaviour {
public:
    explicit InviteControl(SceneObject& owner);
    ~InviteControl() override;

    static inline thread_local InviteControl* _instance = nullptr;

    void onCreated() override;  // sets _instance
    void Open();                // the room screen's invite button
    void SwitchLink();          // the panel's 投到大屏幕 / 邀请好友: the other link
    void AllowNetwork();        // the host agrees to open the game's own server

private:
    void showLink();
    Task showQrCode(std::string link);
    void showMessage(const std::string& text, bool asking);
    void showButtons(bool asking);

    SceneObject* code_ = nullptr;
    SceneObject* message_ = nullptr;
    SceneObject* confirm_ = nullptr;
    SceneObject* cancel_ = nullptr;
    SceneObject* close_ = nullptr;
    Label* title_ = nullptr;
    Label* messageText_ = nullptr;
    Image* qrCode_ = nullptr;
    Label* link_ = nullptr;
    Label* hint_ = nullptr;
    SceneObject* switch_ = nullptr;
    Label* switchText_ = nullptr;
    bool forScreen_ = false;  // the panel shows the shared screen's link
};

}  // namespace qa
