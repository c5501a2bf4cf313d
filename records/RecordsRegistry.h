#pragma once

namespace qa {

class Registry;

// The saved answers of others, solo answering and the personal answer record.
void registerRecords(Registry& registry);

}  // namespace qa
