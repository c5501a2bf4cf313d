/*
 * Joins each bank's two names, key prefix, source line and rows in one table, and finds an entry
 * by either name; the listing command prints the rows of the entry found.
 */
#include "questions/Rows.h"

#include <array>
#include <ostream>

namespace qa {

std::string questionKey(std::string_view prefix, std::size_t position) {
    return std::string(prefix) + std::to_string(position);
}

const QuestionList* findQuestionList(std::string_view bank) {
    // Built on the first call and kept until the program ends, so a caller may hold on to the
    // returned pointer.
    static const std::array<QuestionList, 4> lists{{
        {"personal", "personal", personalKeyPrefix, personalSourceLine, personalRows()},
        {"couple", "couple", coupleKeyPrefix, coupleSourceLine, coupleRows()},
        {"party", "group", partyKeyPrefix, partySourceLine, groupRows()},
        {"marriage", "marry", marryKeyPrefix, marrySourceLine, marryRows()},
    }};
    for (const auto& list : lists)
        if (list.bank == bank || list.listName == bank) return &list;
    return nullptr;
}

int listQuestions(std::string_view bank, std::ostream& out, std::ostream& err) {
    const auto* list = findQuestionList(bank);
    if (list == nullptr) {
        err << "unknown question bank \"" << bank << "\": choose personal, couple, marriage or party\n";
        return 2;
    }
    // Positions count from 0: the first personal row prints under "PersonalQuestion0".
    for (std::size_t i = 0; i < list->rows.size(); ++i)
        out << questionKey(list->keyPrefix, i) << '\t' << list->rows[i] << '\n';
    return 0;
}

}  // namespace qa
