// The ERP server's packages and procedures as functions of the embedded
// engine, in the library the driver loads at every connect (entry point
// erpdb_server_init). Names follow the driver's mangling: A.B.C -> A__B__C.
// A procedure is a function that returns NULL. Errors read like the server's
// own: "ORA-20nnn: text". The code runs inside a connection of the sqlite
// driver and uses the session functions the driver registers there
// (ora_to_number, ORA_NLS_SORT, ORA_NLS_NUMERIC_CHARACTERS).
#include <sqlite3ext.h>
SQLITE_EXTENSION_INIT1

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "erpdb/Days.h"
#include "erpdb/Money.h"

namespace {

using erpdb::money::Cents;

// ---- per-connection state -------------------------------------------------

// What a title amounts to at one base date, computed once per statement: a
// report row asks for up to six figures of the same title.
struct Computed {
    bool found = false;
    erpdb::money::Figures figures;
};

// One title at one base date, through one package (the cheque package
// computes cheques' figures whatever the title's kind).
struct MemoKey {
    sqlite3_int64 title = 0;
    std::int64_t base = 0;
    bool cheque = false;
    bool operator==(const MemoKey&) const = default;
};
struct MemoKeyHash {
    std::size_t operator()(const MemoKey& k) const noexcept {
        auto h = static_cast<std::uint64_t>(k.title) * 0x9E3779B97F4A7C15ull;
        h ^= static_cast<std::uint64_t>(k.base) + 0x632BE59BD9B4E019ull + (h << 6) + (h >> 2);
        h ^= k.cheque ? 0xA5A5A5A5ull : 0;
        return static_cast<std::size_t>(h ^ (h >> 29));  // the table below uses the low bits
    }
};

// The figures of the titles a statement asked for. A year of a million
// titles asks for half a million of them, mostly in runs of neighbouring keys
// (its rows come by issue date, and later sorted by title), and a table of
// every key took two cache misses per lookup: 5 % of such a report. Here the
// keys are grouped in pages of 64 neighbours, each page an array of where
// their figures are, so a lookup mostly finds its page where the one before
// it did and its figures next to those. The figures sit in one array in the
// order they were computed; the pages in one array, found by a small table.
class MemoTable {
public:
    // The figures of the key, or null; valid until the next insert.
    const Computed* find(const MemoKey& k) const {
        const std::uint32_t page = pageOf(k);
        if (page == kNone) return nullptr;
        const std::uint32_t v = cells_[std::size_t{page} * kPageKeys + cellOf(k)];
        return v == 0 ? nullptr : &values_[v - 1];
    }
    // Adds a key that find() did not find; the result is valid until the next insert.
    const Computed& insert(const MemoKey& k, const Computed& c) {
        std::uint32_t page = pageOf(k);
        if (page == kNone) page = addPage(k);
        values_.push_back(c);
        cells_[std::size_t{page} * kPageKeys + cellOf(k)] = static_cast<std::uint32_t>(values_.size());
        return values_.back();
    }
    std::size_t size() const { return values_.size(); }
    std::size_t pages() const { return cells_.size() / kPageKeys; }
    void clear() {
        slots_ = {};  // their memory too: a year's titles hold tens of megabytes
        cells_ = {};
        values_ = {};
        mask_ = 0;
        lastPage_ = kNone;
    }

private:
    static constexpr int kPageBits = 6;
    static constexpr std::uint32_t kPageKeys = 1u << kPageBits;
    static constexpr std::uint32_t kNone = ~0u;
    // A page's key: a MemoKey whose title is the title's key shifted right.
    static MemoKey pageKey(const MemoKey& k) { return {k.title >> kPageBits, k.base, k.cheque}; }
    static std::uint32_t cellOf(const MemoKey& k) {
        return static_cast<std::uint32_t>(static_cast<std::uint64_t>(k.title) & (kPageKeys - 1));
    }
    struct Slot {
        MemoKey key;
        std::uint32_t page = kNone;  // kNone for a free slot
    };
    std::uint32_t pageOf(const MemoKey& k) const {
        const MemoKey pk = pageKey(k);
        if (lastPage_ != kNone && lastKey_ == pk) return lastPage_;
        if (slots_.empty()) return kNone;
        for (std::size_t i = MemoKeyHash{}(pk) & mask_;; i = (i + 1) & mask_) {
            const Slot& s = slots_[i];
            if (s.page == kNone) return kNone;
            if (s.key == pk) {
                lastKey_ = pk;
                lastPage_ = s.page;
                return s.page;
            }
        }
    }
    std::uint32_t addPage(const MemoKey& k) {
        const auto page = static_cast<std::uint32_t>(pages());
        if ((page + 1) * 4 > slots_.size() * 3) grow();  // at most three quarters full
        cells_.resize(cells_.size() + kPageKeys, 0);
        place(pageKey(k), page);
        return page;
    }
    void place(const MemoKey& pk, std::uint32_t page) {
        std::size_t i = MemoKeyHash{}(pk) & mask_;
        while (slots_[i].page != kNone) i = (i + 1) & mask_;
        slots_[i] = Slot{pk, page};
    }
    void grow() {
        std::vector<Slot> old = std::move(slots_);
        slots_.assign(old.empty() ? 256 : old.size() * 2, Slot{});
        mask_ = slots_.size() - 1;
        for (const Slot& s : old)
            if (s.page != kNone) place(s.key, s.page);
    }
    std::vector<Slot> slots_;
    std::vector<std::uint32_t> cells_;  // per page, 1 + the index of each key's figures; 0 for none
    std::vector<Computed> values_;
    std::size_t mask_ = 0;
    // The page the last lookup found: the next one is mostly on it.
    mutable MemoKey lastKey_;
    mutable std::uint32_t lastPage_ = kNone;
};

// A report of a year holds a few hundred thousand titles, and reading by the
// block (below) brings in every title of the blocks it reads: a statement over
// a million titles may hold them all, through both packages. Two million
// titles' figures take up to about 240 MB, dropped when the statement ends;
// past that the memo starts again (each title is then computed anew).
constexpr std::size_t kMemoTitles = 2000000;
// Titles asked for one by one far apart (each on a page of its own) take a
// page each: half a million pages take 128 MB, and past them it starts again.
constexpr std::size_t kMemoPages = 500000;

// Titles by the block. A statement that asks for most titles of a range of
// keys, as a year's report does, is served faster by reading the titles,
// receipts and rebates of a whole block of keys in one run of a range
// statement than by one run per title: a run's fixed cost (its cursors, its
// start and its end) is most of what one title costs. A statement starts one
// title at a time; once it has asked for kBlockAfter titles, and on average
// for at least kBlockDensity of the keys of each block those fell in, each
// title it then misses brings in its whole block. A statement that asks for
// titles scattered over the keys (a month of a ledger whose keys do not
// follow the dates, one customer's titles) never reads a block.
constexpr int kBlockBits = 8;  // 256 keys a block
constexpr std::size_t kBlockKeys = std::size_t{1} << kBlockBits;
constexpr std::size_t kBlockAfter = 16384;
constexpr std::size_t kBlockDensity = 16;

struct Session {
    std::optional<sqlite3_int64> empresa;  // TALMO.PKG_TALMO.SET_EMPRESA
    int refs = 0;
    MemoTable memo;
    // The figures the previous call found: the figures of one row are asked
    // for one after another, all of the same title. Set only right after the
    // lookup or insert that produced it, so no insert comes in between.
    MemoKey lastKey;
    const Computed* last = nullptr;
    sqlite3_int64 memoChanges = -1;  // the connection's change count the memo belongs to
    // Call sites of running statements that hold prepared statements (see
    // Stmts): while there is one, a statement is running and the memo is its.
    int runningSites = 0;
    // Per package (the title's, the cheque's: a report asks the cheque
    // package for cheques alone), the titles the running statement computed
    // one at a time and the blocks they fell in; and the blocks already read
    // whole (a MemoKey naming a block instead of a title).
    // Once a package reads by the block it does so for the rest of the
    // statement (its titles with rebates, still read one at a time, say
    // nothing of what the statement asks for).
    std::size_t singles[2] = {0, 0};
    std::unordered_set<MemoKey, MemoKeyHash> touchedBlocks[2];
    bool byBlocks[2] = {false, false};
    std::unordered_set<MemoKey, MemoKeyHash> readBlocks;
    bool readsBlocks(bool chequePackage) {
        const std::size_t n = singles[chequePackage];
        if (!byBlocks[chequePackage] && n >= kBlockAfter && n >= kBlockDensity * touchedBlocks[chequePackage].size()) {
            byBlocks[chequePackage] = true;
            touchedBlocks[chequePackage] = {};
        }
        return byBlocks[chequePackage];
    }
    void forget() {
        memo.clear();
        last = nullptr;
        singles[0] = singles[1] = 0;
        touchedBlocks[0] = touchedBlocks[1] = {};
        byBlocks[0] = byBlocks[1] = false;
        readBlocks = {};
    }
};

void releaseSession(void* p) {
    auto* s = static_cast<Session*>(p);
    if (--s->refs == 0) delete s;
}

// ---- dates ------------------------------------------------------------------

const std::int64_t kDay1899 = erpdb::days::fromCivil(1899, 12, 30);

// A date argument: the engine's 'YYYY-MM-DD[ HH:MM:SS]' text, or a day count
// since 1899-12-30 (the client's own form). nullopt for null or garbage.
std::optional<std::int64_t> dayOf(sqlite3_value* v) {
    switch (sqlite3_value_type(v)) {
    case SQLITE_TEXT: {
        const char* t = reinterpret_cast<const char*>(sqlite3_value_text(v));
        const int n = sqlite3_value_bytes(v);
        if (n < 10 || t[4] != '-' || t[7] != '-') return std::nullopt;
        for (int i : {0, 1, 2, 3, 5, 6, 8, 9})
            if (t[i] < '0' || t[i] > '9') return std::nullopt;
        const int y = (t[0] - '0') * 1000 + (t[1] - '0') * 100 + (t[2] - '0') * 10 + (t[3] - '0');
        const unsigned m = static_cast<unsigned>((t[5] - '0') * 10 + (t[6] - '0'));
        const unsigned d = static_cast<unsigned>((t[8] - '0') * 10 + (t[9] - '0'));
        if (m < 1 || m > 12 || d < 1 || d > 31) return std::nullopt;
        return erpdb::days::fromCivil(y, m, d);
    }
    case SQLITE_INTEGER:
    case SQLITE_FLOAT:
        return kDay1899 + static_cast<std::int64_t>(std::floor(sqlite3_value_double(v)));
    default:
        return std::nullopt;
    }
}

// The last second of a day, as stored text: "on or before the base date"
// includes the whole base day whatever time a row carries.
std::string endOfDayText(std::int64_t day) { return erpdb::days::text(day, "23:59:59"); }

// ---- prepared statements, kept for the life of the calling statement --------

std::vector<std::string> receiptTables(sqlite3* db);

// The cache hangs on the base-date argument as auxiliary data: a bound
// :DATA_BASE is constant through one execution, so the statements are
// prepared once per execution and finalized when the caller's statement is
// reset or finalized (never left behind to keep the connection busy).
// Each call site of a figure in the calling statement holds its own, and
// they mark how long the memo lives: from the first site that starts to the
// last that ends. All the sites of a running statement share it (a report
// asks for a title's figures in several layers, and clearing it at each new
// site computed most titles twice); the next statement starts afresh, since
// what was computed may be out of date by then.
struct Stmts {
    sqlite3* db = nullptr;
    Session* session = nullptr;
    sqlite3_stmt* figures = nullptr;
    sqlite3_stmt* block = nullptr;
    // The base date's end of day as bound text, for the last base asked for.
    std::int64_t untilDay = 0;
    std::string until;
    std::vector<std::string> receiptsFrom;  // where receipts are read from, found on first use
    explicit Stmts(sqlite3* d, Session* s) : db(d), session(s) {
        if (session->runningSites++ == 0) session->forget();
    }
    Stmts(const Stmts&) = delete;
    Stmts& operator=(const Stmts&) = delete;
    ~Stmts() {
        sqlite3_finalize(figures);
        sqlite3_finalize(block);
        if (--session->runningSites == 0) session->forget();
    }
    const std::vector<std::string>& receipts() {
        if (receiptsFrom.empty()) receiptsFrom = receiptTables(db);
        return receiptsFrom;
    }
    const std::string& untilText(std::int64_t day) {
        if (until.empty() || untilDay != day) {
            until = endOfDayText(day);
            untilDay = day;
        }
        return until;
    }
};
void deleteStmts(void* p) { delete static_cast<Stmts*>(p); }

// Everything a title's figures are made of, in one statement: the title
// (kind 0), its receipts credited by the base date (kind 1, gross and net) and
// its rebates (kind 2). One run per title instead of one per part: a year of
// a million titles asks for over half a million of them, and each run of a
// statement costs its start and its end on top of its lookups.
// Only instructions that change the amount are rebates: a postponement also
// updates the title, but its complement is a day count. The complement is
// read by the session's TO_NUMBER (the driver's ora_to_number, with the
// session's numeric characters), as the report's statement reads it, so the
// two never disagree on what a complement is worth or whether it is one.
// A cheque has no rebates (?3 = 1: the cheque package; or a cheque title),
// and neither has a missing title: their complements are never read, so a
// bad one cannot fail them.
// The receipts come from the table that holds every channel's, or from the
// three channels in a database made before it (see receiptTables).
std::string figuresSql(const std::vector<std::string>& receiptTables) {
    std::string s =
        "SELECT 0, VALOR, DATA_VENCIMENTO, TIPO_DOC, PERCENTUAL_MULTA, PERCENTUAL_JUROS_MES, PERCENTUAL_DESCONTO, "
        "DATA_LIMITE_DESCONTO FROM TALMO_FIN.TITULO_RECEBER WHERE SEQUENCIAL_TITULO_RECEBER = ?1";
    for (const std::string& t : receiptTables)
        s += " UNION ALL SELECT 1, VALOR_BRUTO, VALOR_LIQUIDO, NULL, NULL, NULL, NULL, NULL FROM " + t +
             " WHERE SEQUENCIAL_TITULO_RECEBER = ?1 AND DATA_MOVIMENTACAO <= ?2";
    return s +
           " UNION ALL SELECT 2, ora_to_number(I.COMPLEMENTO), NULL, NULL, NULL, NULL, NULL, NULL"
           " FROM TALMO_FIN.INSTRUCAO_TITULO I"
           " JOIN TALMO_FIN.INSTRUCAO_COBRANCA IC ON IC.CODIGO_INSTRUCAO = I.CODIGO_INSTRUCAO"
           " WHERE I.SEQUENCIAL_TITULO_RECEBER = ?1 AND I.DATA <= ?2 AND IC.ATUALIZA_TITULO = 1"
           " AND IC.CAMPO_MODIFICACAO = 'A'"
           " AND ?3 = 0 AND EXISTS (SELECT 1 FROM TALMO_FIN.TITULO_RECEBER T"
           "  WHERE T.SEQUENCIAL_TITULO_RECEBER = ?1 AND T.TIPO_DOC <> 'CHE')";
}

// The same parts for a block of keys (?1 to ?2), each row with its title's
// key, and for rebates only which titles have any: their complements are
// read when such a title is asked for, one at a time, so that a bad one fails
// the statement only if it asks for that title.
std::string blockSql(const std::vector<std::string>& receiptTables) {
    std::string s =
        "SELECT 0, SEQUENCIAL_TITULO_RECEBER, VALOR, DATA_VENCIMENTO, TIPO_DOC, PERCENTUAL_MULTA, "
        "PERCENTUAL_JUROS_MES, PERCENTUAL_DESCONTO, DATA_LIMITE_DESCONTO FROM TALMO_FIN.TITULO_RECEBER"
        " WHERE SEQUENCIAL_TITULO_RECEBER BETWEEN ?1 AND ?2";
    for (const std::string& t : receiptTables)
        s += " UNION ALL SELECT 1, SEQUENCIAL_TITULO_RECEBER, VALOR_BRUTO, VALOR_LIQUIDO, NULL, NULL, NULL, NULL, NULL"
             " FROM " + t + " WHERE SEQUENCIAL_TITULO_RECEBER BETWEEN ?1 AND ?2 AND DATA_MOVIMENTACAO <= ?3";
    return s +
           " UNION ALL SELECT 2, I.SEQUENCIAL_TITULO_RECEBER, NULL, NULL, NULL, NULL, NULL, NULL, NULL"
           " FROM TALMO_FIN.INSTRUCAO_TITULO I"
           " JOIN TALMO_FIN.INSTRUCAO_COBRANCA IC ON IC.CODIGO_INSTRUCAO = I.CODIGO_INSTRUCAO"
           " WHERE I.SEQUENCIAL_TITULO_RECEBER BETWEEN ?1 AND ?2 AND I.DATA <= ?3 AND IC.ATUALIZA_TITULO = 1"
           " AND IC.CAMPO_MODIFICACAO = 'A'";
}

// Where a title's receipts are: the table that holds every channel's in one
// place (one lookup), when the database has it; else the three channels.
std::vector<std::string> receiptTables(sqlite3* db) {
    sqlite3_stmt* q = nullptr;
    bool one = false;
    const char* sql = "SELECT 1 FROM TALMO_FIN.sqlite_schema WHERE type = 'table' AND name = 'RECEBIMENTO_GERAL'";
    if (sqlite3_prepare_v2(db, sql, -1, &q, nullptr) == SQLITE_OK)
        one = sqlite3_step(q) == SQLITE_ROW;
    sqlite3_finalize(q);
    if (one) return {"TALMO_FIN.RECEBIMENTO_GERAL"};
    return {"TALMO_FIN.RECEBIMENTO_TITULO", "TALMO_FIN.RECEBIMENTO_TITULO_CHEQUE", "TALMO_FIN.RECEBIMENTO_FATURA"};
}

enum class Figure { Fine, Interest, Discount, Updated, Received, Open };

void fail(sqlite3_context* ctx, const std::string& msg) { sqlite3_result_error(ctx, msg.c_str(), -1); }

// Prepares a statement the first time it is needed; its text is only built then.
template <typename Text>
bool prepare(sqlite3* db, Text sql, sqlite3_stmt** out, sqlite3_context* ctx) {
    if (*out) return true;
    if (sqlite3_prepare_v2(db, sql().c_str(), -1, out, nullptr) == SQLITE_OK) return true;
    fail(ctx, std::string("ORA-06550: ") + sqlite3_errmsg(db));
    return false;
}

// A title's terms from its row, its value at column `at` on (value, due date,
// kind, fine, interest, discount, discount limit).
erpdb::money::Terms readTerms(sqlite3_stmt* q, int at, std::int64_t base, bool chequePackage) {
    erpdb::money::Terms terms;
    terms.face = erpdb::money::toCents(sqlite3_column_double(q, at));
    terms.dueDay = dayOf(sqlite3_column_value(q, at + 1)).value_or(base);
    const auto* kind = reinterpret_cast<const char*>(sqlite3_column_text(q, at + 2));
    terms.cheque = chequePackage || (kind && std::strcmp(kind, "CHE") == 0);
    terms.finePercent = sqlite3_column_double(q, at + 3);
    terms.interestPercentPerMonth = sqlite3_column_double(q, at + 4);
    terms.discountPercent = sqlite3_column_double(q, at + 5);
    if (sqlite3_column_type(q, at + 6) != SQLITE_NULL) terms.discountLimitDay = dayOf(sqlite3_column_value(q, at + 6));
    return terms;
}

bool failed(sqlite3_context* ctx, Stmts* st, sqlite3_stmt* q) {
    // A complement that is no number fails as the server's TO_NUMBER does.
    const std::string m = sqlite3_errmsg(st->db);
    sqlite3_reset(q);
    fail(ctx, m.rfind("ORA-", 0) == 0 ? m : "ORA-06550: " + m);
    return false;
}

// Reads the title, its receipts and (for the updated value) its rebates.
// False when the statement fails (the error is already set on ctx).
bool computeTitle(sqlite3_context* ctx, Stmts* st, sqlite3_int64 key, std::int64_t base, bool chequePackage,
                  Computed& out) {
    if (!prepare(st->db, [st] { return figuresSql(st->receipts()); }, &st->figures, ctx)) return false;
    sqlite3_stmt* q = st->figures;
    sqlite3_bind_int64(q, 1, key);
    sqlite3_bind_text(q, 2, st->untilText(base).c_str(), -1, SQLITE_STATIC);
    sqlite3_bind_int(q, 3, chequePackage ? 1 : 0);
    erpdb::money::Terms terms;
    erpdb::money::Position pos;
    bool found = false;
    int rc;
    while ((rc = sqlite3_step(q)) == SQLITE_ROW) {
        switch (sqlite3_column_int(q, 0)) {
        case 0:
            found = true;
            terms = readTerms(q, 1, base, chequePackage);
            break;
        case 1:
            pos.settledGross += erpdb::money::toCents(sqlite3_column_double(q, 1));
            pos.receivedNet += erpdb::money::toCents(sqlite3_column_double(q, 2));
            break;
        default:
            if (sqlite3_column_type(q, 1) != SQLITE_NULL)
                pos.rebate += erpdb::money::toCents(sqlite3_column_double(q, 1));
            break;
        }
    }
    if (rc != SQLITE_DONE) return failed(ctx, st, q);
    sqlite3_reset(q);
    out.found = found;
    if (found) out.figures = erpdb::money::compute(terms, pos, base);
    return true;
}

// Puts in the memo the figures of every title of the block from `first` on
// that is not there yet, but for those with rebates (see blockSql). A row
// whose key is not a whole number is left to the title's own reading, as
// the one-title statement binds whole keys.
bool computeBlock(sqlite3_context* ctx, Stmts* st, sqlite3_int64 first, std::int64_t base, bool chequePackage) {
    if (!prepare(st->db, [st] { return blockSql(st->receipts()); }, &st->block, ctx)) return false;
    struct Part {
        bool found = false;
        bool rebated = false;
        erpdb::money::Terms terms;
        erpdb::money::Position pos;
    };
    std::vector<Part> parts(kBlockKeys);
    sqlite3_stmt* q = st->block;
    sqlite3_bind_int64(q, 1, first);
    sqlite3_bind_int64(q, 2, first + static_cast<sqlite3_int64>(kBlockKeys) - 1);
    sqlite3_bind_text(q, 3, st->untilText(base).c_str(), -1, SQLITE_STATIC);
    int rc;
    while ((rc = sqlite3_step(q)) == SQLITE_ROW) {
        if (sqlite3_column_type(q, 1) != SQLITE_INTEGER) continue;
        const sqlite3_int64 at = sqlite3_column_int64(q, 1) - first;
        if (at < 0 || at >= static_cast<sqlite3_int64>(kBlockKeys)) continue;
        Part& p = parts[static_cast<std::size_t>(at)];
        switch (sqlite3_column_int(q, 0)) {
        case 0:
            p.found = true;
            p.terms = readTerms(q, 2, base, chequePackage);
            break;
        case 1:
            p.pos.settledGross += erpdb::money::toCents(sqlite3_column_double(q, 2));
            p.pos.receivedNet += erpdb::money::toCents(sqlite3_column_double(q, 3));
            break;
        default:
            p.rebated = true;
            break;
        }
    }
    if (rc != SQLITE_DONE) return failed(ctx, st, q);
    sqlite3_reset(q);
    for (std::size_t i = 0; i < kBlockKeys; ++i) {
        const Part& p = parts[i];
        if (!p.found || (p.rebated && !p.terms.cheque)) continue;
        const MemoKey k{first + static_cast<sqlite3_int64>(i), base, chequePackage};
        if (st->session->memo.find(k)) continue;
        Computed c;
        c.found = true;
        c.figures = erpdb::money::compute(p.terms, p.pos, base);
        st->session->memo.insert(k, c);
    }
    return true;
}

void computeFigure(sqlite3_context* ctx, sqlite3_value** argv, Figure which, bool chequePackage) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) return sqlite3_result_null(ctx);
    const auto base = dayOf(argv[1]);
    if (!base) {
        if (sqlite3_value_type(argv[1]) == SQLITE_NULL) return sqlite3_result_null(ctx);
        return fail(ctx, "ORA-01861: literal does not match format string");
    }
    const sqlite3_int64 key = sqlite3_value_int64(argv[0]);
    auto* session = static_cast<Session*>(sqlite3_user_data(ctx));

    auto* st = static_cast<Stmts*>(sqlite3_get_auxdata(ctx, 1));
    const bool fresh = st == nullptr;
    std::unique_ptr<Stmts> owned;
    if (fresh) {
        owned = std::make_unique<Stmts>(sqlite3_context_db_handle(ctx), session);
        st = owned.get();
    }
    auto finish = [&] {
        if (fresh) sqlite3_set_auxdata(ctx, 1, owned.release(), deleteStmts);
    };
    // Rows changed on this connection (even inside the calling statement)
    // outdate the memo too.
    const sqlite3_int64 changes = sqlite3_total_changes64(st->db);
    if (changes != session->memoChanges || session->memo.size() > kMemoTitles ||
        session->memo.pages() > kMemoPages) {
        session->forget();
        session->memoChanges = changes;
    }

    const MemoKey memoKey{key, *base, chequePackage};
    const Computed* entry = session->last;
    if (!entry || session->lastKey != memoKey) {
        session->last = nullptr;  // an insert below may move what it points to
        entry = session->memo.find(memoKey);
        const MemoKey block{key >> kBlockBits, *base, chequePackage};
        if (!entry && key >= 0 && session->readsBlocks(chequePackage) && session->readBlocks.insert(block).second) {
            if (!computeBlock(ctx, st, block.title << kBlockBits, *base, chequePackage)) return finish();
            entry = session->memo.find(memoKey);
        }
        if (!entry) {
            Computed c;
            if (!computeTitle(ctx, st, key, *base, chequePackage, c)) return finish();
            entry = &session->memo.insert(memoKey, c);
            if (!session->byBlocks[chequePackage]) {
                ++session->singles[chequePackage];
                if (key >= 0) session->touchedBlocks[chequePackage].insert(block);
            }
        }
        session->last = entry;
        session->lastKey = memoKey;
    }
    if (!entry->found) {
        // A function called from SQL yields null for a missing row.
        sqlite3_result_null(ctx);
        return finish();
    }
    const auto& f = entry->figures;
    Cents value = 0;
    switch (which) {
    case Figure::Fine: value = f.fine; break;
    case Figure::Interest: value = f.interest; break;
    case Figure::Discount: value = f.discount; break;
    case Figure::Updated: value = f.updated; break;
    case Figure::Received: value = f.received; break;
    case Figure::Open: value = f.open; break;
    }
    sqlite3_result_double(ctx, erpdb::money::toReais(value));
    finish();
}

template <Figure W, bool Cheque>
void figureFn(sqlite3_context* ctx, int, sqlite3_value** argv) {
    computeFigure(ctx, argv, W, Cheque);
}

// ---- TALMO ---------------------------------------------------------------------

void execIn(sqlite3_context* ctx, const char* sql) {
    sqlite3* db = sqlite3_context_db_handle(ctx);
    char* err = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &err) != SQLITE_OK) {
        fail(ctx, std::string("ORA-06550: ") + (err ? err : "error"));
        sqlite3_free(err);
        return;
    }
    sqlite3_result_null(ctx);
}

// The ERP's session settings, as the server's procedure sets them for a
// Brazilian Portuguese session: the server's messages in Portuguese
// (NLS_LANGUAGE), text sorted by the Portuguese linguistic order (NLS_SORT;
// comparisons stay binary) and numbers read and written with a decimal comma
// and a thousands point (NLS_NUMERIC_CHARACTERS). The date form DD/MM/YYYY is
// the driver's own.
void setNlsParameters(sqlite3_context* ctx, int, sqlite3_value**) {
    execIn(ctx,
           "SELECT ORA_NLS_LANGUAGE('BRAZILIAN PORTUGUESE'), ORA_NLS_SORT('WEST_EUROPEAN'), "
           "ORA_NLS_NUMERIC_CHARACTERS(',.')");
}


void setEmpresa(sqlite3_context* ctx, int, sqlite3_value** argv) {
    auto* s = static_cast<Session*>(sqlite3_user_data(ctx));
    switch (sqlite3_value_numeric_type(argv[0])) {
    case SQLITE_NULL: s->empresa.reset(); break;
    case SQLITE_INTEGER:
    case SQLITE_FLOAT: s->empresa = static_cast<sqlite3_int64>(std::llround(sqlite3_value_double(argv[0]))); break;
    default: return fail(ctx, "ORA-06502: PL/SQL: numeric or value error: character to number conversion error");
    }
    sqlite3_result_null(ctx);
}

void getEmpresa(sqlite3_context* ctx, int, sqlite3_value**) {
    auto* s = static_cast<Session*>(sqlite3_user_data(ctx));
    if (s->empresa) sqlite3_result_int64(ctx, *s->empresa);
    else sqlite3_result_null(ctx);
}

// What the user reads for a server error: the text of an application error
// (ORA-20000..20999) without its code and call stack; a short Portuguese
// sentence for the common engine errors; anything else as it came.
struct KnownError {
    int code;
    const char* message;
};
const KnownError kKnownErrors[] = {
    {1, "Registro já cadastrado."},
    {54, "Registro em uso por outro usuário. Tente novamente em instantes."},
    {942, "Tabela ou visão inexistente."},
    {1017, "Usuário ou senha inválidos."},
    {1400, "Campo obrigatório não informado."},
    {1403, "Registro não encontrado."},
    {1476, "Divisão por zero."},
    {1722, "Número inválido."},
    {1843, "Data inválida."},
    {1847, "Data inválida."},
    {1858, "Data inválida."},
    {1861, "Data inválida."},
    {1979, "Senha inválida para o perfil de acesso."},
    {2291, "Registro relacionado não encontrado."},
    {2292, "Registro possui dependentes e não pode ser excluído."},
    {3113, "Conexão com o servidor perdida."},
    {3114, "Conexão com o servidor perdida."},
};

std::string userMessage(std::string_view text) {
    // Find the first "ORA-nnnnn:" anywhere (clients often prefix their own words).
    for (std::size_t at = text.find("ORA-"); at != std::string_view::npos; at = text.find("ORA-", at + 1)) {
        std::size_t i = at + 4;
        int code = 0, digits = 0;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9' && digits < 5) {
            code = code * 10 + (text[i] - '0');
            ++i;
            ++digits;
        }
        if (digits != 5 || i >= text.size() || text[i] != ':') continue;
        if (code >= 20000 && code <= 20999) {
            std::size_t b = i + 1;
            while (b < text.size() && text[b] == ' ') ++b;
            std::size_t e = text.find("ORA-", b);
            std::string_view msg = text.substr(b, e == std::string_view::npos ? std::string_view::npos : e - b);
            while (!msg.empty() && (msg.back() == '\n' || msg.back() == '\r' || msg.back() == ' ')) msg.remove_suffix(1);
            return std::string(msg);
        }
        for (const KnownError& k : kKnownErrors)
            if (k.code == code) return k.message;
        break;
    }
    return std::string(text);
}

void mensagemErro(sqlite3_context* ctx, int, sqlite3_value** argv) {
    const unsigned char* t = sqlite3_value_text(argv[0]);
    if (!t || !*t) return sqlite3_result_null(ctx);
    const std::string m = userMessage(reinterpret_cast<const char*>(t));
    if (m.empty()) return sqlite3_result_null(ctx);
    sqlite3_result_text(ctx, m.c_str(), static_cast<int>(m.size()), SQLITE_TRANSIENT);
}

// RAISE_APPLICATION_ERROR for tests and demos: GERA_ERRO(-20001, 'texto').
void geraErro(sqlite3_context* ctx, int, sqlite3_value** argv) {
    sqlite3_int64 code = sqlite3_value_int64(argv[0]);
    if (code < 0) code = -code;
    if (code < 20000 || code > 20999)
        return fail(ctx, "ORA-21000: error number argument to raise_application_error of " +
                             std::to_string(sqlite3_value_int64(argv[0])) + " is out of range");
    const unsigned char* t = sqlite3_value_text(argv[1]);
    fail(ctx, "ORA-" + std::to_string(code) + ": " + (t ? reinterpret_cast<const char*>(t) : ""));
}

// ---- TALMO_FIS -----------------------------------------------------------------

void gravaInconsistencia(sqlite3_context* ctx, int, sqlite3_value**) {
    execIn(ctx,
           "INSERT INTO TALMO_FIS.INCONSISTENCIA_CONTABILIZACAO "
           "(CODIGO_EMPRESA, DATA, CHAVE, ESPECIE, DOCUMENTO, DESCRICAO_ERRO) "
           "SELECT CODIGO_EMPRESA, DATA, CHAVE, ESPECIE, DOCUMENTO, DESCRICAO_ERRO "
           "FROM TALMO_FIS.INCONSISTENCIA_PENDENTE");
}

void zeraInconsistencia(sqlite3_context* ctx, int, sqlite3_value**) {
    execIn(ctx, "DELETE FROM TALMO_FIS.INCONSISTENCIA_PENDENTE");
}

// REGISTRA_INCONSISTENCIA(empresa, data, chave, especie, documento, descricao):
// what the accounting routines do when a posting cannot be made.
void registraInconsistencia(sqlite3_context* ctx, int, sqlite3_value** argv) {
    sqlite3* db = sqlite3_context_db_handle(ctx);
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db,
                           "INSERT INTO TALMO_FIS.INCONSISTENCIA_PENDENTE "
                           "(CODIGO_EMPRESA, DATA, CHAVE, ESPECIE, DOCUMENTO, DESCRICAO_ERRO) VALUES (?,?,?,?,?,?)",
                           -1, &st, nullptr) != SQLITE_OK)
        return fail(ctx, std::string("ORA-06550: ") + sqlite3_errmsg(db));
    for (int i = 0; i < 6; ++i) sqlite3_bind_value(st, i + 1, argv[i]);
    const int rc = sqlite3_step(st);
    const std::string err = sqlite3_errmsg(db);
    sqlite3_finalize(st);
    if (rc != SQLITE_DONE) return fail(ctx, "ORA-02290: check constraint violated (" + err + ")");
    sqlite3_result_null(ctx);
}

void possuiFilhos(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) return sqlite3_result_int(ctx, 0);
    sqlite3* db = sqlite3_context_db_handle(ctx);
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT COUNT(*) FROM TALMO_FIS.CONTA_CONTABIL WHERE CODIGO_CONTA_PAI = ?1", -1, &st,
                           nullptr) != SQLITE_OK)
        return fail(ctx, std::string("ORA-06550: ") + sqlite3_errmsg(db));
    sqlite3_bind_value(st, 1, argv[0]);
    sqlite3_int64 n = 0;
    if (sqlite3_step(st) == SQLITE_ROW) n = sqlite3_column_int64(st, 0);
    sqlite3_finalize(st);
    sqlite3_result_int64(ctx, n);
}

// ---- registration ----------------------------------------------------------------

struct Fn {
    const char* name;
    int nArg;
    void (*fn)(sqlite3_context*, int, sqlite3_value**);
    bool session;  // needs the per-connection state
    bool pure;     // same arguments, same result within one statement
};

const Fn kFunctions[] = {
    {"TALMO__SET_NLS_PARAMETERS", 0, setNlsParameters, false, false},
    {"TALMO__PKG_TALMO__SET_EMPRESA", 1, setEmpresa, true, false},
    {"TALMO__PKG_TALMO__GET_EMPRESA", 0, getEmpresa, true, false},
    {"TALMO__PKG_ERRO__MENSAGEM_ERRO", 1, mensagemErro, false, true},
    {"TALMO__PKG_ERRO__GERA_ERRO", 2, geraErro, false, false},
    {"TALMO_FIS__PKG_INCONSISTENCIA_CONTABIL__GRAVA_INCONSISTENCIA", 0, gravaInconsistencia, false, false},
    {"TALMO_FIS__PKG_INCONSISTENCIA_CONTABIL__ZERA_INCONSISTENCIA", 0, zeraInconsistencia, false, false},
    {"TALMO_FIS__PKG_INCONSISTENCIA_CONTABIL__REGISTRA_INCONSISTENCIA", 6, registraInconsistencia, false, false},
    {"TALMO_FIS__PKG_CONTA_CONTABIL__POSSUI_FILHOS", 1, possuiFilhos, false, false},
    {"TALMO_FIN__PKG_TITULO_RECEBER__VALOR_MULTA", 2, figureFn<Figure::Fine, false>, true, false},
    {"TALMO_FIN__PKG_TITULO_RECEBER__VALOR_MORA", 2, figureFn<Figure::Interest, false>, true, false},
    {"TALMO_FIN__PKG_TITULO_RECEBER__VALOR_DESCONTO", 2, figureFn<Figure::Discount, false>, true, false},
    {"TALMO_FIN__PKG_TITULO_RECEBER__VALOR_ATUALIZADO", 2, figureFn<Figure::Updated, false>, true, false},
    {"TALMO_FIN__PKG_TITULO_RECEBER__VALOR_RECEBIDO", 2, figureFn<Figure::Received, false>, true, false},
    {"TALMO_FIN__PKG_TITULO_RECEBER__VALOR_ABERTO_MOVIMENTO", 2, figureFn<Figure::Open, false>, true, false},
    {"TALMO_FIN__PKG_CHEQUE_PRE__VALOR_ATUALIZADO", 2, figureFn<Figure::Updated, true>, true, false},
    {"TALMO_FIN__PKG_CHEQUE_PRE__VALOR_RECEBIDO", 2, figureFn<Figure::Received, true>, true, false},
    {"TALMO_FIN__PKG_CHEQUE_PRE__VALOR_ABERTO_MOVIMENTO", 2, figureFn<Figure::Open, true>, true, false},
};

}  // namespace

#if defined(_WIN32)
#define ERPDB_EXPORT __declspec(dllexport)
#else
#define ERPDB_EXPORT __attribute__((visibility("default")))
#endif

extern "C" ERPDB_EXPORT int erpdb_server_init(sqlite3* db, char** pzErrMsg,
                                                                        const sqlite3_api_routines* pApi) {
    SQLITE_EXTENSION_INIT2(pApi);
    auto* session = new Session;
    session->refs = 1;  // held until registration is over
    for (const Fn& f : kFunctions) {
        // Functions that read tables are not deterministic: their rows change.
        int flags = SQLITE_UTF8;
        if (f.pure) flags |= SQLITE_DETERMINISTIC;
        void* user = nullptr;
        void (*destroy)(void*) = nullptr;
        if (f.session) {
            ++session->refs;
            user = session;
            destroy = releaseSession;
        }
        const int rc = sqlite3_create_function_v2(db, f.name, f.nArg, flags, user, f.fn, nullptr, nullptr, destroy);
        if (rc != SQLITE_OK) {
            if (pzErrMsg) *pzErrMsg = sqlite3_mprintf("cannot register %s", f.name);
            releaseSession(session);
            return rc;
        }
    }
    releaseSession(session);
    return SQLITE_OK;
}
