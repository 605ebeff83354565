// Prints the names of the programs a page runs, one a line, in their table's
// order: the build writes them into the page's choice of programs, so that
// the page lists exactly the programs its module has.
#include <cstdio>

#include "web/programs.h"

int main()
{
    for (const auto& program : pd::web::programs())
        std::printf("%s\n", program.name);
}
