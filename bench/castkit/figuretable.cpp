/*
 * Gathers values by row and column and prints one median for each pair. The map of values is
 * sorted by name, so add() also keeps rows and columns in two vectors in the order of their first
 * use, and print() walks those.
 */
#include "figuretable.h"

#include "percentile.h"

#include <algorithm>

FigureTable::FigureTable(std::string title) : m_title(std::move(title))
{
}

void FigureTable::add(const std::string& row, const std::string& column, double value, int decimals)
{
    // The decimals given with a row's first value hold for the whole row; later ones are ignored.
    // print() relies on this entry being there for each row.
    if (std::find(m_rows.begin(), m_rows.end(), row) == m_rows.end()) {
        m_rows.push_back(row);
        m_decimals[row] = decimals;
    }
    if (std::find(m_columns.begin(), m_columns.end(), column) == m_columns.end())
        m_columns.push_back(column);
    m_values[{row, column}].push_back(value);
}

double FigureTable::median(const std::string& row, const std::string& column) const
{
    const auto values = m_values.find({row, column});
    return values == m_values.end() ? 0 : percentile(values->second, 0.5);
}

void FigureTable::print(std::FILE* out) const
{
    // The title tells the largest number of values in one cell: cells with 3 and 2 values print
    // "median of 3 runs".
    size_t runs = 0;
    for (const auto& entry : m_values)
        runs = std::max(runs, entry.second.size());
    std::fprintf(out, "\n%s%s\n", m_title.c_str(),
                 runs > 1 ? (" (median of " + std::to_string(runs) + " runs)").c_str() : "");
    int rowWidth = 0;
    for (const std::string& row : m_rows)
        rowWidth = std::max(rowWidth, int(row.size()));
    std::vector<int> widths;
    std::fprintf(out, "  %-*s", rowWidth, "");
    for (const std::string& column : m_columns) {
        // At least 9 characters, or the heading's length if that is longer, so that headings and
        // figures line up.
        widths.push_back(std::max(9, int(column.size())));
        std::fprintf(out, "  %*s", widths.back(), column.c_str());
    }
    std::fprintf(out, "\n");
    for (const std::string& row : m_rows) {
        std::fprintf(out, "  %-*s", rowWidth, row.c_str());
        for (size_t i = 0; i < m_columns.size(); ++i) {
            // median() gives 0 for a missing pair as well, so presence is checked here and a gap
            // prints as a dash.
            if (m_values.count({row, m_columns[i]}))
                std::fprintf(out, "  %*.*f", widths[i], m_decimals.at(row), median(row, m_columns[i]));
            else
                std::fprintf(out, "  %*s", widths[i], "-");
        }
        std::fprintf(out, "\n");
    }
}
