#include "roomservice/Outbox.h"

#include "roomservice/Errors.h"
#include "roomservice/Log.h"

namespace qa::roomd::detail {

void OutEntry::run() {
    try {
        if (closeCode != 0) {
            to->closeWith(closeCode, *text);
        } else if (text) {
            to->deliver(std::move(text));
        } else {
            to->resume();
        }
    } catch (const std::exception& error) {
        // A fault of ours (out of memory): it ends that connection, not the thread.
        log().error("connection: {}", logText(error.what()));
        to->closeWith(close_code::internal, "internal error");
    }
}

}  // namespace qa::roomd::detail
