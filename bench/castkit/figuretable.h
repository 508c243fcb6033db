#pragma once
// Figures of one or more runs, a row for each figure and a column for each
// side, printed as the median of the runs: the machine may be shared, and
// one run says little.

#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

class FigureTable {
public:
    explicit FigureTable(std::string title);

    // One run's value; rows and columns appear in the order first added.
    void add(const std::string& row, const std::string& column, double value, int decimals = 1);
    // The median of the runs' values; 0 when there is none.
    double median(const std::string& row, const std::string& column) const;
    bool empty() const { return m_values.empty(); }
    void print(std::FILE* out) const;

private:
    std::string m_title;
    std::vector<std::string> m_rows;
    std::vector<std::string> m_columns;
    std::map<std::string, int> m_decimals;
    std::map<std::pair<std::string, std::string>, std::vector<double>> m_values;
};
