#pragma once
// The spreadsheet application as an automation client sees it, in process:
// an application with workbooks, a workbook with worksheets, a worksheet with
// columns (a width each) and cells addressed from 1, each holding a number, a
// date-time or a text as it was assigned. Saving writes a real .xlsx file
// through the spreadsheet writer (xlsx/Workbook.h), with the column widths
// set here and the writer's default formats (dates shown "dd/mm/yyyy").
//
// It keeps the cells in memory, as the application does, and writes them in
// row order when the workbook is saved. The application is never visible:
// `visible` is kept only for callers that set it.
//
// Error policy: a bad index or address is an office::Error; saving fails with
// the writer's xlsx::Error (the target is then left as it was).
#include <memory>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

#include "db/DateTime.h"

namespace office {

class Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// What a cell holds: nothing, a number, a date-time or a text.
using CellValue = std::variant<std::monostate, double, db::DateTime, std::string>;

// The template of a workbook made of one worksheet (the automation
// interface's constant for it).
inline constexpr int xlWBATWorksheet = -4167;

class Worksheet {
public:
    explicit Worksheet(std::string name) : name_(std::move(name)) {}
    const std::string& name() const { return name_; }

    // The width a column has until it is set, in characters of the standard font.
    static constexpr double standardWidth = 8.43;
    // The widest a column may be.
    static constexpr double maxWidth = 255;
    // Columns from 1. A width beyond maxWidth is taken as maxWidth.
    double columnWidth(int column) const;
    void setColumnWidth(int column, double width);

    // Cells by row and column, both from 1.
    void setCell(int row, int column, CellValue value);
    const CellValue& cell(int row, int column) const;

    int rowCount() const { return static_cast<int>(rows_.size()); }
    int columnCount() const { return static_cast<int>(widths_.size()); }

private:
    friend class Workbook;
    std::string name_;
    std::vector<std::vector<CellValue>> rows_;
    std::vector<double> widths_;  // columns set or touched so far
};

class Workbook {
public:
    Workbook();
    Worksheet& worksheet(int index);  // from 1
    int worksheetCount() const { return static_cast<int>(sheets_.size()); }
    // Writes the workbook as .xlsx to `path` (replacing a file there only
    // when the new one is complete).
    void saveAs(const std::string& path);

private:
    std::vector<std::unique_ptr<Worksheet>> sheets_;
};

class SpreadsheetApplication {
public:
    // Workbooks.Add: a new workbook; only the one-worksheet template exists here.
    Workbook& addWorkbook(int templateKind = xlWBATWorksheet);
    Workbook& workbook(int index);  // from 1
    int workbookCount() const { return static_cast<int>(books_.size()); }
    bool visible = false;
    // Closes every workbook without saving.
    void quit() { books_.clear(); }

private:
    std::vector<std::unique_ptr<Workbook>> books_;
};

}  // namespace office
