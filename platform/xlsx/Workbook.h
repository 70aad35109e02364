#pragma once
// xlsx: the spreadsheet writer. A workbook of worksheets whose cells carry a
// type (text, number, integer, date-time), saved as an Excel 2007 workbook
// (.xlsx) through libxlsxwriter in constant-memory mode: each row goes to a
// temporary file as soon as the next one starts, so writing a sheet of a
// million rows costs the memory of one row.
//
// That mode is why rows go in order: a row can be written until a row below
// it is started; writing above that point is refused (Error) rather than
// silently lost. Cells of one row may come in any order.
//
// The writer's defaults: numbers carry no number format; date-time cells are
// shown "dd/mm/yyyy" (or "dd/mm/yyyy hh:mm:ss" when the value has a time);
// no font and no column width of its own unless asked.
//
// Saving: the file is written beside its target under a temporary name and
// renamed onto the target only when complete, so a failed or abandoned
// workbook never destroys an existing file and never leaves a half-written
// one under the target's name. A workbook that is never saved leaves nothing.
//
// Error policy: every failure is an xlsx::Error with a Portuguese text that
// names the file (or the cell); nothing is printed.
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "db/DateTime.h"

struct lxw_workbook;
struct lxw_worksheet;
struct lxw_format;

namespace xlsx {

class Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The largest sheet the format holds.
inline constexpr int kMaxRows = 1048576;
inline constexpr int kMaxColumns = 16384;
// The longest text a cell holds, in bytes of UTF-8 (the format's limit is
// 32,767 characters; longer texts are refused rather than cut).
inline constexpr std::size_t kMaxTextBytes = 32767;

class Workbook;

class Worksheet {
public:
    const std::string& name() const { return name_; }

    // Cells by zero-based column and row.
    void writeText(int column, int row, std::string_view text);
    void writeFloat(int column, int row, double value);
    // Integers beyond 2^53 are written as text: a number cell would round them.
    void writeInteger(int column, int row, std::int64_t value);
    // Date-times before 01/01/1900 (which the format cannot date) are written
    // as their text "dd/mm/yyyy[ hh:nn:ss]".
    void writeDateTime(int column, int row, db::DateTime value);
    // The width of a column in characters of the standard font.
    void setColumnWidth(int column, double width);

    // The last row written, -1 before the first.
    int lastRow() const { return lastRow_; }

private:
    friend class Workbook;
    Worksheet(Workbook& book, lxw_worksheet* sheet, std::string name)
        : book_(&book), sheet_(sheet), name_(std::move(name)) {}
    void check(int column, int row);
    void fail(int code, int column, int row) const;

    Workbook* book_;
    lxw_worksheet* sheet_;
    std::string name_;
    int lastRow_ = -1;
};

class Workbook {
public:
    Workbook();
    ~Workbook();
    Workbook(const Workbook&) = delete;
    Workbook& operator=(const Workbook&) = delete;

    // Starts a new, empty workbook that save() writes to `path`. An unsaved
    // workbook started before is dropped. Nothing appears under `path` yet.
    void create(const std::string& path);
    bool isOpen() const { return book_ != nullptr; }
    // The target of the workbook being written (or last written).
    const std::string& fileName() const { return fileName_; }

    // Appends a worksheet. Names: 1 to 31 characters, none of []:*?/\ and
    // unique in the workbook.
    Worksheet& addWorksheet(const std::string& name);
    int worksheetCount() const { return static_cast<int>(sheets_.size()); }
    Worksheet& worksheet(int index);  // zero-based

    // Writes the file and puts it in place of the target. The workbook is
    // closed afterwards, saved or not.
    void save();
    // Drops the workbook being written; the target stays as it was.
    void discard();

private:
    friend class Worksheet;
    lxw_format* dateFormat(bool withTime);
    void requireOpen() const;

    lxw_workbook* book_ = nullptr;
    std::vector<std::unique_ptr<Worksheet>> sheets_;
    lxw_format* date_ = nullptr;
    lxw_format* dateTime_ = nullptr;
    std::string fileName_;
    std::string tempName_;
};

// A Portuguese description of a system error number (errno), for messages
// about files.
std::string systemErrorText(int error);

}  // namespace xlsx
