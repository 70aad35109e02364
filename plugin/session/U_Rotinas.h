#pragma once
// The library's shared routines: small look-ups on the server and the
// switching of marked sections of a query's SQL text.
//
// Every database routine runs its statement on a query of its own bound to
// the alias "Data_Base", created for the call and gone when it returns. Server
// errors reach the caller unchanged (db::Error); only BuscaLogotipoEmpresa
// swallows them, since a missing logo must never stop a report.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "db/DateTime.h"
#include "db/Value.h"

class QImage;

namespace db {
class Query;
}

namespace talmo {

// The company's name with a-z raised to A-Z (accented letters stay as
// stored); "<Todas>" for a code of 0 or less, without asking the server; an
// empty text when no company has the code.
std::string BuscaNomeEmpresa(double codigo);

// The current company's logo (EMPRESA.LOGOTIPO: a BMP stream, possibly behind
// an 8-byte header), or null when there is none, it cannot be read, or it
// claims more than 16 MB of pixels (the report then prints without it).
std::unique_ptr<QImage> BuscaLogotipoEmpresa();
// The logo of those bytes by the same rules; null when it cannot be read.
std::unique_ptr<QImage> LeLogotipo(const std::uint8_t* data, std::size_t size);

// The value of `campo` in the first row of `tabela` whose `campoChave` equals
// `chave` (bound as text) and, when `condicao` is not empty, that satisfies
// it; Null when no row matches.
db::Value BuscaCampo(const std::string& tabela, const std::string& campo, const std::string& campoChave,
                     const std::string& condicao, const db::Value& chave);

// The column `coluna` of the first row of TALMO.CONFIG_TALMO; Null without a row.
db::Value BuscaConfiguracao(const std::string& coluna);

// The session's current company as an integer (0 when the server has none).
db::Value EmpresaAtual();

// The server's clock.
db::DateTime DataHoraServidor();

// The scratch list for IN clauses: rows of TALMO.CLAUSULA_IN under one key.
void LimpaClausulaIn(std::int32_t chave);
// Adds one value: integers that fit 32 bits and floats go to NUMERO, dates to
// DATA, texts to CARACTER. Any other kind (null, boolean, blob, a 64-bit
// integer) raises "Tipo de dado inválido!" before anything reaches the server.
void InsereClausulaIn(std::int32_t chave, const db::Value& valor);

// Every occurrence of `procura` in `texto` (left to right, exact case, not
// overlapping) replaced by `substituto`; the replacement is not scanned again.
std::string SubstituiTexto(const std::string& texto, const std::string& procura, const std::string& substituto);

// Marked sections: "/*N(I)*/ ... /*N(F)*/" is active SQL; "/*N(R) ... N(R)*/"
// is the same stretch as one comment, its colons doubled so that it makes no
// parameters. `restaurar` false disables every section of each name, true
// restores them; names are processed in the order given, each over the whole
// text. Text the routine cannot read soundly (an end marker before its start,
// a name that is the tail of another) is left as it is from there on.
std::string AlternaTrechoTexto(std::string texto, const std::vector<std::string>& nomes, bool restaurar);

// The same on a query's SQL text (its lines joined by CR LF); the query then
// rebuilds its parameter list, keeping the values of names that remain.
void AlternaTrechoSQL(db::Query& query, const std::vector<std::string>& nomes, bool restaurar);

}  // namespace talmo
