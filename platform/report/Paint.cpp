#include "report/Paint.h"

#include <algorithm>

#include <QPaintDevice>
#include <QPainter>
#include <QPen>

namespace report {

namespace {
// Text stays inside its box across, as a fixed-width field on paper does: a
// long account description stops at its column instead of overprinting the
// next one. Page numbers are never cut.
int alignFlags(const Item& it) {
    int f = Qt::AlignTop;
    if (it.kind != Item::Text) f |= Qt::TextDontClip;
    switch (it.align) {
    case Align::Left: f |= Qt::AlignLeft; break;
    case Align::Center: f |= Qt::AlignHCenter; break;
    case Align::Right: f |= Qt::AlignRight; break;
    }
    if (it.wrap) f |= Qt::TextWordWrap;
    return f;
}
}  // namespace

void paintPage(QPainter& p, const Document& doc, const Page& page, const PaintOptions& opt) {
    const QPaintDevice* dev = p.device();
    const double sx = dev->logicalDpiX() / 25.4, sy = dev->logicalDpiY() / 25.4;
    const double ptToPx = dev->logicalDpiX() / 72.0;
    auto rect = [&](const Item& it) { return QRectF(it.x * sx, it.y * sy, it.w * sx, it.h * sy); };

    p.save();
    if (opt.paperBackground) p.fillRect(QRectF(0, 0, page.width * sx, page.height * sy), Qt::white);
    const FontTable& fonts = doc.fonts();
    // Font and pen change only when they differ from the item before: a page
    // is mostly runs of one font, and switching costs more than drawing.
    int currentFont = -1;
    QRgb currentColor = 0;
    bool penIsText = false;
    auto prepareText = [&](std::uint16_t f) {
        if (currentFont != f) {
            p.setFont(fonts.font(f));
            currentFont = f;
        }
        const QRgb c = fonts.key(f).color;
        if (!penIsText || c != currentColor) {
            p.setPen(QColor::fromRgba(c));
            currentColor = c;
            penIsText = true;
        }
    };

    for (const Item& it : page.items) {
        switch (it.kind) {
        case Item::Text: {
            prepareText(it.font);
            // At least one line tall, so a tight element keeps its descenders:
            // only the width cuts.
            QRectF r = rect(it);
            r.setHeight(std::max(r.height(), fonts.lineHeight(it.font) * sy));
            p.drawText(r, alignFlags(it), page.textOf(it).toString());
            break;
        }
        case Item::PageNumber:
        case Item::PageCount:
        case Item::PageNofM: {
            prepareText(it.font);
            p.drawText(rect(it), alignFlags(it), pageText(it, page.textOf(it), page.number, opt.totalPages));
            break;
        }
        case Item::Line: {
            QPen pen(Qt::black);
            pen.setWidthF(std::max(1.0, it.weight * ptToPx));
            pen.setCapStyle(Qt::FlatCap);
            p.setPen(pen);
            penIsText = false;
            p.drawLine(QPointF(it.x * sx, it.y * sy), QPointF((it.x + it.w) * sx, (it.y + it.h) * sy));
            break;
        }
        case Item::Box:
        case Item::Check: {
            QPen pen(Qt::black);
            pen.setWidthF(std::max(1.0, 0.75 * ptToPx));
            p.setPen(pen);
            penIsText = false;
            const QRectF r = rect(it);
            // A square box centred in the element, so a tall element keeps a square tick area.
            const double side = std::min(r.width(), r.height());
            const QRectF box(r.center().x() - side / 2, r.center().y() - side / 2, side, side);
            p.setBrush(Qt::NoBrush);
            p.drawRect(box);
            if (it.kind == Item::Check && it.checked) {
                QPen tick(Qt::black);
                tick.setWidthF(std::max(1.0, side * 0.14));
                tick.setCapStyle(Qt::RoundCap);
                tick.setJoinStyle(Qt::RoundJoin);
                p.setPen(tick);
                const QPointF pts[3] = {{box.left() + side * 0.2, box.top() + side * 0.52},
                                        {box.left() + side * 0.42, box.top() + side * 0.75},
                                        {box.left() + side * 0.8, box.top() + side * 0.25}};
                p.drawPolyline(pts, 3);
            }
            break;
        }
        case Item::Picture: {
            const auto& pics = doc.pictures();
            if (it.picture >= 0 && static_cast<std::size_t>(it.picture) < pics.size())
                p.drawImage(rect(it), pics[static_cast<std::size_t>(it.picture)]);
            break;
        }
        }
    }
    p.restore();
}

}  // namespace report
