// The designer's local tables: one SQLite database per described table in
// the database folder (<Name>.db, holding the table <Name>), with a field
// per column and one empty record, so that the designer can offer them.
#pragma once

#include <string>
#include <vector>

#include "quillon/common/print_data_description.h"

namespace quillon {

// The declared SQL type of a column type code: 0 FLOAT, 2 GRAPHIC, 3 MEMO,
// 4 BLOB, anything else VARCHAR(15).
std::string DesignFieldType(long typeCode);
std::string DesignTablePath(const std::string& databaseFolder, const std::string& table);

// Creates every table (replacing an old one); throws std::runtime_error
// with the database's message.
void CreateDesignTables(const std::string& databaseFolder, const std::vector<TableInfo>& tables);
// The fields of a created table, in order: name and declared type.
std::vector<std::pair<std::string, std::string>> DesignTableFields(
    const std::string& databaseFolder, const std::string& table);

}  // namespace quillon
