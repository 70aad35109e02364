#pragma once
// The money rules of the receivables packages, on whole cents so that every
// figure is exact and can be checked by hand (erpdb/README.md has the table).
// Rounding is half away from zero at each rule, as the server's ROUND(x, 2).
#include <cstdint>
#include <optional>

namespace erpdb::money {

using Cents = std::int64_t;

// A stored amount in reais (REAL or INTEGER) to cents, rounded half away from zero.
Cents toCents(double reais);
double toReais(Cents c);

// round(amount * percent / 100), percent with up to four decimals.
Cents percentOf(Cents amount, double percent);
// round(amount * percentPerMonth / 100 * days / 30): simple interest pro rata die.
Cents interestFor(Cents amount, double percentPerMonth, std::int64_t days);

// Day numbers count whole days (any fixed origin); only differences matter.
struct Terms {
    Cents face = 0;
    std::int64_t dueDay = 0;
    bool cheque = false;
    double finePercent = 0;             // once, the day after the due date
    double interestPercentPerMonth = 0;
    double discountPercent = 0;         // while the base date <= discount limit
    std::optional<std::int64_t> discountLimitDay;
};

// What the receipts and instructions amount to at the base date.
struct Position {
    Cents settledGross = 0;  // gross of the receipts credited on or before the base date
    Cents receivedNet = 0;   // net of the same receipts
    Cents rebate = 0;        // rebate instructions dated on or before the base date
};

struct Figures {
    Cents open = 0;      // VALOR_ABERTO_MOVIMENTO
    Cents fine = 0;      // VALOR_MULTA
    Cents interest = 0;  // VALOR_MORA
    Cents discount = 0;  // VALOR_DESCONTO
    Cents updated = 0;   // VALOR_ATUALIZADO
    Cents received = 0;  // VALOR_RECEBIDO
};

Figures compute(const Terms& t, const Position& p, std::int64_t baseDay);

}  // namespace erpdb::money
