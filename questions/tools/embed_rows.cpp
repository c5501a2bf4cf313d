// Build step: embed_rows OUTPUT DATA.json...
// Writes the rows of every data file as a constant array, found by the file's name. The
// output is replaced only when everything parsed, so a failed build never leaves a stale or
// half-written source behind for the next one to pick up.

#include "questions/tools/RowsSource.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

namespace {

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw qa::rows::RowsError(path + ": cannot be read");
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

qa::rows::RowList loadList(const std::string& path) {
    return {std::filesystem::path(path).filename().string(), qa::rows::parseRows(path, readFile(path))};
}

void writeAtomically(const std::string& path, const std::string& text) {
    auto temporary = path + ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << text;
        if (!out.flush()) throw qa::rows::RowsError(temporary + ": cannot be written");
    }
    std::filesystem::rename(temporary, path);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::cerr << "usage: embed_rows OUTPUT DATA.json...\n";
        return 2;
    }
    try {
        std::vector<qa::rows::RowList> lists;
        for (int i = 2; i < argc; ++i) lists.push_back(loadList(argv[i]));
        writeAtomically(argv[1], qa::rows::renderSource(lists));
    } catch (const std::exception& e) {
        std::cerr << "embed_rows: error: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
