// Reads expression texts of formula fields, one a line, and writes each
// one's evaluation: "ok <result text>" or "error". The checking script feeds
// it and compares the answers with Python's decimal module.
#include <iostream>
#include <string>

#include "forms/decimal_expression.h"

int main() {
    std::string line;
    while (std::getline(std::cin, line)) {
        std::string result;
        if (evalExpressionText(line, result) == 0) std::cout << "ok " << result << '\n';
        else std::cout << "error\n";
    }
    return 0;
}
