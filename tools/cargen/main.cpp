// tarvo-cargen: models the bundled car types and writes one car data file per
// type (model lump, then one image lump per paint) into the given folder.
// Usage: tarvo-cargen FOLDER. The output depends on nothing but this program.
#include "tools/cargen/CarFiles.h"

#include "platform/Report.h"
#include "tools/packlib/ArchiveWriter.h"

#include <string>
#include <vector>

int main(int argc, char** argv)
{
    SetReportProgram("tarvo-cargen");
    if (argc != 2) {
        SayPlain("usage: tarvo-cargen FOLDER");
        return 2;
    }
    std::string folder = argv[1];
    if (!folder.empty() && folder.back() != '/') folder += '/';
    std::vector<CarFileOut> cars;
    std::string error;
    if (!BuildCarFiles(&cars, &error)) {
        Say(error);
        return 1;
    }
    for (const CarFileOut& car : cars) {
        if (!WriteFileAtomically(folder + car.fileName, car.bytes, &error)) {
            Say(Report{folder + car.fileName, error, ""});
            return 1;
        }
    }
    return 0;
}
