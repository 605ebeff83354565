#include "views/orbit_output.h"

#include "sweep/format.h"

namespace pd {

Checked<OrbitTable> orbit_table_at(const View& view, Real48 param, Real48 start)
{
    const auto grid = plan_view(view);
    if (!grid.ok())
        return Checked<OrbitTable>::failure(grid.error);
    const auto place = pixel_of_place(view, param, start);
    const auto point = place ? grid_point_at_pixel(view, *grid.value, place->x, place->y) : std::nullopt;
    if (!point)
        return Checked<OrbitTable>::failure("no grid point of the view is drawn there");
    return {orbit_table(view, *grid.value, *point), {}};
}

nlohmann::ordered_json orbit_json(const OrbitTable& table)
{
    nlohmann::ordered_json j;
    j["param"] = to_words_string(table.param);
    j["start"] = to_words_string(table.start);
    nlohmann::ordered_json entries = nlohmann::ordered_json::array();
    for (const OrbitEntry& e : table.orbit) {
        nlohmann::ordered_json entry;
        entry["k"] = e.k;
        if (e.real48) {
            entry["real48"] = to_words_string(*e.real48);
            entry["real48_text"] = std::string(format_real48(*e.real48, 17).view());
        } else {
            entry["real48"] = nullptr;
            entry["real48_text"] = "overflowed";
        }
        entry["double"] = double_text(e.binary64);
        entries.push_back(entry);
    }
    j["orbit"] = entries;
    j["first_disagreement"] = table.first_disagreement ? nlohmann::ordered_json(*table.first_disagreement) : nullptr;
    return j;
}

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
        csv += (e.real48_side ? std::to_string(*e.real48_side) : std::string()) + ",";
        csv += std::to_string(e.double_side) + "\n";
    }
    return csv;
}

}  // namespace pd
