#pragma once
// Turns the question data files into C++ source at build time. The rows become constant
// `std::string_view` arrays in the program, so a build can only ever hold the rows of the data
// it was built from; every byte outside plain printable ASCII is written as an octal escape,
// which keeps the generated file pure ASCII whatever the rows contain. Anything that is not an
// array of texts is refused with the file and, for a bad entry, its position.

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace qa::rows {

class RowsError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The rows of one data file, found in the program by the file's name through
// `qa::rowsOfDataFile(file)`.
struct RowList {
    std::string file;
    std::vector<std::string> rows;
};

// The rows of one data file; `path` only names the file in error messages.
std::vector<std::string> parseRows(std::string_view path, std::string_view json);

// `bytes` as a C++ string literal that reproduces it exactly, embedded NULs included.
std::string cppLiteral(std::string_view bytes);

std::string renderSource(const std::vector<RowList>& lists);

}  // namespace qa::rows
