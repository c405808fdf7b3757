// The baseline for the status-line benchmark: a C++ program that only reads standard input and
// prints a line.
#include <iostream>
#include <iterator>
#include <string>

int main() {
    const std::string input(std::istreambuf_iterator<char>(std::cin), {});
    std::cout << "read " << input.size() << " bytes\n";
    return 0;
}
