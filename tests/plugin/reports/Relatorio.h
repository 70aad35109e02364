#pragma once
// Runs the report's two statements the way the window does: origin list
// under key 5, parameters, before-open step, open. Rows come back as small
// records keyed by the columns the tests look at.
#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "db/Query.h"
#include "plugin/reports/ConsultasRelatorio.h"
#include "plugin/session/U_Rotinas.h"
#include "tests/erpdb/ErpTestDatabase.h"

namespace talmo::test {

inline db::DateTime dia(int d, int m, int y = 2026) { return db::DateTime::fromDate(y, m, d); }

// The panel's defaults with the fixture's dates: today and the base date
// 15/06/2026, the first half of 2026 by emission, every situation.
inline FiltrosRelatorio filtrosPadrao() {
    FiltrosRelatorio f;
    f.dataInicial = dia(1, 1);
    f.dataFinal = dia(30, 6);
    f.dataBase = dia(15, 6);
    f.hoje = dia(15, 6);
    return f;
}

// Origin boxes checked by default: Adiantamento, Conversão, Diversos, Faturamento.
inline void gravaOrigens(const std::string& letras = "AODF") {
    LimpaClausulaIn(5);
    for (char c : letras) InsereClausulaIn(5, db::Value(std::string(1, c)));
}

struct Linha {
    int chave = 0;
    int indice = 0;
    int tipoSit = 0;
    std::optional<double> valorTitulo;
    double abatimento = 0, atualizado = 0, pendente = 0, liquido = 0, acumulado = 0, acrescimo = 0;
    std::optional<double> descontoTitulo;
    std::string quebra, dataMovimentacao;
};

// The rows of an open selection, in its order.
inline std::vector<Linha> lerLinhas(db::Query& q) {
    std::vector<Linha> out;
    for (q.first(); !q.eof(); q.next()) {
        Linha l;
        l.chave = static_cast<int>(q.fieldByName("CHAVE").asInteger());
        l.indice = static_cast<int>(q.fieldByName("INDICE").asInteger());
        l.tipoSit = static_cast<int>(q.fieldByName("TIPO_SIT").asInteger());
        if (!q.fieldByName("VALOR_TITULO").isNull()) l.valorTitulo = q.fieldByName("VALOR_TITULO").asFloat();
        if (!q.fieldByName("VALOR_DESCONTO_TITULO").isNull())
            l.descontoTitulo = q.fieldByName("VALOR_DESCONTO_TITULO").asFloat();
        l.abatimento = q.fieldByName("VALOR_ABATIMENTO").asFloat();
        l.atualizado = q.fieldByName("VALOR_ATUALIZADO_TITULO").asFloat();
        l.pendente = q.fieldByName("VALOR_PENDENTE").asFloat();
        l.liquido = q.fieldByName("VALOR_LIQUIDO_LIQUIDACAO").asFloat();
        l.acumulado = q.fieldByName("VALOR_ACUMULADO").asFloat();
        l.acrescimo = q.fieldByName("VALOR_ACRESCIMO_TITULO").asFloat();
        l.quebra = q.fieldByName("QUEBRA1").asString();
        l.dataMovimentacao = q.fieldByName("DATA_MOVIMENTACAO").asString();
        out.push_back(l);
    }
    return out;
}

inline std::vector<Linha> executaRelatorio(const FiltrosRelatorio& f) {
    db::Query q;
    q.setSql(SqlRelatorio());
    q.beforeOpen = [&f](db::Query& qq) { qryRelatorioBeforeOpen(qq, f); };
    PreencheParametrosRelatorio(q, f);
    q.open();
    return lerLinhas(q);
}

// Everything the tests compare of a row, as one text.
inline std::string assinatura(const Linha& l) {
    auto n = [](double v) { return std::to_string(std::llround(v * 100)); };
    return std::to_string(l.chave) + "/" + std::to_string(l.indice) + "/" + std::to_string(l.tipoSit) + "/" +
           (l.valorTitulo ? n(*l.valorTitulo) : "null") + "/" + n(l.abatimento) + "/" + n(l.atualizado) + "/" +
           n(l.pendente) + "/" + n(l.liquido) + "/" + n(l.acumulado) + "/" + n(l.acrescimo) + "/" + l.quebra + "/" +
           l.dataMovimentacao;
}

inline std::vector<std::string> assinaturas(const std::vector<Linha>& linhas) {
    std::vector<std::string> out;
    for (const auto& l : linhas) out.push_back(assinatura(l));
    return out;
}

// The title keys of the rows, sorted, one entry per row.
inline std::vector<int> chaves(const std::vector<Linha>& linhas) {
    std::vector<int> k;
    for (const auto& l : linhas) k.push_back(l.chave);
    std::sort(k.begin(), k.end());
    return k;
}

inline std::vector<Linha> daChave(const std::vector<Linha>& linhas, int chave) {
    std::vector<Linha> out;
    for (const auto& l : linhas)
        if (l.chave == chave) out.push_back(l);
    std::sort(out.begin(), out.end(), [](const Linha& a, const Linha& b) { return a.indice < b.indice; });
    return out;
}

}  // namespace talmo::test
