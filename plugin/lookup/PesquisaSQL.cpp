#include "plugin/lookup/PesquisaSQL.h"

#include <algorithm>
#include <stdexcept>

#include <QChar>
#include <QList>
#include <QString>

#include "db/SqlLexer.h"

namespace talmo {
namespace {

struct Acento {
    char32_t letra;
    char32_t base;
};

// The accented Latin letters a search ignores, upper case first. Folding is
// one code point to one code point, so an underscore in the word still stands
// for exactly one letter on either side.
constexpr Acento kAcentosMaiusculos[] = {
    {U'À', U'A'}, {U'Á', U'A'}, {U'Â', U'A'}, {U'Ã', U'A'}, {U'Ä', U'A'}, {U'Å', U'A'}, {U'Ç', U'C'},
    {U'È', U'E'}, {U'É', U'E'}, {U'Ê', U'E'}, {U'Ë', U'E'}, {U'Ì', U'I'}, {U'Í', U'I'}, {U'Î', U'I'},
    {U'Ï', U'I'}, {U'Ñ', U'N'}, {U'Ò', U'O'}, {U'Ó', U'O'}, {U'Ô', U'O'}, {U'Õ', U'O'}, {U'Ö', U'O'},
    {U'Ù', U'U'}, {U'Ú', U'U'}, {U'Û', U'U'}, {U'Ü', U'U'}, {U'Ý', U'Y'}, {U'Ÿ', U'Y'},
};
constexpr Acento kAcentosMinusculos[] = {
    {U'à', U'a'}, {U'á', U'a'}, {U'â', U'a'}, {U'ã', U'a'}, {U'ä', U'a'}, {U'å', U'a'}, {U'ç', U'c'},
    {U'è', U'e'}, {U'é', U'e'}, {U'ê', U'e'}, {U'ë', U'e'}, {U'ì', U'i'}, {U'í', U'i'}, {U'î', U'i'},
    {U'ï', U'i'}, {U'ñ', U'n'}, {U'ò', U'o'}, {U'ó', U'o'}, {U'ô', U'o'}, {U'õ', U'o'}, {U'ö', U'o'},
    {U'ù', U'u'}, {U'ú', U'u'}, {U'û', U'u'}, {U'ü', U'u'}, {U'ý', U'y'}, {U'ÿ', U'y'},
};

char32_t semAcento(char32_t c) {
    for (const Acento& a : kAcentosMaiusculos)
        if (a.letra == c) return a.base;
    for (const Acento& a : kAcentosMinusculos)
        if (a.letra == c) return a.base;
    return c;
}

std::string deCodigos(const std::u32string& s) {
    return QString::fromUcs4(s.data(), static_cast<qsizetype>(s.size())).toStdString();
}

// TRANSLATE(expressao, 'ÀÁ...', 'AA...'): every accented letter of the table
// to its base letter in one call per row.
std::string trocaAcentos(const std::string& expressao, const Acento (&tabela)[27]) {
    std::u32string de, para;
    for (const Acento& a : tabela) {
        de += a.letra;
        para += a.base;
    }
    return "TRANSLATE(" + expressao + ", " + LiteralSQL(deCodigos(de)) + ", " + LiteralSQL(deCodigos(para)) + ")";
}

std::u32string codigos(std::string_view texto) {
    std::u32string out;
    for (uint u : QString::fromUtf8(texto.data(), static_cast<qsizetype>(texto.size())).toUcs4())
        out += static_cast<char32_t>(u);
    return out;
}

bool ehBase(char32_t c, const Acento (&tabela)[27]) {
    for (const Acento& a : tabela)
        if (a.base == c) return true;
    return false;
}

bool ehLike(const std::string& operador) {
    return operador == "Contendo" || operador == "Iniciado" || operador == "Finalizado";
}

std::string trim(std::string_view s) {
    const auto inicio = s.find_first_not_of(' ');
    if (inicio == std::string_view::npos) return {};
    const auto fim = s.find_last_not_of(' ');
    return std::string(s.substr(inicio, fim - inicio + 1));
}

int ultimaLinha(const std::vector<std::string>& linhas, const char* marca) {
    for (int i = static_cast<int>(linhas.size()) - 1; i >= 0; --i)
        if (linhas[static_cast<std::size_t>(i)] == marca) return i;
    return -1;
}

}  // namespace

std::string IdentificadorSQL(std::string_view nome) { return db::sql::quotedIdentifier(nome); }

std::string LimpaValor(std::string_view valor) {
    std::string limpo;
    limpo.reserve(valor.size());
    for (char c : valor) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F) continue;
        limpo += c;
    }
    return trim(limpo);
}

std::string LiteralSQL(std::string_view texto) {
    std::string out = "'";
    for (char c : texto) {
        if (c == '\'') out += '\'';
        out += c;
    }
    return out + "'";
}

std::string Predicado(const std::string& operador, const std::string& valor) {
    const std::string v = LimpaValor(valor);
    if (operador == "Contendo") return "LIKE " + LiteralSQL("%" + v + "%") + " ";
    if (operador == "Iniciado") return "LIKE " + LiteralSQL(v + "%") + " ";
    if (operador == "Finalizado") return "LIKE " + LiteralSQL("%" + v) + " ";
    if (operador == "=" || operador == "<" || operador == "<=" || operador == ">" || operador == ">=" ||
        operador == "<>")
        return operador + " " + LiteralSQL(v) + " ";
    throw std::invalid_argument("Operador de pesquisa desconhecido: " + operador);
}

std::string ConvertePalavra(std::string_view palavra, ModoCaixa modo) {
    if (modo == ModoCaixa::Identico) return std::string(palavra);
    std::u32string letras;
    for (char32_t c : codigos(palavra)) {
        // Simple one-to-one mapping, as the server's UPPER and LOWER do
        // (no 'ß' to "SS").
        c = modo == ModoCaixa::Maiusculas ? QChar::toUpper(c) : QChar::toLower(c);
        letras += semAcento(c);
    }
    return deCodigos(letras);
}

std::string ExpressaoColuna(std::string_view coluna, ModoCaixa modo) {
    const std::string id = IdentificadorSQL(coluna);
    switch (modo) {
    case ModoCaixa::Maiusculas: return trocaAcentos("UPPER(" + id + ")", kAcentosMaiusculos);
    case ModoCaixa::Minusculas: return trocaAcentos("LOWER(" + id + ")", kAcentosMinusculos);
    case ModoCaixa::Identico: break;
    }
    return id;
}

std::string LinhaFiltro(std::string_view coluna, const std::string& operador, std::string_view palavra,
                        ModoCaixa modo) {
    const std::string convertida = ConvertePalavra(palavra, modo);
    const std::string comparacao = Predicado(operador, convertida);  // refuses an unknown operator
    const std::string dobrada = ExpressaoColuna(coluna, modo);
    const bool ordem = operador == "<" || operador == "<=" || operador == ">" || operador == ">=";
    if (modo == ModoCaixa::Identico || ordem) return "WHERE " + dobrada + " " + comparacao;

    // The word with every letter the fold could have made as a one-letter
    // wildcard. Folding is one letter for one, so a row the folded
    // comparison accepts also matches it on the case-mapped column.
    const auto& tabela = modo == ModoCaixa::Maiusculas ? kAcentosMaiusculos : kAcentosMinusculos;
    std::u32string mascara;
    bool dobra = false, seleciona = false;
    for (char32_t c : codigos(LimpaValor(convertida))) {
        const bool base = ehBase(c, tabela);
        dobra = dobra || base;
        seleciona = seleciona || (!base && c != U'%' && c != U'_' && c != U' ');
        mascara += base ? U'_' : c;
    }
    const std::string caixa = (modo == ModoCaixa::Maiusculas ? "UPPER(" : "LOWER(") + IdentificadorSQL(coluna) + ")";
    // Without a letter the fold makes, a match or an equality of the folded
    // column is one of the case-mapped column: no fold at all.
    if (!dobra) return "WHERE " + caixa + " " + comparacao;
    // A cheap first sieve for LIKE, when the word keeps a letter or digit to
    // sieve by: most rows stop there and never reach the fold.
    if (ehLike(operador) && seleciona)
        return "WHERE " + caixa + " " + Predicado(operador, deCodigos(mascara)) + "AND " + dobrada + " " + comparacao;
    return "WHERE " + dobrada + " " + comparacao;
}

std::vector<std::string> MontaConsulta(const std::string& sql, const std::string& ordemCampo) {
    std::vector<std::string> linhas = {"SELECT * FROM (", sql, ")", kMarcaWhere, kMarcaOrderBy};
    const std::string campo = trim(ordemCampo);
    if (!campo.empty()) linhas.push_back("ORDER BY " + IdentificadorSQL(campo));
    return linhas;
}

void AplicaFiltro(std::vector<std::string>& linhas, const std::string& linhaFiltro) {
    const int w = ultimaLinha(linhas, kMarcaWhere);
    const int o = ultimaLinha(linhas, kMarcaOrderBy);
    if (w < 0 || o <= w) throw std::logic_error("Consulta de pesquisa sem as marcas de cláusula");
    const auto inicio = linhas.begin() + w;
    linhas.erase(inicio + 1, linhas.begin() + o);
    linhas.insert(linhas.begin() + w + 1, linhaFiltro);
}

void AplicaOrdem(std::vector<std::string>& linhas, std::string_view campo) {
    const int o = ultimaLinha(linhas, kMarcaOrderBy);
    if (o < 0) throw std::logic_error("Consulta de pesquisa sem as marcas de cláusula");
    linhas.erase(linhas.begin() + o + 1, linhas.end());
    linhas.push_back("ORDER BY " + IdentificadorSQL(campo));
}

std::vector<std::string> MontaConsultaRelatorio(const std::string& sql) {
    return {"SELECT T.*  FROM (", sql, ") T ", kMarcaWhere, kMarcaOrderBy};
}

std::string IdentificadorCampo(std::string_view nome) {
    const auto letra = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
    bool simples = !nome.empty() && letra(nome.front());
    for (char c : nome)
        simples = simples && (letra(c) || (c >= '0' && c <= '9') || c == '_' || c == '$' || c == '#');
    return IdentificadorSQL(simples ? db::sql::upperAscii(nome) : std::string(nome));
}

std::string LinhaFiltroAtivo(std::string_view campo, bool ativos, bool inativos, bool semFiltro) {
    if (ativos == inativos) return {};
    return std::string(semFiltro ? " WHERE " : " AND ") + IdentificadorCampo(campo) + (ativos ? " = 1 " : " = 0 ");
}

std::string ValorPalavra(std::string_view palavra, ModoPalavra modo) {
    std::u32string letras;
    for (char32_t c : codigos(palavra)) letras += QChar::toUpper(c);
    const std::string v = LimpaValor(deCodigos(letras));
    switch (modo) {
    case ModoPalavra::Conteudo: return "%" + v + "%";
    case ModoPalavra::IniciadoPor: return v + "%";
    case ModoPalavra::FinalizadoPor: return "%" + v;
    }
    return v;
}

std::string OrdemAlternada(std::string_view texto, std::string_view campo) {
    const std::string quoted = IdentificadorSQL(campo);
    std::size_t w = std::string_view::npos, o = std::string_view::npos, depoisDoBy = 0;
    const auto tokens = db::sql::tokenize(texto);
    std::size_t i = 0;
    for (; i < tokens.size(); ++i)
        if (tokens[i].isKeyword("WHERE")) {
            w = tokens[i].offset;
            break;
        }
    // ORDER BY after the WHERE: an ordering inside a subquery before the
    // main condition would otherwise cut the condition away. And outside
    // parentheses: a subquery's own ordering is part of it, and cutting there
    // left the statement without its closing parenthesis.
    const std::size_t desde = w == std::string_view::npos ? 0 : i + 1;
    int profundidade = 0;
    for (std::size_t k = 0; k < tokens.size(); ++k) {
        if (tokens[k].isOp("(")) {
            ++profundidade;
        } else if (tokens[k].isOp(")")) {
            --profundidade;
        } else if (k >= desde && profundidade <= 0 && tokens[k].isKeyword("ORDER")) {
            std::size_t j = k + 1;
            while (j < tokens.size() && tokens[j].isTrivia()) ++j;
            if (j < tokens.size() && tokens[j].isKeyword("BY")) {
                o = tokens[k].offset;
                depoisDoBy = tokens[j].offset + tokens[j].text.size();
                break;
            }
        }
    }
    // The text less its final line break.
    std::string_view corpo = texto;
    if (corpo.ends_with("\r\n"))
        corpo.remove_suffix(2);
    else if (corpo.ends_with('\n'))
        corpo.remove_suffix(1);
    const auto aparado = [](std::string_view s) {
        while (!s.empty() && static_cast<unsigned char>(s.front()) <= ' ') s.remove_prefix(1);
        while (!s.empty() && static_cast<unsigned char>(s.back()) <= ' ') s.remove_suffix(1);
        return std::string(s);
    };

    // A piece that ends in a "--" comment keeps a line break after it, or
    // the WHERE and the ORDER BY that follow it would be part of the comment.
    const auto fechaComentario = [](std::string peca) {
        const auto pecas = db::sql::tokenize(peca);
        for (auto t = pecas.rbegin(); t != pecas.rend(); ++t) {
            if (t->kind == db::sql::TokenKind::Space) continue;
            if (t->kind == db::sql::TokenKind::LineComment) peca += "\r\n";
            break;
        }
        return peca;
    };
    // The head loses its trailing blanks, so that clicking on and on does
    // not grow the statement a blank at a time.
    const auto cabeca = [&](std::size_t fim) {
        std::string_view h = texto.substr(0, fim);
        while (!h.empty() && static_cast<unsigned char>(h.back()) <= ' ') h.remove_suffix(1);
        return fechaComentario(std::string(h));
    };
    std::string novo;
    std::string condicao;
    if (w != std::string_view::npos) {
        novo = cabeca(w);
        const std::size_t inicio = std::min(w + 5, corpo.size());
        const std::size_t fim = o != std::string_view::npos ? o : corpo.size();
        condicao = fechaComentario(aparado(corpo.substr(inicio, fim > inicio ? fim - inicio : 0)));
    } else {
        novo = cabeca(o != std::string_view::npos ? o : texto.size());
    }
    if (!condicao.empty()) novo += " where " + condicao;

    std::string ordemAtual;
    if (o != std::string_view::npos && depoisDoBy <= corpo.size()) {
        std::string_view resto = corpo.substr(depoisDoBy);
        if (resto.starts_with(' ')) resto.remove_prefix(1);
        ordemAtual = std::string(resto);
    }
    // Ascending by it is what the statement's own ordering says: the same
    // words in a comment or a literal elsewhere (a fuzz finding) would keep
    // every click descending.
    const bool crescente = ordemAtual.starts_with(quoted + " ASC /* ORDER ASC */");
    if (ordemAtual != quoted)
        novo += " order by " + quoted + (crescente ? " DESC /* ORDER DESC */" : " ASC /* ORDER ASC */");
    return novo;
}

}  // namespace talmo
