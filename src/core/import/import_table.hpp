// Reading other trackers' CSV exports: the CSV reader, the header names each
// field accepts, the tracker a header row looks like, and the preview of
// which rows become tasks. Pure and never failing: every problem is a
// skipped row.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/messages/results_tools.hpp"
#include "core/model/enums.hpp"

namespace wenlo {

using CsvRow = std::vector<std::string>;

// Comma-separated cells; double quotes anywhere in a cell quote commas, line
// breaks and doubled quotes; carriage returns outside quotes are dropped. A
// leading byte-order mark is not part of the first cell.
std::vector<CsvRow> parse_csv(std::string_view text);

// "p1", " High ", "2" give high; any other word, and none, give none.
Priority import_priority(const std::optional<std::string_view>& cell);

// The rows that become tasks and those skipped, with the statuses, tags and
// people they name and the columns nothing reads.
ImportPreview parse_import_table(std::string_view text);

}  // namespace wenlo
