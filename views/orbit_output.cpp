/*
 * Turns an OrbitTable into CSV text, one line per entry in the table's own order.
 */
#include "views/orbit_output.h"

#include "sweep/format.h"

namespace pd {

std::string orbit_csv(const OrbitTable& table)
{
    std::string csv = "k,real48,real48_text,double,real48_side,double_side\n";
    for (const OrbitEntry& e : table.orbit) {
        csv += std::to_string(e.k) + ",";
        if (e.real48)
            csv += to_words_string(*e.real48) + "," + std::string(format_real48(*e.real48, 17).view()) + ",";
        else
            csv += ",overflowed,";
        csv += double_text(e.binary64) + ",";
        // The comma is written even without a side, so the last column keeps its place.
        csv += (e.real48_side ? std::to_string(*e.real48_side) : std::string()) + ",";
        csv += std::to_string(e.double_side) + "\n";
    }
    return csv;
}

}  // namespace pd
