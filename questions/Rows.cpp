/*
 * Resolves a bank name to its table row and lists that bank's questions as key and text. The rows
 * come from the data-file lookup, and keys are built from prefix and position, so listing follows
 * row order.
 */
#include "questions/Rows.h"

#include <ostream>

namespace qa {

namespace {
// "personal, couple, marriage or party"
std::string bankNameChoice() {
    std::string names;
    for (std::size_t i = 0; i < bankCount; ++i) {
        // The last name is joined by " or ": with four banks, i = 3 gives 3 + 1 == 4, while i = 1
        // and 2 give a comma.
        if (i > 0) names += i + 1 == bankCount ? " or " : ", ";
        names += banks[i].name;
    }
    return names;
}
}  // namespace

std::string questionKey(std::string_view prefix, std::size_t position) {
    return std::string(prefix) + std::to_string(position);
}

std::span<const std::string_view> bankRows(const Bank& bank) { return rowsOfDataFile(bank.dataFile); }

const Bank* findBank(std::string_view name) {
    auto index = bankIndex(name);
    return index < bankCount ? &banks[index] : nullptr;
}

int listQuestions(std::string_view bank, std::ostream& out, std::ostream& err) {
    const auto* found = findBank(bank);
    if (found == nullptr) {
        err << "unknown question bank \"" << bank << "\": choose " << bankNameChoice() << "\n";
        return 2;
    }
    auto rows = bankRows(*found);
    for (std::size_t i = 0; i < rows.size(); ++i) out << questionKey(found->keyPrefix, i) << '\t' << rows[i] << '\n';
    return 0;
}

}  // namespace qa
