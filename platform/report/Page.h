#pragma once
// Display lists: what layout produces and every device draws. Coordinates
// are millimetres from the top-left corner of the paper. Texts of a page live
// in one buffer so a page of a thousand values costs one allocation, not a
// thousand.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <QString>

#include "report/Report.h"

class QImage;

namespace report {

struct Item {
    enum Kind : std::uint8_t { Text, Line, Box, Check, Picture, PageNumber, PageCount, PageNofM };
    Kind kind = Text;
    Align align = Align::Left;
    bool wrap = false;        // Text: wrap at word boundaries inside the box
    bool checked = false;     // Check
    std::uint16_t font = 0;   // index into the document's font table
    float x = 0, y = 0, w = 0, h = 0;  // Line: from (x, y) to (x + w, y + h)
    float weight = 0;          // Line: pen width in points
    std::uint32_t textStart = 0, textLength = 0;  // Text: slice of Page::text; page texts: the format
    std::int32_t picture = -1;  // Picture: index into the document's pictures
};

struct Page {
    int number = 0;            // 1-based, over the whole document
    double width = 0, height = 0;
    std::vector<Item> items;
    QString text;

    QStringView textOf(const Item& it) const { return QStringView(text).mid(it.textStart, it.textLength); }
    void addText(Item it, QStringView s) {
        it.textStart = static_cast<std::uint32_t>(text.size());
        it.textLength = static_cast<std::uint32_t>(s.size());
        text.append(s);
        items.push_back(it);
    }
};

// A node of the outline: a group break or a page, with the page it leads to.
struct OutlineNode {
    QString caption;
    int page = 0;  // 1-based
    int level = 0; // 0 for the outermost group and for pages
    bool isPage = false;
};

}  // namespace report
