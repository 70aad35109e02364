#pragma once
// The SQL text of the lookup dialogs, without widgets: the wrapped statement
// with its two clause markers, the filter line a search writes after the
// WHERE marker and the order line a title click writes after the ORDER BY
// marker.
//
// Safety: the only outside input is the search word. It reaches the text only
// through LiteralSQL (one string literal, quotes doubled, control characters
// removed), so whatever it holds it can never end the literal; column names
// reach it only as quoted identifiers. Percent signs and underscores in the
// word stay LIKE wildcards on purpose: users type them to mean "anything".
//
// Letter case and accents: in the upper- and lower-case modes the search
// ignores both. The word is case-mapped letter by letter (every letter, not
// only a-z) and stripped of its accents here; the column goes through the
// server's UPPER or LOWER and then through one TRANSLATE of the same accented
// letters to their base letters, so both sides are folded by one table and
// "joao", "JOAO" and "João" all find "JOÃO". The identical mode compares the
// text as typed.
#include <string>
#include <string_view>
#include <vector>

namespace talmo {

inline constexpr const char* kMarcaWhere = "/* Clausula WHERE */";
inline constexpr const char* kMarcaOrderBy = "/* Clausula ORDER BY */";

// The search operators in the order of the operator list; a call's default
// operator is a 1-based position in it.
inline const std::vector<std::string> kOperadoresPesquisa = {"Iniciado", "Finalizado", "Contendo", "=",
                                                            "<",        "<=",         ">",        ">=", "<>"};

enum class ModoCaixa { Maiusculas, Minusculas, Identico };

// "name" with every double quote inside doubled.
std::string IdentificadorSQL(std::string_view nome);

// The search value as it is compared: control characters removed wherever
// they are (a NUL or a line break inside a literal helps no search), then
// blanks trimmed at both ends.
std::string LimpaValor(std::string_view valor);

// 'text' with every single quote inside doubled.
std::string LiteralSQL(std::string_view texto);

// The comparison part of a filter line, ending with one space: LIKE with the
// value between percent signs ("Contendo"), before one ("Iniciado") or after
// one ("Finalizado"); for = < <= > >= <> the operator and the value. The
// value is cleaned by LimpaValor first. Any other operator text is refused
// (std::invalid_argument): it would otherwise be written into the statement.
std::string Predicado(const std::string& operador, const std::string& valor);

// The word as the chosen mode compares it (see the top of this file).
std::string ConvertePalavra(std::string_view palavra, ModoCaixa modo);
// The column as the chosen mode compares it: in the case modes
// TRANSLATE(UPPER("col"), 'ÀÁ...', 'AA...') (LOWER and the lower-case letters
// for Minusculas), every accent folded by the same table as ConvertePalavra;
// in the identical mode the quoted column alone.
std::string ExpressaoColuna(std::string_view coluna, ModoCaixa modo);

// "WHERE <ExpressaoColuna> <Predicado of the word as ConvertePalavra gives it>",
// or a line that selects the same rows with less work: in the case modes a
// match or an equality with a word that holds no letter the fold makes
// compares the case-mapped column alone ("UPPER(col) LIKE ..."), and a LIKE
// first passes a cheap sieve on the case-mapped column ("UPPER(col) LIKE <the
// word, foldable letters as _> AND <folded column> LIKE ...").
std::string LinhaFiltro(std::string_view coluna, const std::string& operador, std::string_view palavra,
                        ModoCaixa modo);

// The lookup query: the caller's statement wrapped as a subquery, the two
// markers, and the order line when ordemCampo (trimmed) is not empty.
std::vector<std::string> MontaConsulta(const std::string& sql, const std::string& ordemCampo);

// Replaces what lies between the WHERE marker and the ORDER BY marker with
// the filter line. The markers are found as the last lines that are exactly
// the marker, so a word that contains a marker's text is never taken for one.
// std::logic_error when the lines were not built by MontaConsulta.
void AplicaFiltro(std::vector<std::string>& linhas, const std::string& linhaFiltro);

// Replaces everything from the ORDER BY marker on with the marker and
// "ORDER BY <column>" (ascending). The filter line stays.
void AplicaOrdem(std::vector<std::string>& linhas, std::string_view campo);

// --- the multiple-choice and the earlier lookup dialogs ------------------

// The operator list of the earlier single-choice dialog: "Contendo" first.
inline const std::vector<std::string> kOperadoresPesquisa2 = {"Contendo", "Iniciado", "Finalizado", "=", "<",
                                                             "<=",       ">",        ">=",         "<>"};

// The multiple-choice dialog's lookup query: the statement wrapped as the
// subquery T, then the two markers. It never has an order line.
std::vector<std::string> MontaConsultaRelatorio(const std::string& sql);

// A column name the caller wrote as it would in a statement: a plain name
// means what the server makes of it unquoted (upper case), anything else is
// taken exactly. Either way it reaches the text as one quoted identifier.
std::string IdentificadorCampo(std::string_view nome);

// The active-rows condition the multiple-choice dialog appends after its
// filter: " AND <flag> = 1 " with only the active rows wanted, " = 0 " with
// only the inactive ones, empty with both (or neither). `semFiltro`: no
// filter line precedes it, so it opens with WHERE instead of AND.
std::string LinhaFiltroAtivo(std::string_view campo, bool ativos, bool inativos, bool semFiltro = false);

// The value of the first-generation dialog's bound parameter WordSearch: the
// word upper-cased (every letter, one for one; accents stay, since the
// caller's statement compares it with a column the dialog does not fold),
// cleaned by LimpaValor, with percent signs as the search mode asks.
enum class ModoPalavra { Conteudo, IniciadoPor, FinalizadoPor };
std::string ValorPalavra(std::string_view palavra, ModoPalavra modo);

// The first-generation dialog's title sort: the statement text (its lines
// each followed by a line break) ordered by `campo`, ascending, or
// descending when it was ascending by that column just before; a statement
// ordered by exactly that column without a direction loses its ordering.
// The statement is split at its first WHERE keyword and the first ORDER BY
// after it outside parentheses (keywords, never letters inside a literal, a
// name or a comment; a subquery's own ordering stays in it): what precedes
// the WHERE stays as it is, the condition is kept, the previous ordering
// goes. Whether it was ascending by the column is read from that ordering.
std::string OrdemAlternada(std::string_view texto, std::string_view campo);

}  // namespace talmo
