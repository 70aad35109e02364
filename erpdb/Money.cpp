#include "erpdb/Money.h"

#include <algorithm>
#include <cmath>

namespace erpdb::money {
namespace {

// Percentages are held as integer ten-thousandths of a percent (2 % = 20000),
// so every rule is an integer fraction and no binary rounding creeps in.
std::int64_t percentE4(double percent) { return std::llround(percent * 10000.0); }

// round(a * b / d) half away from zero, with a * b possibly beyond 64 bits:
// a = q * d + r keeps every partial product small.
Cents mulDivRound(std::int64_t a, std::int64_t b, std::int64_t d) {
    const bool negative = (a < 0) != (b < 0);
    a = a < 0 ? -a : a;
    b = b < 0 ? -b : b;
    const std::int64_t q = a / d, r = a % d;
    const std::int64_t whole = q * b;
    const std::int64_t part = r * b;  // r < d and b are both small
    std::int64_t result = whole + part / d;
    if ((part % d) * 2 >= d) ++result;
    return negative ? -result : result;
}

}  // namespace

Cents toCents(double reais) { return std::llround(reais * 100.0); }
double toReais(Cents c) { return static_cast<double>(c) / 100.0; }

Cents percentOf(Cents amount, double percent) { return mulDivRound(amount, percentE4(percent), 1000000); }

Cents interestFor(Cents amount, double percentPerMonth, std::int64_t days) {
    if (days <= 0) return 0;
    // amount * days fits easily; the rate is the small factor.
    return mulDivRound(amount * days, percentE4(percentPerMonth), 30000000);
}

Figures compute(const Terms& t, const Position& p, std::int64_t baseDay) {
    Figures f;
    f.open = std::max<Cents>(0, t.face - p.settledGross);
    f.received = p.receivedNet;
    if (f.open == 0) return f;  // nothing left to charge or to discount

    if (!t.cheque) {
        const std::int64_t late = baseDay - t.dueDay;
        if (late > 0) {
            f.fine = percentOf(f.open, t.finePercent);
            f.interest = interestFor(f.open, t.interestPercentPerMonth, late);
        }
        if (t.discountLimitDay && baseDay <= *t.discountLimitDay) f.discount = percentOf(f.open, t.discountPercent);
        f.updated = std::max<Cents>(0, f.open + f.fine + f.interest - f.discount - p.rebate);
    } else {
        // A pre-dated cheque is worth what is written on it: a bounced cheque is
        // renegotiated, it does not accrue.
        f.updated = f.open;
    }
    return f;
}

}  // namespace erpdb::money
