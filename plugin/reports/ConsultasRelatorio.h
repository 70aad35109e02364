#pragma once
// The statements of the receivables report by movement date: the selection
// query (qryRelatorio), the customer summary (Q_ResumoCliente), the company
// lists and the lookups of the filter panel, and what the queries do before
// they open, as functions of the panel's values.
//
// Both selection statements carry two marked sections, BORDERO and
// BAIXA_PERDA, switched by AlternaTrechoSQL before every opening; as stored
// here both are active.
#include <cstdint>
#include <string>
#include <vector>

#include "db/DateTime.h"

namespace db {
class Query;
}

namespace talmo {

// The selection statement and the customer summary statement, as lines.
const std::vector<std::string>& SqlRelatorio();
const std::vector<std::string>& SqlResumoCliente();

// Q_Empresa and Q_EmpresaLocal: the permitted companies plus "<Todas>" (key 0).
const std::vector<std::string>& SqlEmpresas();

// Lookup dialogs of the panel. Codes are numbers the window holds, written
// into the text as plain integers (never text the user typed).
std::string SqlPesquisaGrupo();
std::string SqlPesquisaConta(std::int64_t grupo, bool planoContasUnificado, std::int64_t empresa);
std::string SqlPesquisaCliente();
std::string SqlPesquisaEspecie();
std::string SqlPesquisaBordero(std::int64_t empresa);  // empresa 0: every company

// Exit checks. Parameters: CODIGO_EMPENHO (and EMPRESA when unified);
// SEQUENCIAL_BORDERO and EMPRESA (0: any company).
std::vector<std::string> SqlValidaConta(bool planoContasUnificado);
std::vector<std::string> SqlValidaBordero();

// What the panel holds for a run.
struct FiltrosRelatorio {
    std::int64_t empresa = 0, empresaLocal = 0;
    int periodo = 0;  // 0 emission, 1 settlement date
    db::DateTime dataInicial, dataFinal, dataBase, hoje;
    std::int64_t grupo = 0, conta = 0, cliente = 0, especieCobranca = 0;
    bool aberto = true, liquidado = true, vencido = true;
    bool imprimirCheques = true;
    int quebrarPor = 0;  // 0 customer, 1 ledger account
    bool recebimentoDataCreditoConta = false;
    // Read by the before-open step:
    bool imprimirBaixaPerda = false;    // "Imprimir Títulos com Baixa por Perda"
    bool imprimirTitulosBordero = false;  // "Imprimir Títulos Borderô"
    std::string textoBordero = "0";     // the bordero field's text
};

// The run's parameters (every one but the bordero pair, which the
// before-open step sets). Numbers go as floats, dates as dates.
void PreencheParametrosRelatorio(db::Query& q, const FiltrosRelatorio& f);
void PreencheParametrosResumoCliente(db::Query& q, const FiltrosRelatorio& f);

// Before open: BAIXA_PERDA restored when loss write-offs are not wanted,
// disabled when they are; BORDERO disabled, restored when a bordero is
// chosen; then LISTAR_TITULOS_BORDERO and SEQUENCIAL_BORDERO.
void qryRelatorioBeforeOpen(db::Query& q, const FiltrosRelatorio& f);
void Q_ResumoClienteBeforeOpen(db::Query& q, const FiltrosRelatorio& f);

// The bordero field's text as a number: 0 when it is not one.
double NumeroBordero(const std::string& texto);

}  // namespace talmo
