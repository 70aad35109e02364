#include "erpdb/Schema.h"

#include <sqlite3.h>

#include <iterator>
#include <stdexcept>

namespace erpdb {
namespace {

// One column: name, declared type (NUMBER, DATE, VARCHAR2(n), BLOB) and what
// follows the type (NOT NULL, PRIMARY KEY, DEFAULT ...). The storage CHECKs
// are added from the type so that no table can forget one.
struct Col {
    const char* name;
    const char* type;
    const char* extra = "";
};

struct Table {
    const char* schema;
    const char* name;
    std::vector<Col> cols;
    const char* tail = "";  // table constraints after the columns
};

// Checks compare with each value in turn, never "x IN (list)": SQLite builds
// a temporary index of a list of constants every time it checks a row, and
// building and dropping it for every column of every row made loading the
// demo data several times slower.
std::string checkFor(const Col& c) {
    const std::string n = c.name;
    const std::string t = c.type;
    if (t == "NUMBER")
        return "CHECK (" + n + " IS NULL OR typeof(" + n + ") = 'integer' OR typeof(" + n + ") = 'real')";
    if (t == "DATE")
        return "CHECK (" + n + " IS NULL OR (typeof(" + n + ") = 'text' AND " + n +
               " GLOB '[0-9][0-9][0-9][0-9]-[01][0-9]-[0-3][0-9] [0-2][0-9]:[0-5][0-9]:[0-5][0-9]'))";
    if (t.rfind("VARCHAR2", 0) == 0) {
        const auto open = t.find('(');
        const std::string len = t.substr(open + 1, t.find(')') - open - 1);
        return "CHECK (" + n + " IS NULL OR (typeof(" + n + ") = 'text' AND " + n + " <> '' AND length(" +
               n + ") <= " + len + "))";
    }
    if (t == "BLOB") return "CHECK (" + n + " IS NULL OR typeof(" + n + ") = 'blob')";
    return {};
}

std::string tableDdl(const Table& t, const std::string& qualifiedName) {
    std::string s = "CREATE TABLE " + qualifiedName + " (\n";
    bool first = true;
    for (const Col& c : t.cols) {
        if (!first) s += ",\n";
        first = false;
        s += "  " + std::string(c.name) + " " + c.type;
        if (*c.extra) s += std::string(" ") + c.extra;
        const std::string chk = checkFor(c);
        if (!chk.empty()) s += " " + chk;
    }
    if (*t.tail) s += ",\n  " + std::string(t.tail);
    s += "\n)";
    return s;
}

const std::vector<Table>& tables() {
    static const std::vector<Table> all = {
        // ---- TALMO: configuration and session ------------------------------
        {"TALMO", "CONFIG_TALMO",
         {{"PLANO_CONTAS_UNIFICADO", "NUMBER", "NOT NULL"},
          {"CIFRA_PADRAO", "VARCHAR2(5)"},
          {"VERSAO_BANCO", "VARCHAR2(20)"}}},
        {"TALMO", "EMPRESAS_PERMITIDAS", {{"CODIGO_EMPRESA", "NUMBER", "NOT NULL PRIMARY KEY"}}},

        // ---- TALMO_FIS: companies, branches, chart of accounts -------------
        {"TALMO_FIS", "EMPRESA",
         {{"CODIGO_EMPRESA", "NUMBER", "NOT NULL PRIMARY KEY"},
          {"RAZAO_SOCIAL", "VARCHAR2(100)", "NOT NULL"},
          {"NOME_FANTASIA", "VARCHAR2(60)"},
          {"CNPJ", "VARCHAR2(14)"},
          {"CIDADE", "VARCHAR2(60)"},
          {"UF", "VARCHAR2(2)"},
          {"LOGOTIPO", "BLOB"}}},
        // A branch company (CODIGO_EMPRESA_FILIAL) uses the chart of accounts of
        // its head company (CODIGO_EMPRESA).
        {"TALMO_FIS", "FILIAL",
         {{"CODIGO_EMPRESA", "NUMBER", "NOT NULL"}, {"CODIGO_EMPRESA_FILIAL", "NUMBER", "NOT NULL"}},
         "PRIMARY KEY (CODIGO_EMPRESA, CODIGO_EMPRESA_FILIAL)"},
        {"TALMO_FIS", "CONTA_CONTABIL",
         {{"CODIGO_CONTA_CONTABIL", "NUMBER", "NOT NULL PRIMARY KEY"},
          {"CODIGO_EMPRESA", "NUMBER", "NOT NULL"},
          {"CONTA", "NUMBER", "NOT NULL"},
          {"CLASSIFICACAO", "VARCHAR2(30)", "NOT NULL"},
          {"DESCRICAO", "VARCHAR2(100)", "NOT NULL"},
          {"CODIGO_CONTA_PAI", "NUMBER"}}},
        {"TALMO_FIS", "INCONSISTENCIA_CONTABILIZACAO",
         {{"CODIGO_EMPRESA", "NUMBER"},
          {"DATA", "DATE"},
          {"CHAVE", "NUMBER"},
          {"ESPECIE", "VARCHAR2(20)"},
          {"DOCUMENTO", "VARCHAR2(40)"},
          {"DESCRICAO_ERRO", "VARCHAR2(4000)"}}},
        // Inconsistencies found by the accounting routines and not yet recorded.
        {"TALMO_FIS", "INCONSISTENCIA_PENDENTE",
         {{"CODIGO_EMPRESA", "NUMBER"},
          {"DATA", "DATE"},
          {"CHAVE", "NUMBER"},
          {"ESPECIE", "VARCHAR2(20)"},
          {"DOCUMENTO", "VARCHAR2(40)"},
          {"DESCRICAO_ERRO", "VARCHAR2(4000)"}}},

        // ---- TALMO_GER: financial groups and ledger accounts ---------------
        {"TALMO_GER", "GRUPO_EMPENHO",
         {{"CODIGO_GRUPO_EMPENHO", "NUMBER", "NOT NULL PRIMARY KEY"},
          {"DESCRICAO", "VARCHAR2(60)", "NOT NULL"},
          {"TIPO", "VARCHAR2(1)", "NOT NULL CHECK (TIPO = 'R' OR TIPO = 'D')"}}},
        {"TALMO_GER", "EMPENHO",
         {{"CODIGO_EMPENHO", "NUMBER", "NOT NULL PRIMARY KEY"},
          {"DESCRICAO", "VARCHAR2(60)", "NOT NULL"},
          {"CODIGO_GRUPO_EMPENHO", "NUMBER"},
          {"ATIVO", "NUMBER", "NOT NULL DEFAULT 1"},
          {"TIPO_EMPENHO_FINANCEIRO", "NUMBER", "NOT NULL DEFAULT 1"}}},

        // ---- TALMO_MAT: outgoing invoices ----------------------------------
        {"TALMO_MAT", "NOTA_SAIDA",
         {{"SEQUENCIAL_NOTA_SAIDA", "NUMBER", "NOT NULL PRIMARY KEY"},
          {"CODIGO_EMPRESA", "NUMBER", "NOT NULL"},
          {"NUMERO_NOTA", "NUMBER", "NOT NULL"},
          {"SERIE", "VARCHAR2(3)"},
          {"DATA_EMISSAO", "DATE", "NOT NULL"},
          // N normal, C cancelled, R returned (refused by the customer)
          {"SITUACAO", "VARCHAR2(1)", "NOT NULL CHECK (SITUACAO = 'N' OR SITUACAO = 'C' OR SITUACAO = 'R')"}}},

        // ---- TALMO_FIN: receivables ----------------------------------------
        {"TALMO_FIN", "CLIENTE",
         {{"CODIGO_CLIENTE", "NUMBER", "NOT NULL PRIMARY KEY"},
          {"RAZAO_SOCIAL", "VARCHAR2(100)", "NOT NULL"},
          {"NOME_FANTAZIA", "VARCHAR2(60)"},
          {"CGC", "VARCHAR2(14)"},
          {"TIPO_PESSOA", "VARCHAR2(1)", "CHECK (TIPO_PESSOA = 'F' OR TIPO_PESSOA = 'J')"},
          {"CIDADE", "VARCHAR2(60)"},
          {"UF", "VARCHAR2(2)"}}},
        {"TALMO_FIN", "ESPECIE_COBRANCA",
         {{"ID_ESPECIE_COBRANCA", "NUMBER", "NOT NULL PRIMARY KEY"},
          {"DESCRICAO", "VARCHAR2(40)", "NOT NULL"},
          // C carteira, S simples, D desconto, A caução, F factoring
          {"TIPO", "VARCHAR2(1)", "NOT NULL CHECK (TIPO = 'C' OR TIPO = 'S' OR TIPO = 'D' OR TIPO = 'A' OR TIPO = 'F')"}}},
        {"TALMO_FIN", "BORDERO",
         {{"SEQUENCIAL_BORDERO", "NUMBER", "NOT NULL PRIMARY KEY"},
          {"CODIGO_EMPRESA", "NUMBER", "NOT NULL"},
          {"DATA", "DATE", "NOT NULL"},
          {"CODIGO_CARTEIRA", "VARCHAR2(5)"},
          {"TAXA", "NUMBER"},
          {"CODIGO_BANCO", "NUMBER"},
          {"CODIGO_FACTORING", "NUMBER"}},
         "CHECK ((CODIGO_BANCO IS NULL) <> (CODIGO_FACTORING IS NULL))"},
        {"TALMO_FIN", "PARAMETROS",
         {{"CODIGO_EMPRESA", "NUMBER", "NOT NULL PRIMARY KEY"},
          {"INSTRUCAO_INTEGRAL_DEPOSITO", "NUMBER"},
          {"CODIGO_INSTRUCAO_INTEGRAL", "NUMBER"},
          {"PERCENTUAL_MULTA", "NUMBER", "NOT NULL DEFAULT 2"},
          {"PERCENTUAL_JUROS_MES", "NUMBER", "NOT NULL DEFAULT 1"}}},
        {"TALMO_FIN", "TITULO_RECEBER",
         {{"SEQUENCIAL_TITULO_RECEBER", "NUMBER", "NOT NULL PRIMARY KEY"},
          {"CODIGO_EMPRESA", "NUMBER", "NOT NULL"},
          {"CODIGO_EMPRESA_LOCAL", "NUMBER", "NOT NULL"},
          {"CODIGO_CLIENTE", "NUMBER", "NOT NULL"},
          {"NUMERO_TITULO", "VARCHAR2(20)", "NOT NULL"},
          {"CODIGO_ESPECIE", "VARCHAR2(3)", "NOT NULL"},
          // CHE for a pre-dated cheque, TIT for every other title
          {"TIPO_DOC", "VARCHAR2(3)", "NOT NULL CHECK (TIPO_DOC = 'TIT' OR TIPO_DOC = 'CHE')"},
          {"ID_ESPECIE_COBRANCA", "NUMBER"},
          {"CODIGO_GRUPO_EMPENHO", "NUMBER"},
          {"CODIGO_EMPENHO", "NUMBER"},
          {"DATA_EMISSAO", "DATE", "NOT NULL"},
          {"DATA_VENCIMENTO", "DATE", "NOT NULL"},
          {"VALOR", "NUMBER", "NOT NULL CHECK (VALOR > 0)"},
          {"CIFRA_REGISTRO", "VARCHAR2(5)", "DEFAULT 'R$'"},
          // A adiantamento, T contrato, O conversão, D diversos, F faturamento, P previsões
          {"ORIGEM", "VARCHAR2(1)", "CHECK (ORIGEM = 'A' OR ORIGEM = 'T' OR ORIGEM = 'O' OR ORIGEM = 'D' OR ORIGEM = 'F' OR ORIGEM = 'P')"},
          {"SEQUENCIAL_BORDERO", "NUMBER"},
          // Date on which the settlements reached the face value; kept by triggers.
          {"DATA_BAIXA", "DATE"},
          {"DATA_BAIXA_PERDA", "DATE"},
          {"PERCENTUAL_MULTA", "NUMBER", "NOT NULL DEFAULT 2"},
          {"PERCENTUAL_JUROS_MES", "NUMBER", "NOT NULL DEFAULT 1"},
          {"PERCENTUAL_DESCONTO", "NUMBER", "NOT NULL DEFAULT 0"},
          {"DATA_LIMITE_DESCONTO", "DATE"}}},
        // Settlements. Every receipt channel has the same shape: gross value
        // (the part of the face value settled), surcharge received, two
        // discounts, net value = gross + surcharge - discounts.
        {"TALMO_FIN", "RECEBIMENTO_TITULO",
         {{"SEQUENCIAL_RECEBIMENTO", "NUMBER", "NOT NULL PRIMARY KEY"},
          {"SEQUENCIAL_TITULO_RECEBER", "NUMBER", "NOT NULL"},
          {"DATA", "DATE", "NOT NULL"},
          {"DATA_MOVIMENTACAO", "DATE", "NOT NULL"},
          {"VALOR_BRUTO", "NUMBER", "NOT NULL"},
          {"ACRESCIMO", "NUMBER", "NOT NULL DEFAULT 0"},
          {"DESCONTO1", "NUMBER", "NOT NULL DEFAULT 0"},
          {"DESCONTO2", "NUMBER", "NOT NULL DEFAULT 0"},
          {"VALOR_LIQUIDO", "NUMBER", "NOT NULL"}},
         "CHECK (DATA_MOVIMENTACAO >= DATA), CHECK (abs(VALOR_LIQUIDO - (VALOR_BRUTO + ACRESCIMO - DESCONTO1 - DESCONTO2)) < 0.005)"},
        {"TALMO_FIN", "RECEBIMENTO_TITULO_CHEQUE",
         {{"SEQUENCIAL_RECEBIMENTO", "NUMBER", "NOT NULL PRIMARY KEY"},
          {"SEQUENCIAL_TITULO_RECEBER", "NUMBER", "NOT NULL"},
          {"DATA", "DATE", "NOT NULL"},
          {"DATA_MOVIMENTACAO", "DATE", "NOT NULL"},
          {"VALOR_BRUTO", "NUMBER", "NOT NULL"},
          {"ACRESCIMO", "NUMBER", "NOT NULL DEFAULT 0"},
          {"DESCONTO1", "NUMBER", "NOT NULL DEFAULT 0"},
          {"DESCONTO2", "NUMBER", "NOT NULL DEFAULT 0"},
          {"VALOR_LIQUIDO", "NUMBER", "NOT NULL"},
          {"CODIGO_BANCO", "NUMBER"},
          {"NUMERO_CHEQUE", "VARCHAR2(10)"}},
         "CHECK (DATA_MOVIMENTACAO >= DATA), CHECK (abs(VALOR_LIQUIDO - (VALOR_BRUTO + ACRESCIMO - DESCONTO1 - DESCONTO2)) < 0.005)"},
        {"TALMO_FIN", "RECEBIMENTO_FATURA",
         {{"SEQUENCIAL_RECEBIMENTO", "NUMBER", "NOT NULL PRIMARY KEY"},
          {"SEQUENCIAL_TITULO_RECEBER", "NUMBER", "NOT NULL"},
          {"DATA", "DATE", "NOT NULL"},
          {"DATA_MOVIMENTACAO", "DATE", "NOT NULL"},
          {"VALOR_BRUTO", "NUMBER", "NOT NULL"},
          {"ACRESCIMO", "NUMBER", "NOT NULL DEFAULT 0"},
          {"DESCONTO1", "NUMBER", "NOT NULL DEFAULT 0"},
          {"DESCONTO2", "NUMBER", "NOT NULL DEFAULT 0"},
          {"VALOR_LIQUIDO", "NUMBER", "NOT NULL"},
          {"NUMERO_FATURA", "NUMBER"}},
         "CHECK (DATA_MOVIMENTACAO >= DATA), CHECK (abs(VALOR_LIQUIDO - (VALOR_BRUTO + ACRESCIMO - DESCONTO1 - DESCONTO2)) < 0.005)"},
        {"TALMO_FIN", "INSTRUCAO_COBRANCA",
         {{"CODIGO_INSTRUCAO", "NUMBER", "NOT NULL PRIMARY KEY"},
          {"DESCRICAO", "VARCHAR2(60)", "NOT NULL"},
          {"ATUALIZA_TITULO", "NUMBER", "NOT NULL DEFAULT 0"},
          // A: the instruction changes the amount (abatimento)
          {"CAMPO_MODIFICACAO", "VARCHAR2(1)"}}},
        {"TALMO_FIN", "INSTRUCAO_TITULO",
         {{"SEQUENCIAL_INSTRUCAO", "NUMBER", "NOT NULL PRIMARY KEY"},
          {"SEQUENCIAL_TITULO_RECEBER", "NUMBER", "NOT NULL"},
          {"CODIGO_INSTRUCAO", "NUMBER", "NOT NULL"},
          {"DATA", "DATE", "NOT NULL"},
          // Always a number, read with TO_NUMBER: the amount of a rebate, or the
          // days of a protest or of a postponement.
          {"COMPLEMENTO", "VARCHAR2(100)"}}},
        {"TALMO_FIN", "RELACIONAMENTO_TITULO_RECEBER",
         {{"SEQUENCIAL_TITULO_RECEBER", "NUMBER", "NOT NULL"}, {"SEQUENCIAL_NOTA_SAIDA", "NUMBER", "NOT NULL"}},
         "PRIMARY KEY (SEQUENCIAL_TITULO_RECEBER, SEQUENCIAL_NOTA_SAIDA)"},
    };
    return all;
}

// Indexes for the report's selection and for the per-row server functions
// (every money function looks its title's receipts and instructions up by key).
// The engine keeps no statistics of values, so it takes any equality for a
// narrow one: the bordero index holds only titles that have one, or "no
// bordero" (most titles) would be looked up through it.
// The index on the issue date holds every column the receivables view reads
// of a title: a period's titles are read off the index in date order, where
// each entry otherwise sent the engine to the title's row somewhere in the
// file. The view reads them once per receipt channel and once more for the
// pending position of each situation; a year of a million titles made about
// three million such trips (1.4 s of its 11 s).
// The view's customer, collection species and account come off indexes that
// hold the one column it shows of each: a lookup by the unique key alone
// went through the key's index to the row, two descents instead of one for
// every row of a period (3 % of a year's report on a million titles). The
// engine takes them over the unique keys once its statistics know them.
const char* const kIndexes = R"SQL(
CREATE INDEX TALMO_FIN.CLIENTE_RAZAO_SOCIAL ON CLIENTE (CODIGO_CLIENTE, RAZAO_SOCIAL);
CREATE INDEX TALMO_FIN.ESPECIE_COBRANCA_TIPO ON ESPECIE_COBRANCA (ID_ESPECIE_COBRANCA, TIPO);
CREATE INDEX TALMO_GER.EMPENHO_DESCRICAO ON EMPENHO (CODIGO_EMPENHO, DESCRICAO);
CREATE INDEX TALMO_FIN.TITULO_RECEBER_EMISSAO ON TITULO_RECEBER (DATA_EMISSAO, CODIGO_EMPRESA,
  CODIGO_EMPRESA_LOCAL, CODIGO_CLIENTE, TIPO_DOC, CODIGO_ESPECIE, ID_ESPECIE_COBRANCA, CODIGO_GRUPO_EMPENHO,
  CODIGO_EMPENHO, SEQUENCIAL_TITULO_RECEBER, NUMERO_TITULO, DATA_VENCIMENTO, VALOR, CIFRA_REGISTRO, ORIGEM,
  SEQUENCIAL_BORDERO, DATA_BAIXA_PERDA, DATA_BAIXA);
CREATE INDEX TALMO_FIN.TITULO_RECEBER_EMPRESA_EMISSAO ON TITULO_RECEBER (CODIGO_EMPRESA, DATA_EMISSAO);
CREATE INDEX TALMO_FIN.TITULO_RECEBER_BAIXA ON TITULO_RECEBER (DATA_BAIXA);
CREATE INDEX TALMO_FIN.TITULO_RECEBER_CLIENTE ON TITULO_RECEBER (CODIGO_CLIENTE);
CREATE INDEX TALMO_FIN.TITULO_RECEBER_BORDERO ON TITULO_RECEBER (SEQUENCIAL_BORDERO) WHERE SEQUENCIAL_BORDERO IS NOT NULL;
CREATE INDEX TALMO_FIN.RECEBIMENTO_TITULO_TITULO ON RECEBIMENTO_TITULO (SEQUENCIAL_TITULO_RECEBER, DATA_MOVIMENTACAO);
CREATE INDEX TALMO_FIN.RECEBIMENTO_TITULO_DATA ON RECEBIMENTO_TITULO (DATA);
CREATE INDEX TALMO_FIN.RECEBIMENTO_TITULO_CHEQUE_TITULO ON RECEBIMENTO_TITULO_CHEQUE (SEQUENCIAL_TITULO_RECEBER, DATA_MOVIMENTACAO);
CREATE INDEX TALMO_FIN.RECEBIMENTO_TITULO_CHEQUE_DATA ON RECEBIMENTO_TITULO_CHEQUE (DATA);
CREATE INDEX TALMO_FIN.RECEBIMENTO_FATURA_TITULO ON RECEBIMENTO_FATURA (SEQUENCIAL_TITULO_RECEBER, DATA_MOVIMENTACAO);
CREATE INDEX TALMO_FIN.RECEBIMENTO_FATURA_DATA ON RECEBIMENTO_FATURA (DATA);
CREATE INDEX TALMO_FIN.INSTRUCAO_TITULO_TITULO ON INSTRUCAO_TITULO (SEQUENCIAL_TITULO_RECEBER);
CREATE INDEX TALMO_FIS.CONTA_CONTABIL_PAI ON CONTA_CONTABIL (CODIGO_CONTA_PAI);
CREATE INDEX TALMO_FIS.CONTA_CONTABIL_CONTA ON CONTA_CONTABIL (CONTA, CODIGO_EMPRESA);
CREATE INDEX TALMO_FIS.FILIAL_FILIAL ON FILIAL (CODIGO_EMPRESA_FILIAL);
)SQL";

// The three channels a title is settled through, each a table of its own.
const char* const kReceiptChannels[] = {"RECEBIMENTO_TITULO", "RECEBIMENTO_TITULO_CHEQUE", "RECEBIMENTO_FATURA"};

// DATA_BAIXA of a title is the date of the settlement that brought the
// settled gross value up to the face value; a reversed (deleted) settlement
// reopens the title. The triggers keep it so, whichever channel received.
std::string baixaTriggers() {
    std::string s;
    // Each arm is filtered by the key itself (not correlated with the row
    // being updated), so every arm is one index lookup.
    auto recompute = [](const std::string& key) {
        std::string arms;
        for (const char* ch : kReceiptChannels) {
            if (!arms.empty()) arms += " UNION ALL ";
            arms += std::string("SELECT DATA, VALOR_BRUTO FROM ") + ch + " WHERE SEQUENCIAL_TITULO_RECEBER = " + key;
        }
        return " UPDATE TITULO_RECEBER SET DATA_BAIXA = (SELECT CASE WHEN SUM(R.VALOR_BRUTO) >= "
               "(SELECT T.VALOR FROM TITULO_RECEBER T WHERE T.SEQUENCIAL_TITULO_RECEBER = " + key +
               ") - 0.005 THEN MAX(R.DATA) END FROM (" + arms + ") R) WHERE SEQUENCIAL_TITULO_RECEBER = " + key + ";";
    };
    for (const char* ch : kReceiptChannels) {
        const std::string c = ch;
        s += "CREATE TRIGGER TALMO_FIN." + c + "_AI AFTER INSERT ON " + c + " BEGIN" +
             recompute("NEW.SEQUENCIAL_TITULO_RECEBER") + " END;\n";
        s += "CREATE TRIGGER TALMO_FIN." + c + "_AD AFTER DELETE ON " + c + " BEGIN" +
             recompute("OLD.SEQUENCIAL_TITULO_RECEBER") + " END;\n";
    }
    return s;
}

// Every receipt of the three channels in one table, in the order of its
// title and credit date, kept by the channels' triggers in the statement that
// changes them. The receivables view reads a title's settlements from it:
// from the three channels, a period's titles were read once per channel, and
// the two small channels found a receipt for few of them (a year of a million
// titles: 0.9 s of its view's 2.5 s). It is the server's own, not the ERP's:
// the editions compare and copy the ERP's tables only.
const char* const kReceiptColumns[] = {"SEQUENCIAL_RECEBIMENTO", "SEQUENCIAL_TITULO_RECEBER", "DATA",
                                       "DATA_MOVIMENTACAO", "VALOR_BRUTO", "ACRESCIMO", "DESCONTO1", "DESCONTO2",
                                       "VALOR_LIQUIDO"};

// The receipt columns, each behind `prefix` ("NEW.", or nothing).
std::string receiptColumns(const std::string& prefix) {
    std::string s;
    for (const char* c : kReceiptColumns) s += (s.empty() ? "" : ", ") + prefix + c;
    return s;
}

std::string receiptsTable() {
    std::string s =
        "CREATE TABLE TALMO_FIN.RECEBIMENTO_GERAL (CANAL INTEGER NOT NULL, SEQUENCIAL_RECEBIMENTO NUMBER NOT NULL,"
        " SEQUENCIAL_TITULO_RECEBER NUMBER NOT NULL, DATA DATE NOT NULL, DATA_MOVIMENTACAO DATE NOT NULL,"
        " VALOR_BRUTO NUMBER NOT NULL, ACRESCIMO NUMBER NOT NULL, DESCONTO1 NUMBER NOT NULL,"
        " DESCONTO2 NUMBER NOT NULL, VALOR_LIQUIDO NUMBER NOT NULL,"
        " PRIMARY KEY (SEQUENCIAL_TITULO_RECEBER, DATA_MOVIMENTACAO, CANAL, SEQUENCIAL_RECEBIMENTO)) WITHOUT ROWID;\n"
        "CREATE INDEX TALMO_FIN.RECEBIMENTO_GERAL_DATA ON RECEBIMENTO_GERAL (DATA);\n";
    const std::string columns = "CANAL, " + receiptColumns("");
    std::string fill;
    for (std::size_t c = 0; c < std::size(kReceiptChannels); ++c) {
        const std::string ch = kReceiptChannels[c], canal = std::to_string(c + 1);
        fill += (fill.empty() ? "SELECT " : " UNION ALL SELECT ") + canal + ", " + receiptColumns("") +
                " FROM TALMO_FIN." + ch;
        const std::string add =
            " INSERT INTO RECEBIMENTO_GERAL (" + columns + ") VALUES (" + canal + ", " + receiptColumns("NEW.") + ");";
        const std::string drop =
            " DELETE FROM RECEBIMENTO_GERAL WHERE SEQUENCIAL_TITULO_RECEBER = OLD.SEQUENCIAL_TITULO_RECEBER"
            " AND DATA_MOVIMENTACAO = OLD.DATA_MOVIMENTACAO AND CANAL = " + canal +
            " AND SEQUENCIAL_RECEBIMENTO = OLD.SEQUENCIAL_RECEBIMENTO;";
        s += "CREATE TRIGGER TALMO_FIN." + ch + "_GERAL_AI AFTER INSERT ON " + ch + " BEGIN" + add + " END;\n";
        s += "CREATE TRIGGER TALMO_FIN." + ch + "_GERAL_AD AFTER DELETE ON " + ch + " BEGIN" + drop + " END;\n";
        s += "CREATE TRIGGER TALMO_FIN." + ch + "_GERAL_AU AFTER UPDATE ON " + ch + " BEGIN" + drop + add + " END;\n";
    }
    // Rows loaded before the triggers (a new database) come in here, in the
    // table's order.
    return s + "INSERT INTO TALMO_FIN.RECEBIMENTO_GERAL (" + columns + ") " + fill + " ORDER BY 3, 5;\n";
}

std::string quoteText(const std::string& s) {
    std::string r = "'";
    for (char ch : s) {
        r += ch;
        if (ch == '\'') r += '\'';
    }
    return r + "'";
}

}  // namespace

const std::vector<std::string>& schemaNames() {
    static const std::vector<std::string> names = {"TALMO", "TALMO_FIS", "TALMO_FIN", "TALMO_GER", "TALMO_MAT"};
    return names;
}

const char* serverLibraryName() { return "liberpdb_server.so"; }

const std::vector<SessionObject>& sessionObjects() {
    // The view is per session only because SQLite lets a view reach tables of
    // other attached schemas only from the temp schema; its rows are shared.
    static const std::vector<SessionObject> objs = {
        {"TALMO", "CLAUSULA_IN",
         R"SQL(CREATE TEMP TABLE "TALMO.CLAUSULA_IN" (
  CHAVE NUMBER NOT NULL CHECK (typeof(CHAVE) = 'integer' OR typeof(CHAVE) = 'real'),
  NUMERO NUMBER CHECK (NUMERO IS NULL OR typeof(NUMERO) = 'integer' OR typeof(NUMERO) = 'real'),
  DATA DATE CHECK (DATA IS NULL OR (typeof(DATA) = 'text' AND DATA GLOB '[0-9][0-9][0-9][0-9]-[01][0-9]-[0-3][0-9] [0-2][0-9]:[0-5][0-9]:[0-5][0-9]')),
  CARACTER VARCHAR2(4000) CHECK (CARACTER IS NULL OR (typeof(CARACTER) = 'text' AND CARACTER <> '')))
)SQL"},
        {"TALMO", "TALMO_SESSION",
         R"SQL(CREATE TEMP TABLE "TALMO.TALMO_SESSION" (
  NAME VARCHAR2(100) NOT NULL CHECK (typeof(NAME) = 'text' AND NAME <> ''),
  C_VALUE VARCHAR2(4000) CHECK (C_VALUE IS NULL OR (typeof(C_VALUE) = 'text' AND C_VALUE <> '')),
  N_VALUE NUMBER CHECK (N_VALUE IS NULL OR typeof(N_VALUE) = 'integer' OR typeof(N_VALUE) = 'real'))
)SQL"},
        // Settlement rows first: the engine reports a compound view's declared
        // column types from its first arm, and there every column is a real one.
        // They come from every channel's receipts in one table (see
        // RECEBIMENTO_GERAL), so that a title's are one lookup, not three.
        // Each column has the same affinity in both arms (the pending arm's
        // empty settlement columns are typed NULLs; the discount is summed
        // outside the receipts, so that it has none in either): only then does
        // the engine merge the view into the query that reads it, instead of
        // copying every column of every row through a co-routine. A report's
        // selection ran 4 % fewer instructions.
        {"TALMO_FIN", "V_TITULO_RECEBER_GERAL",
         R"SQL(CREATE TEMP VIEW "TALMO_FIN.V_TITULO_RECEBER_GERAL" AS
SELECT 'L' AS TIPO, T.TIPO_DOC AS TIPO_DOC, T.CODIGO_CLIENTE AS CODIGO_CLIENTE,
       C.RAZAO_SOCIAL AS RAZAO_SOCIAL_CLIENTE, T.CODIGO_EMPRESA AS CODIGO_EMPRESA,
       T.CODIGO_EMPRESA_LOCAL AS CODIGO_EMPRESA_LOCAL, T.CODIGO_ESPECIE AS CODIGO_ESPECIE,
       EC.TIPO AS ESPECIE_COBRANCA, T.ID_ESPECIE_COBRANCA AS ID_ESPECIE_COBRANCA,
       T.DATA_EMISSAO AS DATA_EMISSAO, T.CODIGO_GRUPO_EMPENHO AS CODIGO_GRUPO_EMPENHO,
       T.CODIGO_EMPENHO AS CODIGO_EMPENHO, E.DESCRICAO AS DESCRICAO_EMPENHO,
       T.SEQUENCIAL_TITULO_RECEBER AS SEQUENCIAL_TITULO_RECEBER, T.NUMERO_TITULO AS NUMERO_TITULO,
       T.DATA_VENCIMENTO AS DATA_VENCIMENTO, T.VALOR AS VALOR, T.CIFRA_REGISTRO AS CIFRA_REGISTRO,
       T.ORIGEM AS ORIGEM, T.SEQUENCIAL_BORDERO AS SEQUENCIAL_BORDERO, T.DATA_BAIXA_PERDA AS DATA_BAIXA_PERDA,
       R.DATA AS DATA_BAIXA, R.DATA AS DATA_LIQUIDACAO, R.DATA_MOVIMENTACAO AS DATA_MOVIMENTACAO,
       R.VALOR_BRUTO AS VALOR_BRUTO, R.ACRESCIMO AS ACRESCIMO, R.DESCONTO1 + R.DESCONTO2 AS DESCONTO,
       R.VALOR_LIQUIDO AS VALOR_LIQUIDO
  FROM TALMO_FIN.RECEBIMENTO_GERAL R
  JOIN TALMO_FIN.TITULO_RECEBER T ON T.SEQUENCIAL_TITULO_RECEBER = R.SEQUENCIAL_TITULO_RECEBER
  JOIN TALMO_FIN.CLIENTE C ON C.CODIGO_CLIENTE = T.CODIGO_CLIENTE
  LEFT JOIN TALMO_FIN.ESPECIE_COBRANCA EC ON EC.ID_ESPECIE_COBRANCA = T.ID_ESPECIE_COBRANCA
  LEFT JOIN TALMO_GER.EMPENHO E ON E.CODIGO_EMPENHO = T.CODIGO_EMPENHO
UNION ALL
SELECT 'P', T.TIPO_DOC, T.CODIGO_CLIENTE, C.RAZAO_SOCIAL, T.CODIGO_EMPRESA, T.CODIGO_EMPRESA_LOCAL,
       T.CODIGO_ESPECIE, EC.TIPO, T.ID_ESPECIE_COBRANCA, T.DATA_EMISSAO, T.CODIGO_GRUPO_EMPENHO,
       T.CODIGO_EMPENHO, E.DESCRICAO, T.SEQUENCIAL_TITULO_RECEBER, T.NUMERO_TITULO, T.DATA_VENCIMENTO,
       T.VALOR, T.CIFRA_REGISTRO, T.ORIGEM, T.SEQUENCIAL_BORDERO, T.DATA_BAIXA_PERDA,
       T.DATA_BAIXA, T.DATA_BAIXA, CAST(NULL AS DATE), CAST(NULL AS NUMBER), CAST(NULL AS NUMBER), NULL,
       CAST(NULL AS NUMBER)
  FROM TALMO_FIN.TITULO_RECEBER T
  JOIN TALMO_FIN.CLIENTE C ON C.CODIGO_CLIENTE = T.CODIGO_CLIENTE
  LEFT JOIN TALMO_FIN.ESPECIE_COBRANCA EC ON EC.ID_ESPECIE_COBRANCA = T.ID_ESPECIE_COBRANCA
  LEFT JOIN TALMO_GER.EMPENHO E ON E.CODIGO_EMPENHO = T.CODIGO_EMPENHO
)SQL"},
    };
    return objs;
}

void execScript(sqlite3* db, const std::string& sql) {
    char* err = nullptr;
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
        std::string msg = err ? err : sqlite3_errmsg(db);
        sqlite3_free(err);
        throw std::runtime_error(msg);
    }
}

void installTables(sqlite3* db) {
    std::string ddl;
    for (const Table& t : tables()) ddl += tableDdl(t, std::string(t.schema) + "." + t.name) + ";\n";
    ddl += "CREATE TABLE IF NOT EXISTS main.ORA_SESSION_TABLE (SCHEMA_NAME TEXT, TABLE_NAME TEXT, DDL TEXT);\n";
    ddl += "CREATE TABLE IF NOT EXISTS main.ORA_SERVER_CODE (LIBRARY TEXT);\n";
    for (const SessionObject& o : sessionObjects())
        ddl += "INSERT INTO main.ORA_SESSION_TABLE VALUES (" + quoteText(o.schema) + ", " + quoteText(o.table) +
               ", " + quoteText(o.ddl) + ");\n";
    ddl += "INSERT INTO main.ORA_SERVER_CODE VALUES (" + quoteText(serverLibraryName()) + ");\n";
    execScript(db, ddl);
}

void installIndexesAndTriggers(sqlite3* db) {
    execScript(db, std::string(kIndexes) + baixaTriggers() + receiptsTable());
}

const std::vector<std::string>& serverTables() {
    static const std::vector<std::string> names = {"TALMO_FIN.RECEBIMENTO_GERAL"};
    return names;
}

void installSchema(sqlite3* db) {
    installTables(db);
    installIndexesAndTriggers(db);
}

}  // namespace erpdb
