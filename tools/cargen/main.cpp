// tarvo-cargen: models the bundled car types and writes one car data file per
// type (model lump, then one image lump per paint) into the given folder.
// Usage: tarvo-cargen FOLDER. The output depends on nothing but this program.
#include "tools/cargen/CarFiles.h"

#include "tools/packlib/ArchiveWriter.h"

#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: tarvo-cargen FOLDER\n");
        return 2;
    }
    std::string folder = argv[1];
    if (!folder.empty() && folder.back() != '/') folder += '/';
    std::vector<CarFileOut> cars;
    std::string error;
    if (!BuildCarFiles(&cars, &error)) {
        std::fprintf(stderr, "tarvo-cargen: %s\n", error.c_str());
        return 1;
    }
    for (const CarFileOut& car : cars) {
        if (!WriteFileAtomically(folder + car.fileName, car.bytes, &error)) {
            std::fprintf(stderr, "tarvo-cargen: %s%s: %s\n", folder.c_str(), car.fileName.c_str(), error.c_str());
            return 1;
        }
    }
    return 0;
}
