#pragma once
// The translation of the grid and editor suite's own texts (buttons of the
// date pop-up, grid menus), loaded from "traducaodevexpress.ini" beside the
// host executable.
//
// File layout (UTF-8): one section per language, numbered from 0 in file
// order, each with its display name and the texts by key:
//
//   [0]
//   Nome=Português (Brasil)
//   cxSDatePopupToday=Hoje
//   cxSDatePopupClear=Limpar
//   [1]
//   Nome=English
//   cxSDatePopupToday=Today
//
// Lines starting with ';' or '#' and blank lines are ignored. Any other line
// that is neither "[n]" nor "key=value" makes the file unreadable.
#include <map>
#include <string>
#include <vector>

namespace talmo {

class Localizador {
public:
    // Reads the file; throws std::runtime_error naming the file and the line
    // when it cannot be read. Nothing changes on failure.
    void carregar(const std::string& caminho);
    int quantidadeIdiomas() const { return static_cast<int>(idiomas_.size()); }
    // Selects a language by 0-based index; beyond the last, the last one.
    void selecionarIdioma(int indice);
    int idioma() const { return idioma_; }
    void setAtivo(bool ativo) { ativo_ = ativo && !idiomas_.empty(); }
    bool ativo() const { return ativo_; }
    // The translated text, or the default when inactive or not translated.
    std::string texto(const std::string& chave, const std::string& padrao) const;
    std::string nomeIdioma() const;

private:
    std::vector<std::map<std::string, std::string>> idiomas_;
    int idioma_ = 0;
    bool ativo_ = false;
};

}  // namespace talmo
