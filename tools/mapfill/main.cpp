// mapfill: the screen set's source with the interface map's numbers in place
// of their names, as setc compiles it (fill.h).
//   mapfill [NAME] <SOURCE >OUT
// NAME names the source in messages. Errors go to stderr, naming the line,
// with exit status 1 and nothing written to OUT.
#include "fill.h"

#include <iostream>
#include <iterator>
#include <string>

int main(int argc, char **argv)
{
    if (argc > 2) {
        std::cerr << "usage: mapfill [NAME] <SOURCE >OUT\n";
        return 2;
    }
    const std::string name = argc == 2 ? argv[1] : "<stdin>";
    std::string source((std::istreambuf_iterator<char>(std::cin)),
                       std::istreambuf_iterator<char>());
    std::string filled, error;
    if (!fillMapNames(source, &filled, &error)) {
        std::cerr << "mapfill: " << name << ": " << error << "\n";
        return 1;
    }
    std::cout << filled;
    std::cout.flush();
    return std::cout.good() ? 0 : 1;
}
