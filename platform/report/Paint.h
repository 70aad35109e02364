#pragma once
// The one routine that draws a laid-out page. The viewer, the printer and PDF
// files all go through it, so every output shows the same thing. The painter
// draws in the device's own units; millimetres become device units at the
// device's logical resolution, and fonts keep their point sizes there.
#include <optional>

#include "report/Layout.h"

class QPainter;

namespace report {

struct PaintOptions {
    std::optional<int> totalPages;  // unknown yet: page texts show "?"
    bool paperBackground = false;   // fill the page white first (screen)
};

void paintPage(QPainter& p, const Document& doc, const Page& page, const PaintOptions& opt = {});

}  // namespace report
